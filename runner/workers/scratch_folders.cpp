#include "scratch_folders.h"

#include "cleaner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "veltro-check-";
const uint64_t kRoomyBytes = uint64_t{256} << 20;  // free room a memory folder must have

// Gone, or a zombie: a scheduler killed together with its runner waits for whoever adopts it
// to reap it, which some containers' first process never does.
bool OwnerGone(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;  // "pid (name) S ..."
    return state > 1 && state < line.size() && line[state] == 'Z';
}

bool IsRoomyMemoryFolder(const char* path)
{
    struct statfs info;
    if (!path || !*path || statfs(path, &info) != 0 || info.f_type != TMPFS_MAGIC || access(path, W_OK | X_OK) != 0)
        return false;
    return static_cast<uint64_t>(info.f_bavail) * info.f_bsize >= kRoomyBytes;
}

}  // namespace

// A memory file system first, as every analysis writes and removes several files (on a disk
// file system that costs about a quarter of the run).
QByteArray FolderRoot()
{
    // Chosen once: a memory folder that fills up during the run stays the one that messages name.
    static const QByteArray root = [] {
        if (qEnvironmentVariableIsEmpty("TMPDIR")) {
            for (const char* candidate : {static_cast<const char*>(getenv("XDG_RUNTIME_DIR")), "/dev/shm"})
                if (IsRoomyMemoryFolder(candidate))
                    return QByteArray(candidate);
        }
        return QFile::encodeName(QDir::tempPath());
    }();
    return root;
}

QByteArray FolderTemplate(const QByteArray& root, const char* what)
{
    return root + '/' + kPrefix + QByteArray::number(getpid()) + '-' + what + "XXXXXX";
}

void SweepLeftFolders(const QByteArray& root)
{
    static const QRegularExpression owned(QStringLiteral("^veltro-check-(\\d+)-"));
    const QDir folder(QFile::decodeName(root));
    for (const QString& name :
         folder.entryList({QLatin1String(kPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        const QRegularExpressionMatch match = owned.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray path = root + '/' + QFile::encodeName(name);
        struct stat info;
        const pid_t owner = match.captured(1).toInt();
        // Only our own folders, and only when their owner is certainly gone.
        if (owner <= 0 || lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
            !OwnerGone(owner))
            continue;
        RemoveFolder(path);
    }
}
