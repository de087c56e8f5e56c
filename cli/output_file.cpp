/*
 * Decides where a report goes and refuses output paths that would overwrite an input. Names that
 * mean standard output go to OpenStandardOutput, and any other path is opened through OutputFile
 * with the guarded read paths and streams allowed. CheckOutputs compares --output and
 * --write-baseline with the files the run reads, the --baseline and --compare files, and each
 * other, and returns the first clash or refusal. CommitOutput then either commits the finished
 * file or discards it after taking its failure reason.
 */
#include "output_file.h"

#include <QFile>
#include <cstdio>

bool IsStandardOutput(const QString& output)
{
    // A plain string comparison, so "./-" or another path to the same descriptor counts as an
    // ordinary file.
    for (const char* name : {"", "-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"})
        if (output == QLatin1String(name))
            return true;
    return false;
}

bool OpenOutputFile(OutputFile* file, const QString& output, const QList<QByteArray>& guarded, QString* reason)
{
    if (IsStandardOutput(output))
        return file->OpenStandardOutput(reason);
    WriteOptions options;
    options.guarded = guarded;
    options.streams = true;
    return file->Open(QFile::encodeName(output), options, reason);
}

QString OutputFailure(const QString& output, const QString& reason)
{
    // A writer that failed before anything reached the output failed on its own spool.
    const QString why = reason.isEmpty() ? QStringLiteral("報告の一時ファイルに書き込めません") : reason;
    if (IsStandardOutput(output))
        return QStringLiteral("出力を書き込めません。標準出力: ") + why;
    return QStringLiteral("出力を書き込めません: %1: %2").arg(output, why);
}

QString CollisionMessage(const QString& option, const QString& shown, const QByteArray& path,
                         const QList<Collision>& kinds)
{
    // Empty paths stand for options that were not given and are skipped. The first kind that names
    // the same file decides the message.
    for (const Collision& kind : kinds)
        for (const QByteArray& other : kind.paths)
            if (!other.isEmpty() && SameFile(path, other))
                return QStringLiteral("%1 が%2と同じファイルです: %3").arg(option, kind.what, shown);
    return QString();
}

QList<QByteArray> AllPaths(const QList<Collision>& kinds)
{
    QList<QByteArray> paths;
    for (const Collision& kind : kinds)
        paths += kind.paths;
    return paths;
}

QString CheckOutputs(const Options& options, const QList<Collision>& reads)
{
    const struct {
        const char* option;
        const QString& path;
        const char* other;
        const QString& otherPath;
    } outputs[] = {{"--output", options.output, "--write-baseline", options.writeBaseline},
                   {"--write-baseline", options.writeBaseline, "--output", options.output}};
    for (const auto& output : outputs) {
        // --output aimed at standard output is not checked, since it never replaces a file.
        if (output.path.isEmpty() || (output.path == options.output && IsStandardOutput(output.path)))
            continue;
        const QString option = QString::fromLatin1(output.option);
        QList<Collision> kinds = reads;
        kinds.append({QStringLiteral(" --baseline で読むベースライン"), {QFile::encodeName(options.baseline)}});
        kinds.append({QStringLiteral(" --compare で読む前回の報告"), {QFile::encodeName(options.compare)}});
        kinds.append(
            {QStringLiteral(" %1 の出力").arg(QLatin1String(output.other)), {QFile::encodeName(output.otherPath)}});
        const QByteArray path = QFile::encodeName(output.path);
        QString message = CollisionMessage(option, output.path, path, kinds);
        if (message.isEmpty()) {
            WriteOptions streams;
            // Only --output is opened with streams allowed, so only its check is made with that
            // flag set.
            streams.streams = output.path == options.output;
            const QString refusal = WriteRefusal(path, streams);
            if (!refusal.isEmpty())
                message = QStringLiteral("%1 に書き込めません: %2: %3").arg(option, output.path, refusal);
        }
        if (!message.isEmpty())
            return message;
    }
    return QString();
}

bool CommitOutput(bool finished, OutputFile* file, QString* reason)
{
    if (finished)
        return file->Commit(reason);
    *reason = file->WriteFailure();
    file->Discard();
    return false;
}
