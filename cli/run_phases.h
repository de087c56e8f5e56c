// The runner's phases, in the order main runs them: its settings, the files to check, their
// analysis, and the report's end. A phase returns kGoOn, or the exit code to stop with.
#ifndef VELTRO_CLI_RUN_PHASES_H
#define VELTRO_CLI_RUN_PHASES_H

#include "adoption.h"
#include "compare.h"
#include "exit_codes.h"
#include "inputs.h"
#include "layout.h"
#include "options.h"
#include "output_file.h"
#include "project_settings.h"
#include "report.h"

#include <QString>
#include <cstdio>
#include <memory>

const int kGoOn = -1;

// What the phases hand on to each other.
struct RunState {
    explicit RunState(const Options& given) : options(given), format(FormatRowOf(given.format)), adoption(options) {}
    const Options options;
    Layout base;        // placed (layout.h): every path spelled out
    Settings settings;  // the run's own: --settings, else the layout's file
    SettingsTexts texts;
    const FormatRow& format;
    bool assess = false;        // scores and advice are reported
    bool needFindings = false;  // the findings are picked out of the result text
    CollectedInputs collected;
    QList<InputFile> files;
    QList<SettingsGroup> groups;
    Adoption adoption;
    PreviousRun previous;  // --compare
    QByteArray output;
    OutputFile outputFile;
    std::FILE* out = stdout;
    std::unique_ptr<ReportWriter> writer;  // made once every group's items are known
};

// What the analysis leaves for the report's end.
struct RunTotals : RunCounts {
    long peakKb = 0;
    int jobs = 0;
    double started = 0;
};

// One line per error, whatever a path in it holds.
void PrintError(const QString& text);
int UsageError(const QString& text);

// The layout, the refusal of an output that is an input, and the settings file.
int PrepareSettings(const char* argv0, RunState* run);
// Each group of files loads its own settings (--settings, else its veltro.ini `projectFile` when
// there is one, else the layout's), with the command line's overrides on top, and `texts` reads
// from them.
bool LoadTheSettings(const QString& projectFile, const Layout& base, Settings* settings, SettingsTexts* texts,
                     bool weights, const Options& options);
// Loaded once in the runner; every worker inherits it.
int LoadAnalysisLibrary(RunState* run);

// The files to check, grouped by settings file, and the output opened.
int GatherInputs(RunState* run);
int OpenOutput(RunState* run);

// Analyses every group and reports each file as it comes in.
int AnalyseFiles(RunState* run, RunTotals* totals);

#endif
