#include "output_file.h"

#include <QFile>
#include <cstdio>

QString CollisionMessage(const QString& option, const QString& shown, const QByteArray& path,
                         const QList<Collision>& kinds)
{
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
        if (output.path.isEmpty())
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
            const QString refusal = WriteRefusal(path, {});
            if (!refusal.isEmpty())
                message = QStringLiteral("%1 に書き込めません: %2: %3").arg(option, output.path, refusal);
        }
        if (!message.isEmpty())
            return message;
    }
    return QString();
}

bool CommitOutput(std::FILE* out, bool finished, OutputFile* file, QString* reason)
{
    if (out == stdout)
        return finished && std::fflush(out) == 0 && !std::ferror(out);
    if (finished)
        return file->Commit(reason);
    file->Discard();
    return false;
}
