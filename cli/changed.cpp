#include "changed.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace {

// Paths git prints, made absolute against the repository's top folder.
bool Git(const QStringList& args, const QString& top, QSet<QString>* paths, QString* error)
{
    QProcess git;
    git.start(QStringLiteral("git"), args);
    if (!git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
        *error = QStringLiteral("git %1 が失敗しました: %2")
                     .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(git.readAllStandardError()).trimmed());
        return false;
    }
    for (const QByteArray& name : git.readAllStandardOutput().split('\0'))
        if (!name.isEmpty())
            paths->insert(QDir::cleanPath(top + QLatin1Char('/') + QFile::decodeName(name)));
    return true;
}

}  // namespace

bool KeepChanged(const QString& ref, QList<InputFile>* files, QString* error)
{
    QProcess top;
    top.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    if (!top.waitForFinished(-1) || top.exitCode() != 0) {
        *error = QStringLiteral("--changed-since: git のリポジトリの中で実行してください");
        return false;
    }
    const QString root = QString::fromLocal8Bit(top.readAllStandardOutput()).trimmed();
    QSet<QString> changed;
    if (!Git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
              QStringLiteral("--diff-filter=d"), ref, QStringLiteral("--")},
             root, &changed, error) ||
        !Git({QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
              QStringLiteral("--exclude-standard"), QStringLiteral("--full-name"), QStringLiteral(":/")},
             root, &changed, error))
        return false;
    QList<InputFile> kept;
    for (const InputFile& file : *files)
        if (changed.contains(QDir::cleanPath(file.absolute)) ||
            changed.contains(QFileInfo(file.absolute).canonicalFilePath()))
            kept.append(file);
    *files = kept;
    return true;
}
