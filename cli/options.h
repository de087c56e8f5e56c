// The runner's command line: what to check, how to run it and how to report it.
#ifndef VELTRO_CLI_OPTIONS_H
#define VELTRO_CLI_OPTIONS_H

#include "output_formats.h"
#include "source_encoding.h"
#include "workers.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>

struct Options {
    QStringList inputs;
    QList<QByteArray> inputBytes;  // the same as the file system's bytes
    QString settingsFile;          // empty: the program folder's inifile/Veltro.ini
    bool haveItems = false;
    QList<int> items;  // with haveItems: the only items enabled
    bool limitGiven[3] = {false, false, false};
    int32_t limits[3] = {0, 0, 0};  // function lines, comment rate, line length
    QStringList excludes;
    bool hidden = false;                             // the walk takes hidden folders and files too
    bool noIgnore = false;                           // the walk takes what git ignores too
    int jobs = 0;                                    // 0: one per core
    double timeoutSeconds = kDefaultTimeoutSeconds;  // 0: no limit
    OutputFormat format = kDefaultFormat;
    QString output;  // empty: standard output
    bool ngOnly = false;
    bool quiet = false;
    bool progressLines = false;  // a progress line per file on standard error, terminal or not
    bool stats = false;
    InputEncoding encoding = InputEncoding::Auto;
    bool reportUnmatched = false;  // list veltro-ignore comments that covered nothing
    QString baseline;              // report and fail only on findings not in this file
    QString compare;               // the HTML page: a previous run's JSON report to compare with
    QString writeBaseline;         // record today's findings here
    QString changedSince;          // only the .c files that differ from this git ref
    QString cacheDir;              // empty: the user's cache folder
    bool noCache = false;
    int shardIndex = 0;  // with shardCount: take the K-th (1-based) of N shares
    int shardCount = 0;
    bool shardAuto = false;         // the share comes from CI_NODE_INDEX/CI_NODE_TOTAL
    QString shardNote;              // with shardAuto: which share was taken, and from what
    QString compileCommands;        // a compile_commands.json whose .c files are checked
    QString filesFrom;              // a list of paths to check ("-": standard input)
    bool nullSeparated = false;     // the list's names end in NUL bytes, not line breaks
    int failUnder = -1;             // 0..100: a file scoring below fails the run
    bool strictUnmappable = false;  // --unmappable error: no 〓 stand-ins
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Fills *options from the arguments (without the program name); false with *error set on a
// usage error. `raw`, when given, holds the same arguments as bytes, so that the paths to check
// keep names that are not UTF-8.
bool ParseOptions(const QStringList& args, Options* options, QString* error,
                  const QList<QByteArray>& raw = QList<QByteArray>());
// The same for `veltro-check merge`, which takes only the options that mean something to it.
bool ParseMergeOptions(const QStringList& args, Options* options, QString* error,
                       const QList<QByteArray>& raw = QList<QByteArray>());
// The options merge takes, by their long names.
QStringList MergeOptionNames();

// The share a GitLab `parallel:` job takes: CI_NODE_INDEX (1-based) of CI_NODE_TOTAL. A job
// without `parallel:` (no index, a total of 1) takes everything. False with *error set when the
// variables are missing or wrong; *note says which share was taken.
bool ShardFromCi(const QProcessEnvironment& environment, int* index, int* count, QString* note, QString* error);

// The lists the run reads its files from (--compile-commands, --files-from but standard input),
// which no output may replace.
QList<QByteArray> ListFiles(const Options& options);

// Checks --items and --limits against the known items and the settings dialog's bounds.
bool CheckOverrides(const Options& options, QString* error);

// The text of --help.
QByteArray UsageText();
// Every option's names, long and short, in the table's order.
QStringList OptionNames();

#endif
