#include "cleaner.h"

#include "frames.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Removing files can block for long on some file systems (a discard per freed block), so the
// scheduler hands its workers' folders to a cleaner process and goes on.
int CleanerPipe = -1;
pid_t Cleaner = -1;

void RemoveNow(const QByteArray& folder)
{
    QDir(QFile::decodeName(folder)).removeRecursively();
}

}  // namespace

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
        while (waitpid(Cleaner, nullptr, 0) < 0 && errno == EINTR) {}
    Cleaner = -1;
}

void CloseCleanerPipe()
{
    CloseFd(&CleanerPipe);
}
