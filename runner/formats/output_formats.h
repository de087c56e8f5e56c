// The output formats, one row each (output_formats.cpp): the name --format takes, its lines in
// --help, what it needs of the run, and its writer (format_*.cpp). The runner and merge learn
// about a format from its row alone.
//
// A new format is its enumerator below, its row (beside the declaration of its writer) and its
// writer in format_<name>.cpp, which the build picks up by that name. A writer derives from
// ReportWriter and writes each file's part as it comes; a document that must list every file
// before the first part returns a SpooledReport over a SpooledDocument (report_spool.h).
#ifndef VELTRO_CLI_OUTPUT_FORMATS_H
#define VELTRO_CLI_OUTPUT_FORMATS_H

#include "veltro.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <memory>

struct FileReport;
struct PreviousRun;
class SettingsTexts;

// The file's element of the JSON report's "files", which the JSON lines report writes alone.
QJsonObject JsonFileObject(const FileReport& report, SettingsTexts& texts);

// In the order of the rows.
enum class OutputFormat {
    Json,
    Sarif,
    Html,
    Text,
    Gcc,
    CodeQuality,
    Checkstyle,
    Junit,
    SonarQube,
    Rdjson,
    Jsonl,
    Count  // not a format: how many there are
};
const OutputFormat kDefaultFormat = OutputFormat::Text;

// What a format needs of the run beyond each file's status, counts and score.
enum FormatNeed : unsigned {
    kNeedsFindings = 1u << 0,    // each finding picked out of the result text
    kNeedsAssessment = 1u << 1,  // the assessment text, and the settings' weights behind it
    // The analysed copy, to quote its lines: the workers keep it, and the cache (which holds no
    // copy) is not used.
    kNeedsSourceLines = 1u << 2,
    kNeedsResultText = 1u << 3,  // the result text of analysed files; other formats drop it once read
    // The analysed line each finding points at, carried in the report, so that a page merged
    // from it quotes them without reading a file.
    kNeedsFindingLines = 1u << 4,
    // Each file is written the moment it finishes, not in input order: a window or a pipe sees
    // the run's progress in its results.
    kWritesAsFinished = 1u << 5,
};

// Where a writer writes, and what it may look up.
struct ReportContext {
    std::FILE* out = stdout;
    SettingsTexts* texts = nullptr;         // item names and advice
    AnalysisRequest items{};                // every item of the run, known before the first file
    bool ngOnly = false;                    // the text format's findings-only form
    bool nameFiles = false;                 // the text format names each file
    const PreviousRun* previous = nullptr;  // the HTML page's --compare
};

// A format's writer: each file's part in input order, then the end. A format that must see
// every file before its first part (an index, notifications at the top) spools the parts
// (report_spool.h); the others write each part as it comes.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void Add(const FileReport& report) = 0;
    // False when the report could not be written whole.
    virtual bool Finish() = 0;
};
using MakeReportWriter = std::unique_ptr<ReportWriter> (*)(const ReportContext& context);

struct FormatRow {
    OutputFormat format;
    const char* name;  // --format NAME
    const char* help;  // its lines under "出力 (--format):" in --help
    unsigned needs;    // FormatNeed, or'ed
    MakeReportWriter writer;

    bool Needs(FormatNeed need) const { return (needs & need) != 0; }
};

const FormatRow& FormatRowOf(OutputFormat format);
// nullptr when no format has the name.
const FormatRow* FindFormat(const QString& name);
// --help names the default first; merge's usage line takes the rows' order.
enum class FormatOrder { Rows, DefaultFirst };
// The names joined by "|".
QByteArray FormatNames(FormatOrder order);
// Every format's lines of --help, the default first.
QByteArray FormatHelp();

#endif
