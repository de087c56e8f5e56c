#include "findings.h"

#include "report.h"
#include "resultfile.h"
#include "severity.h"
#include "source_reading.h"

#include <QStringList>
#include <algorithm>

using nlohmann::json;

QList<int> LineLengths(const std::string& text)
{
    // Counted on the bytes: a UTF-8 sequence is one UTF-16 unit, or two from four bytes on. Text
    // that is not UTF-8 (a client that sends such bytes anyway) goes the way Qt decodes it.
    QList<int> lengths;
    lengths.reserve(static_cast<qsizetype>(std::count(text.begin(), text.end(), '\n')) + 1);
    int units = 0;
    int expected = 0;  // continuation bytes the sequence still needs
    bool second = false;
    bool valid = true;
    for (size_t i = 0; i < text.size() && valid; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (expected > 0) {
            // The second byte bounds what the lead allows: no overlong form, surrogate or code
            // point past U+10FFFF.
            unsigned char low = 0x80, high = 0xBF;
            if (second) {
                const auto lead = static_cast<unsigned char>(text[i - 1]);
                low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
                high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
            }
            valid = c >= low && c <= high;
            second = false;
            --expected;
            continue;
        }
        second = c >= 0xC2;
        if (c == '\n' || c == '\r') {
            // A lone CR ends a line for the client and for the analysis copy alike.
            lengths.append(units);
            units = 0;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c < 0x80) {
            ++units;
        } else if (c >= 0xC2 && c <= 0xDF) {
            expected = 1;
            ++units;
        } else if (c >= 0xE0 && c <= 0xEF) {
            expected = 2;
            ++units;
        } else if (c >= 0xF0 && c <= 0xF4) {
            expected = 3;
            units += 2;
        } else {
            valid = false;
        }
    }
    if (valid && expected == 0) {
        lengths.append(units);
        return lengths;
    }
    lengths.clear();
    for (const QString& line : SplitSourceLines(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
        lengths.append(static_cast<int>(line.size()));
    return lengths;
}

namespace {

// Members moved in one by one: a dense file has thousands of diagnostics, and the braced form
// copies each member's value on its way into the object.
void Put(json* object, const char* key, json value)
{
    object->get_ptr<json::object_t*>()->emplace(key, std::move(value));
}

json Position(int line, int character)
{
    json position(json::value_t::object);
    Put(&position, "line", line);
    Put(&position, "character", character);
    return position;
}

}  // namespace

// A finding's line (1-based, 0: the whole file) as a range over that whole line; a line past
// the end (the library counts lines its own way after over-long ones) stays on the last.
json LineRange(int line, const QList<int>& lengths)
{
    const int last = static_cast<int>(lengths.size()) - 1;
    const int index = std::clamp(line - 1, 0, std::max(0, last));
    const int length = lengths.isEmpty() ? 0 : lengths[index];
    json range(json::value_t::object);
    Put(&range, "start", Position(index, 0));
    Put(&range, "end", Position(index, length));
    return range;
}

json FindingDiagnostic(int item, int line, const QString& message, const QList<int>& lengths, const QString& helpPage)
{
    json href(json::value_t::object), data(json::value_t::object), diagnostic(json::value_t::object);
    Put(&href, "href", helpPage.toStdString() + "#item-" + std::to_string(item));
    Put(&data, "line", line);  // 0: the whole file, which only the file's suppression covers
    Put(&diagnostic, "range", LineRange(line, lengths));
    Put(&diagnostic, "severity", kWarning);
    Put(&diagnostic, "source", "veltro");
    Put(&diagnostic, "code", item);
    Put(&diagnostic, "codeDescription", std::move(href));
    Put(&diagnostic, "message", message.toStdString());
    Put(&diagnostic, "data", std::move(data));
    return diagnostic;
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
