// The files a run checks: named files as given, folders walked for ".c" files, exclusions applied.
#ifndef VELTRO_CLI_INPUTS_H
#define VELTRO_CLI_INPUTS_H

#include <QList>
#include <QString>
#include <QStringList>

struct InputFile {
    QString display;   // the path as the reports show it
    QString absolute;  // resolved before any worker changes its current folder
};

// True when a glob matches the path or the part of it after any "/" (so "gen/*" and
// "test_*.c" match at any depth); "*" also crosses "/".
bool IsExcluded(const QString& path, const QStringList& globs);

// Named files in argument order; each folder's ".c" files (any case) in name order, without
// following links to folders. A path named twice is checked once. A named path that is no
// folder is kept even when missing, so its failure is reported.
QList<InputFile> CollectInputs(const QStringList& paths, const QStringList& excludes);

#endif
