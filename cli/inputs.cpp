#include "inputs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <fnmatch.h>

namespace {

bool HasCExtension(const QString& name)
{
    return name.size() > 2 && name.endsWith(QLatin1String(".c"), Qt::CaseInsensitive);
}

QString Join(const QString& folder, const QString& name)
{
    return folder == QLatin1String(".") ? name : QDir::cleanPath(folder + QLatin1Char('/') + name);
}

void Walk(const QString& folder, const QStringList& excludes, QList<InputFile>* out, QSet<QString>* seen)
{
    // Byte order of the names, so every machine lists a folder the same way.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = Join(folder, entry.fileName());
        if (IsExcluded(path, excludes))
            continue;
        if (entry.isDir()) {
            if (!entry.isSymLink())
                Walk(path, excludes, out, seen);
        } else if (HasCExtension(entry.fileName()) && entry.isFile()) {
            const QString canonical = entry.canonicalFilePath();
            if (seen->contains(canonical))
                continue;
            seen->insert(canonical);
            out->append({path, entry.absoluteFilePath()});
        }
    }
}

} // namespace

bool IsExcluded(const QString& path, const QStringList& globs)
{
    if (globs.isEmpty())
        return false;
    const QByteArray bytes = QFile::encodeName(path);
    for (const QString& glob : globs) {
        QByteArray pattern = QFile::encodeName(glob);
        while (pattern.size() > 1 && pattern.endsWith('/'))  // "build/" names the folder "build"
            pattern.chop(1);
        for (int start = 0; start >= 0 && start < bytes.size();) {
            if (fnmatch(pattern.constData(), bytes.constData() + start, 0) == 0)
                return true;
            const int slash = bytes.indexOf('/', start);
            start = slash < 0 ? -1 : slash + 1;
        }
    }
    return false;
}

QList<InputFile> CollectInputs(const QStringList& paths, const QStringList& excludes)
{
    QList<InputFile> files;
    QSet<QString> seen;
    for (const QString& given : paths) {
        const QString path = QDir::cleanPath(given);
        const QFileInfo info(path);
        if (IsExcluded(path, excludes))
            continue;
        if (info.isDir()) {
            Walk(path, excludes, &files, &seen);
            continue;
        }
        const QString canonical = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        files.append({path, info.absoluteFilePath()});
    }
    return files;
}
