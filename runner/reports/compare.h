// A previous run's JSON report held against this run for the HTML page: which findings are new,
// which are fixed, and how each file's score moved. The previous report comes from outside: it
// is read within a bound, checked like a shard, and only ever quoted as text.
#ifndef VELTRO_CLI_COMPARE_H
#define VELTRO_CLI_COMPARE_H

#include "finding_list.h"
#include "report.h"

#include <QHash>
#include <QList>
#include <QString>

// "The same finding" in both runs: the one identity (finding_identity.h), key and occurrence.
struct PreviousFile {
    bool ok = false;
    int score = 0;
    QList<PlainFinding> findings;  // reported ones only: suppressed and baselined findings are left out
    QStringList identities;        // of each of them
};

struct PreviousRun {
    QString file;     // as the user named it
    QString version;  // of the veltro-check that wrote it
    QHash<QString, PreviousFile> files;
    QStringList order;  // paths in the report's order
};

// False with *error set when the file cannot be read or is not a veltro-check JSON report.
bool LoadPreviousRun(const QString& file, PreviousRun* run, QString* error);

// One file of this run against its previous self.
struct FileChange {
    int index = 0;  // the file's number in the page
    QString path;
    bool before = false;  // the previous run had the file, analysed
    bool now = false;     // analysed in this run
    int scoreBefore = 0;
    int scoreNow = 0;
    QList<PlainFinding> added;
    QList<PlainFinding> fixed;
};

// `findings`: this run's findings of the file with their lines (PlainFindings).
FileChange CompareFile(const PreviousRun& previous, const FileReport& report, const QList<PlainFinding>& findings,
                       int index);

#endif
