// An editor's text (UTF-8) as the analysis reads it (CP932).
#ifndef VELTRO_LSP_TEXT_ENCODING_H
#define VELTRO_LSP_TEXT_ENCODING_H

#include <QByteArray>
#include <string>

// Every character CP932 cannot hold becomes 〓 and every line break stays where it was, so
// the findings' line numbers are the editor's. A leading byte-order mark is dropped.
QByteArray AnalysisBytes(const std::string& utf8);

#endif
