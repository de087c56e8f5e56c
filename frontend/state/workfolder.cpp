#include "workfolder.h"

#include "file_names.h"
#include "layout.h"
#include "tables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kCleanupExtensions[] = {"c", "c_tmp", "c_token"};

int lockDescriptor = -1;

int OpenAndLock(const QString& path, bool* heldElsewhere)
{
    int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *heldElsewhere = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool MatchesCleanupPattern(const QString& fileName, const QString& extension)
{
    int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && fileName.mid(dot + 1).compare(extension, Qt::CaseInsensitive) == 0;
}

bool DeletePattern(const QString& folder, const QString& extension, int* deleted)
{
    // By the names' bytes, so that a copy whose name is not UTF-8 goes too.
    const QByteArray path = QFile::encodeName(folder);
    QList<QByteArray> names;
    if (DIR* dir = opendir(path.constData())) {
        while (dirent* entry = readdir(dir))
            names.append(QByteArray(entry->d_name));
        closedir(dir);
    }
    int matched = 0;
    int removed = 0;
    for (const QByteArray& name : names) {
        const QByteArray entry = JoinPath(path, name);
        struct stat info;
        // Folders stay; symbolic links are removed as links: nothing outside the folder is touched.
        if (name == "." || name == ".." || (stat(entry.constData(), &info) == 0 && S_ISDIR(info.st_mode)) ||
            !MatchesCleanupPattern(DisplayName(name), extension))
            continue;
        ++matched;
        if (unlink(entry.constData()) == 0)
            ++removed;
    }
    if (deleted)
        *deleted = removed;
    return matched > 0 && removed == matched;
}

bool DeleteAnalysisCopies(const QString& folder)
{
    for (const char* extension : kCleanupExtensions)
        if (!DeletePattern(folder, QLatin1String(extension)))
            return false;
    return true;
}

namespace {

// The exit cleanup of one run folder (the program folder, or installed one per program).
void CleanRunFolder(const QString& runFolder)
{
    QFile::remove(QDir(runFolder).filePath(QStringLiteral("AnalysisResult.txt")));
    QFile::remove(QDir(runFolder).filePath(QStringLiteral("AnalysisLog.txt")));  // a refusal's reason
    const QString work = QDir(runFolder).filePath(QStringLiteral("work"));
    for (const char* extension : kCleanupExtensions)
        DeletePattern(work, QLatin1String(extension));
    // Only an empty folder goes: a user's own file left there is never deleted.
    QDir().rmdir(work);
    if (ActiveLayout().perUser)
        QDir().rmdir(runFolder);
}

// Installed, a program that died left its run folder behind, where no later start would
// empty it. Holding the user's lock, no other program of this user runs: clean them all.
void CleanRunFoldersLeftBehind()
{
    if (!ActiveLayout().perUser || lockDescriptor < 0)
        return;
    const QString mine = QDir(RunFolder()).dirName();
    const QDir state(ActiveLayout().lockFolder);
    for (const QString& name : state.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        bool number = false;
        name.toLongLong(&number);
        if (number && name != mine)
            CleanRunFolder(state.filePath(name));
    }
}

}  // namespace

void PrepareWorkFolder()
{
    CleanRunFoldersLeftBehind();
    QDir().mkdir(WorkFolder());
    for (const char* extension : kCleanupExtensions)
        DeletePattern(WorkFolder(), QLatin1String(extension));
}

void ExitCleanup()
{
    CleanRunFolder(RunFolder());
}

bool AcquireSingleInstanceLock(const QString& folder)
{
    if (lockDescriptor >= 0)
        return true;
    bool heldElsewhere = false;
    // Installed, one program serves every user of the machine: the lock is the user's own.
    if (folder.isEmpty() && ActiveLayout().perUser) {
        const QString lockFolder = ActiveLayout().lockFolder;
        QDir().mkpath(lockFolder);
        lockDescriptor = OpenAndLock(QDir(lockFolder).filePath(QStringLiteral("veltro.lock")), &heldElsewhere);
        return lockDescriptor >= 0 || !heldElsewhere;
    }
    const QString base = folder.isEmpty() ? ProgramFolder : folder;
    lockDescriptor = OpenAndLock(QDir(base).filePath(QStringLiteral(".veltro.lock")), &heldElsewhere);
    if (lockDescriptor >= 0)
        return true;
    if (heldElsewhere)
        return false;
    // A program folder we cannot write to: lock in the user's runtime folder instead, one lock
    // per program folder.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return true;
    QByteArray hash = QCryptographicHash::hash(QFile::encodeName(QDir(base).absolutePath()), QCryptographicHash::Sha1);
    QString name = QStringLiteral("veltro-%1.lock").arg(QString::fromLatin1(hash.toHex().left(16)));
    lockDescriptor = OpenAndLock(QDir(runtime).filePath(name), &heldElsewhere);
    // When no lock can be made at all, starting beats refusing every start.
    return lockDescriptor >= 0 || !heldElsewhere;
}

void ReleaseSingleInstanceLock()
{
    if (lockDescriptor >= 0) {
        ::close(lockDescriptor);
        lockDescriptor = -1;
    }
}
