// The files a run writes (--output, --write-baseline) go through the core's one writer; what
// they may not replace is refused first with a message naming the option and what it collides
// with, before anything is read.
#ifndef VELTRO_CLI_OUTPUT_FILE_H
#define VELTRO_CLI_OUTPUT_FILE_H

#include "file_policy.h"
#include "options.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>

using OutputFile = FileWriter;

// No --output, "-", or a name of standard output (/dev/stdout, which a redirect to a regular
// file would otherwise have replaced with a file in /dev): written to standard output as it is.
bool IsStandardOutput(const QString& output);

// Opens --output: standard output, a FIFO, a pipe or a character device as it is, else a
// temporary file renamed into place on Commit.
bool OpenOutputFile(OutputFile* file, const QString& output, const QList<QByteArray>& guarded, QString* reason);

// "出力を書き込めません" with where and why, for a run's and a merge's report alike.
QString OutputFailure(const QString& output, const QString& reason);

// Files of one kind that an output may not be: "入力", "設定ファイル", "--baseline のファイル".
struct Collision {
    QString what;
    QList<QByteArray> paths;
};

// "OPTION が WHAT と同じファイルです: SHOWN" for the first kind `path` is one of; empty when none.
QString CollisionMessage(const QString& option, const QString& shown, const QByteArray& path,
                         const QList<Collision>& kinds);

// Every path of the kinds, for the writer's own last check.
QList<QByteArray> AllPaths(const QList<Collision>& kinds);

// --output and --write-baseline against the files the run reads (`reads`: the named inputs, or
// the walked ones with the settings files), the baseline it compares with and each other, and
// whether they could be written at all. The message of the first refusal, or empty.
QString CheckOutputs(const Options& options, const QList<Collision>& reads);

// Ends a run's or a merge's output: committed when the writer finished (standard output and
// streams flushed, a regular file renamed into place), discarded when it did not. False when the
// output was not written, with the system's reason (if any) in *reason.
bool CommitOutput(bool finished, OutputFile* file, QString* reason);

#endif
