#include "analysis.h"

#include "scratch_folders.h"
#include "workers.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Why a folder cannot be made from `folderTemplate`, which Qt does not keep: asked again.
int CreationError(QByteArray folderTemplate)
{
    if (mkdtemp(folderTemplate.data()))
        return rmdir(folderTemplate.constData()) == 0 ? EAGAIN : errno;
    return errno;
}

[[noreturn]] void RunJob(const QString& path, const WorkerSettings& settings,
                         const std::function<std::string(const WorkerOutcome&)>& describe, int answer)
{
    std::string text;
    WorkerCallbacks callbacks;
    callbacks.done = [&](int, WorkerOutcome& outcome) { text = describe(outcome); };
    int interruptSignal = 0;
    const QList<InputFile> files{{path, path, QFile::encodeName(path)}};
    if (!RunWorkers(files, settings, callbacks, &interruptSignal))
        _exit(1);  // cancelled: the workers are gone and nothing is sent
    QFile out;
    const bool sent = out.open(answer, QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                      out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    _exit(sent ? 0 : 1);
}

}  // namespace

FileState StartAnalysis(const QString& fileName, const QByteArray& bytes, const WorkerSettings& settings,
                        const std::function<std::string(const WorkerOutcome&)>& describe, AnalysisJob* job)
{
    // Named like the runner's folders, so a later run sweeps what a killed server left.
    const QByteArray folderTemplate = FolderTemplate(FolderRoot(), "lsp-");
    job->folder = std::make_unique<QTemporaryDir>(QFile::decodeName(folderTemplate));
    if (!job->folder->isValid()) {
        job->error = CreationError(folderTemplate);
        return FileState::ReadFailed;
    }
    const QString path = job->folder->filePath(fileName);
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
        job->error = errno;
        return FileState::ReadFailed;
    }
    copy.close();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        job->error = errno;
        return FileState::WorkerFailed;
    }
    // A cancel that comes before the workers watch for it waits for them.
    sigset_t stop, previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, &previous);
    const pid_t server = getpid();
    const pid_t pid = fork();
    const int forkError = errno;
    if (pid == 0) {
        // The editor's channels and the other jobs' pipes belong to the server alone. The answer
        // takes standard input's place: nothing the library or the workers print can reach it.
        dup2(fds[1], STDIN_FILENO);
        close_range(3, ~0U, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != server)
            _exit(1);
        RunJob(path, settings, describe, STDIN_FILENO);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    close(fds[1]);
    if (pid < 0) {
        job->error = forkError;
        close(fds[0]);
        return FileState::WorkerFailed;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    job->pid = pid;
    job->fd = fds[0];
    return FileState::Analysed;
}

bool ReadAnalysis(AnalysisJob* job, bool* exited)
{
    char buffer[65536];
    while (true) {
        const ssize_t n = read(job->fd, buffer, sizeof buffer);
        if (n > 0) {
            job->answer.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return false;
        break;  // the end, or an error that ends it the same way
    }
    close(job->fd);
    job->fd = -1;
    int status = 0;
    while (waitpid(job->pid, &status, 0) < 0 && errno == EINTR) {}
    job->pid = -1;
    job->folder.reset();
    *exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return true;
}

void CancelAnalysis(AnalysisJob* job)
{
    if (job->pid > 0 && !job->cancelled)
        kill(job->pid, SIGTERM);
    job->cancelled = true;
}
