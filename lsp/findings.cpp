#include "findings.h"

#include "report.h"
#include "resultfile.h"
#include "source_reading.h"

#include <QStringList>
#include <algorithm>

using nlohmann::json;

namespace {
enum Severity { kError = 1, kWarning = 2 };
}

QList<int> LineLengths(const std::string& text)
{
    QList<int> lengths;
    // A lone CR ends a line for the client and for the analysis copy alike.
    for (const QString& line : SplitSourceLines(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
        lengths.append(static_cast<int>(line.size()));
    return lengths;
}

// A finding's line (1-based, 0: the whole file) as a range over that whole line; a line past
// the end (the library counts lines its own way after over-long ones) stays on the last.
json LineRange(int line, const QList<int>& lengths)
{
    const int last = static_cast<int>(lengths.size()) - 1;
    const int index = std::clamp(line - 1, 0, std::max(0, last));
    const int length = lengths.isEmpty() ? 0 : lengths[index];
    return {{"start", {{"line", index}, {"character", 0}}}, {"end", {{"line", index}, {"character", length}}}};
}

json FindingDiagnostic(int item, int line, const QString& message, const QList<int>& lengths, const QString& helpPage)
{
    const std::string href = (helpPage + QStringLiteral("#item-%1").arg(item)).toStdString();
    return {{"range", LineRange(line, lengths)},
            {"severity", kWarning},
            {"source", "veltro"},
            {"code", item},
            {"codeDescription", {{"href", href}}},
            {"message", message.toStdString()},
            {"data", {{"line", line}}}};  // 0: the whole file, which only the file's suppression covers
}

json DiagnosticsFor(const WorkerOutcome& outcome, const std::string& text, const QString& helpPage)
{
    const QList<int> lengths = LineLengths(text);
    SettingsTexts texts;
    // Only the status and its message: the findings come from the result reader below.
    const FileReport report = MakeReport(InputFile{}, outcome, texts, false, false);
    json diagnostics = json::array();
    if (!report.ok) {
        diagnostics.push_back({{"range", LineRange(0, lengths)},
                               {"severity", kError},
                               {"source", "veltro"},
                               {"message", report.message.toStdString()}});
        return diagnostics;
    }
    const QList<ResultBlock> blocks =
        ReadResultBlocks(outcome.resultText, RequestedItems(outcome.request), ResultEncoding::Utf8);
    for (const ResultBlock& block : blocks)
        for (const ResultFinding& finding : block.findings)
            diagnostics.push_back(FindingDiagnostic(block.item, finding.line, finding.message, lengths, helpPage));
    return diagnostics;
}
