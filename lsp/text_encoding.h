// An editor's text (UTF-8) as the analysis reads it (CP932).
#ifndef VELTRO_LSP_TEXT_ENCODING_H
#define VELTRO_LSP_TEXT_ENCODING_H

#include "source_encoding.h"

#include <QByteArray>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>

// Every character CP932 cannot hold becomes 〓 and every line break stays where it was, so
// the findings' line numbers are the editor's. A leading byte-order mark is dropped. Where the
// editor plainly did not know the file's encoding (ISO-2022-JP's escapes shown as they are,
// EUC-JP or Shift_JIS bytes shown one Latin-1 character each), the file's own bytes are
// analysed in the encoding the program and the runner would find, and *notices says so.
// *made: the copy the bytes came from, for what it replaced.
QByteArray AnalysisBytes(const std::string& utf8, QStringList* notices = nullptr, SourceCopy* made = nullptr);

// The diagnostics with each notice added as information from "veltro" on the first line of
// `text`, where judgements on the whole file sit.
nlohmann::json WithNotices(nlohmann::json diagnostics, const QStringList& notices, const std::string& text);

#endif
