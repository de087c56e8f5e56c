// A worker's outcome as the editor's diagnostics.
#ifndef VELTRO_LSP_FINDINGS_H
#define VELTRO_LSP_FINDINGS_H

#include "worker_outcome.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <string>

// One diagnostic per finding: its line as the range (whole-file findings on the first line),
// a warning from "veltro" with the item number as code and a link to the item's paragraph of
// `helpPage` (a file URI). An analysis that failed gives one error on the first line saying
// why. `text` is the document analysed (UTF-8), for the lines' lengths.
nlohmann::json DiagnosticsFor(const WorkerOutcome& outcome, const std::string& text, const QString& helpPage);

// The lengths of the text's lines in UTF-16 units, the protocol's position encoding.
QList<int> LineLengths(const std::string& text);
// A line (1-based, 0: the whole file, shown on the first) as a range over that whole line.
nlohmann::json LineRange(int line, const QList<int>& lengths);
// One finding as its warning.
nlohmann::json FindingDiagnostic(int item, int line, const QString& message, const QList<int>& lengths,
                                 const QString& helpPage);

#endif
