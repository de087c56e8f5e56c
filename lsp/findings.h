// A worker's outcome as the editor's diagnostics.
#ifndef VELTRO_LSP_FINDINGS_H
#define VELTRO_LSP_FINDINGS_H

#include "worker_outcome.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <string>

// One diagnostic per finding: its line as the range (whole-file findings on the first line),
// a warning from "veltro" with the item number as code and a link to the item's paragraph of
// `helpPage` (a file URI). An analysis that failed gives one error on the first line saying
// why. `text` is the document analysed (UTF-8), for the lines' lengths.
nlohmann::json DiagnosticsFor(const WorkerOutcome& outcome, const std::string& text, const QString& helpPage);

#endif
