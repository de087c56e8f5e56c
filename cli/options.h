// The runner's command line: what to check, how to run it and how to report it.
#ifndef VELTRO_CLI_OPTIONS_H
#define VELTRO_CLI_OPTIONS_H

#include "output_formats.h"
#include "source_encoding.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

const double kDefaultTimeoutSeconds = 60;  // for one file

struct Options {
    QStringList inputs;
    QList<QByteArray> inputBytes;  // the same as the file system's bytes
    QString settingsFile;          // empty: the program folder's inifile/Veltro.ini
    bool haveItems = false;
    QList<int> items;  // with haveItems: the only items enabled
    bool limitGiven[3] = {false, false, false};
    int32_t limits[3] = {0, 0, 0};  // function lines, comment rate, line length
    QStringList excludes;
    int jobs = 0;                                    // 0: one per core
    double timeoutSeconds = kDefaultTimeoutSeconds;  // 0: no limit
    OutputFormat format = kDefaultFormat;
    QString output;  // empty: standard output
    bool ngOnly = false;
    bool quiet = false;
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

// A --timeout value: seconds from 0 (no limit) to a day. The language server takes it too.
bool ParseTimeoutSeconds(const QString& value, double* seconds);

// Checks --items and --limits against the known items and the settings dialog's bounds.
bool CheckOverrides(const Options& options, QString* error);

// The text of --help.
QByteArray UsageText();

#endif
