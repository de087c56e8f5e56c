#include "scratch_folders.h"

#include "worker_side.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Removing files can block for long on some file systems (a discard per freed block), so the
// scheduler hands its workers' folders to a cleaner process and goes on.
int CleanerPipe = -1;
pid_t Cleaner = -1;

const char kPrefix[] = "veltro-check-";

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

void RemoveNow(const QByteArray& folder)
{
    QDir(QFile::decodeName(folder)).removeRecursively();
}

bool IsRoomyMemoryFolder(const char* path)
{
    struct statfs info;
    if (!path || !*path || statfs(path, &info) != 0 || info.f_type != TMPFS_MAGIC || access(path, W_OK | X_OK) != 0)
        return false;
    return static_cast<uint64_t>(info.f_bavail) * info.f_bsize >= (uint64_t{256} << 20);
}

} // namespace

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

void RemoveFolder(const QByteArray& folder)
{
    const QByteArray line = folder + '\n';
    if (CleanerPipe >= 0 && WriteAll(CleanerPipe, line.constData(), static_cast<size_t>(line.size())))
        return;
    CloseFd(&CleanerPipe);  // the cleaner is gone: folders are removed here from now on
    RemoveNow(folder);
}

// Removes the folders named on its pipe, one a line, until the pipe closes.
void StartCleaner(std::initializer_list<int> closeInChild)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        for (int fd : closeInChild)
            if (fd >= 0)
                close(fd);
        QByteArray pending;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            pending.append(buffer, n);
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                RemoveNow(pending.left(end));
                pending.remove(0, end + 1);
            }
        }
        _exit(0);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return;
    }
    CleanerPipe = fds[1];
    Cleaner = pid;
}

// Closes the cleaner's pipe and waits until it has removed everything it was given.
void StopCleaner()
{
    CloseFd(&CleanerPipe);
    if (Cleaner > 0)
        while (waitpid(Cleaner, nullptr, 0) < 0 && errno == EINTR) {
        }
    Cleaner = -1;
}


QByteArray FolderTemplate(const QByteArray& root, const char* what)
{
    return root + '/' + kPrefix + QByteArray::number(getpid()) + '-' + what + "XXXXXX";
}

void SweepLeftFolders(const QByteArray& root)
{
    static const QRegularExpression owned(QStringLiteral("^veltro-check-(\\d+)-"));
    const QDir folder(QFile::decodeName(root));
    for (const QString& name : folder.entryList({QLatin1String(kPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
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

void CloseCleanerPipe()
{
    CloseFd(&CleanerPipe);
}
