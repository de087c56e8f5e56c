/*
 * Finds the veltro.ini that applies to each source file and groups the inputs by it.
 * GroupBySettings calls For once per input, and For caches one Search result per folder in
 * byFolder_, so files that share a folder cost one walk. Search climbs from the folder toward the
 * filesystem root. It takes the first veltro.ini that Trusted accepts and stops at the first
 * accepted .git, then checks the chosen file's type and link target against the root it settled
 * on. Trusted warns about each refused path once, through said_, for as long as the
 * ProjectSettings object lives.
 */
#include "project_settings.h"

#include "control_escape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compares whole components because the slash is added before startsWith: with folder "/a/b", both
// "/a/b" and "/a/b/c" are inside but "/a/bc" is not. A folder already ending in '/', such as "/",
// is used as it is.
bool Inside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString RealPath(const QString& path)
{
    // With a null buffer, realpath allocates the result, which is freed after decoding. A failed
    // resolution gives the empty string, and callers then treat the path as not inside.
    char* resolved = realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return QString();
    QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

bool ProjectSettings::Trusted(const QString& path, const char* what)
{
    struct stat info;
    // stat follows links, so a dangling link passes here; Search's own link check refuses it
    // later.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return true;  // nothing there to trust or distrust; the readers say why
    QString why;
    // The owner must be the effective user or root, and neither the group nor others may write;
    // otherwise why is filled in and the path is refused.
    if (info.st_uid != geteuid() && info.st_uid != 0)
        why = QStringLiteral("ほかの利用者 (uid %1) のものなので").arg(info.st_uid);
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        why = QStringLiteral("ほかの利用者も書き込めるので");
    if (why.isEmpty())
        return true;
    // Walks from several folders reach the same parents, so said_ limits the warning to one per
    // path across the whole run.
    if (!said_.contains(path)) {
        said_.insert(path);
        // what is appended straight after the reason, so callers pass a tail that completes the
        // sentence.
        const QString line = EscapeControls(path) + QStringLiteral(": ") + why + QString::fromUtf8(what);
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.toUtf8().constData());
    }
    return false;
}

QString ProjectSettings::For(const QString& absoluteFile, QString* error)
{
    const QString folder = QFileInfo(absoluteFile).absolutePath();
    // Misses are stored along with their error text, so a veltro.ini that may not be read yields
    // the identical message for every file, and GroupBySettings drops the repeats.
    auto found = byFolder_.constFind(folder);
    if (found == byFolder_.constEnd())
        found = byFolder_.insert(folder, Search(folder));
    *error = found->second;
    return found->first;
}

QPair<QString, QString> ProjectSettings::Search(const QString& start)
{
    const QString current = QDir::currentPath();
    QString nearest;
    QString nearestFolder;
    QString root;
    QDir dir(start);
    for (;;) {
        const QString candidate = dir.filePath(QStringLiteral("veltro.ini"));
        struct stat info;
        // Only the first accepted veltro.ini counts, but the walk goes on looking for a .git.
        // lstat makes a link count as present even when it dangles.
        if (nearest.isEmpty() && lstat(QFile::encodeName(candidate).constData(), &info) == 0 &&
            Trusted(candidate, "使いません")) {
            nearest = QFileInfo(candidate).absoluteFilePath();
            nearestFolder = dir.absolutePath();
        }
        const QString git = dir.filePath(QStringLiteral(".git"));
        // A .git that Trusted refuses is passed over, and the climb continues upward.
        if (QFileInfo::exists(git) && Trusted(git, "、リポジトリのルートとみなしません")) {
            root = dir.absolutePath();  // the repository's root ends the search
            break;
        }
        // cdUp fails at the filesystem root, which ends the walk with no repository found.
        if (!dir.cdUp())
            break;
    }
    if (nearest.isEmpty())
        return {};
    if (root.isEmpty()) {
        // No repository: only what lies at or below the current folder, or beside the source.
        const bool underCurrent = Inside(nearestFolder, current);
        // Example: the current folder is /home/u/w and the source is in /tmp/x. A veltro.ini in
        // /tmp/x lies beside the source, so root becomes /tmp/x; one found only in /tmp is
        // dropped.
        if (!underCurrent && nearestFolder != QDir(start).absolutePath())
            return {};
        root = underCurrent ? current : nearestFolder;
    }
    // The tree's own file, read as data: a link only to a file inside the tree, never a FIFO,
    // a device or a folder.
    struct stat info;
    const QByteArray bytes = QFile::encodeName(nearest);
    // Both sides are resolved, so a root reached through links still compares alike. The file is
    // returned together with its error so that For can name it.
    if (lstat(bytes.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        const QString target = RealPath(nearest);
        const QString realRoot = RealPath(root);
        if (target.isEmpty() || realRoot.isEmpty() || !Inside(target, realRoot))
            return {nearest, nearest + QStringLiteral(": リポジトリの外を指すリンクなのでたどりません")};
    }
    // stat follows any link checked above, so this type test applies to the link's target.
    if (stat(bytes.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {nearest, nearest + QStringLiteral(": 通常のファイルではないため読み込みません")};
    return {nearest, QString()};
}

QList<SettingsGroup> GroupBySettings(const QList<InputFile>& files, const QString& explicitSettings,
                                     QStringList* errors)
{
    QList<SettingsGroup> groups;
    ProjectSettings project;
    for (int i = 0; i < files.size(); ++i) {
        QString error;
        // With explicitSettings the search never runs and error stays empty.
        const QString settings = explicitSettings.isEmpty() ? project.For(files[i].absolute, &error) : explicitSettings;
        if (!error.isEmpty()) {
            if (!errors->contains(error))
                errors->append(error);
            // The file joins no group.
            continue;
        }
        qsizetype g = 0;
        // The linear search keeps groups in order of first use; an empty settings string forms its
        // own group.
        while (g < groups.size() && groups[g].settingsFile != settings)
            ++g;
        if (g == groups.size())
            groups.append({settings, {}});
        groups[g].files.append(i);
    }
    return groups;
}
