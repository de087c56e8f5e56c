#include "analysis.h"

#include "analysis_run.h"
#include "cleaner.h"
#include "frames.h"
#include "host.h"
#include "scratch_folders.h"
#include "worker_side.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a worker: the tasks arrive on standard input, the answers leave on this descriptor, and
// nothing the library prints can reach either.
const int kTasksFd = STDIN_FILENO;
const int kAnswersFd = 3;
const uint32_t kLongestName = 4096;
const uint64_t kLargestText = uint64_t{1} << 31;
// A document's text fits the pipe whole, so the server hands it over without waiting on the worker.
const int kPipeBytes = 1 << 20;

// A task: the copy's name after its size, the request (the items and limits of the document's
// settings, which differ between documents and change while a worker lives), and the bytes to
// analyse after their size.
bool SendTask(int fd, const QByteArray& name, const AnalysisRequest& request, const QByteArray& bytes)
{
    const auto nameSize = static_cast<uint32_t>(name.size());
    const auto size = static_cast<uint64_t>(bytes.size());
    return WriteAll(fd, &nameSize, sizeof nameSize) && WriteAll(fd, name.constData(), nameSize) &&
           WriteAll(fd, &request, sizeof request) && WriteAll(fd, &size, sizeof size) &&
           WriteAll(fd, bytes.constData(), static_cast<size_t>(size));
}

// A worker's life: each text handed over is analysed in this folder and answered with a frame
// (frames.h), until the server closes the pipe.
[[noreturn]] void WorkerLoop(WorkerSettings settings)
{
    AnalysisLibrary library(settings.libraryPath);
    while (true) {
        uint32_t nameSize = 0;
        if (!ReadAll(kTasksFd, &nameSize, sizeof nameSize))
            _exit(0);
        if (nameSize == 0 || nameSize > kLongestName)
            _exit(kWorkerBrokenExit);
        QByteArray name(static_cast<qsizetype>(nameSize), '\0');
        uint64_t size = 0;
        if (!ReadAll(kTasksFd, name.data(), nameSize) ||
            !ReadAll(kTasksFd, &settings.request, sizeof settings.request) || !ReadAll(kTasksFd, &size, sizeof size) ||
            size > kLargestText)
            _exit(kWorkerBrokenExit);
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        if (!ReadAll(kTasksFd, bytes.data(), static_cast<size_t>(size)))
            _exit(kWorkerBrokenExit);
        const InputFile file(QString(), QString(), name);
        const WorkerOutcome outcome = AnalyseInFolder(file, &bytes, settings, &library);
        if (!SendOutcome(kAnswersFd, 0, outcome))
            _exit(kWorkerBrokenExit);
        ClearFolder(file);  // while the server reads the answer
    }
}

}  // namespace

WorkerPool::~WorkerPool()
{
    for (const Worker& worker : ready_) {
        kill(worker.pid, SIGKILL);
        Bury(worker);
    }
}

void WorkerPool::Warm(int count)
{
    wanted_ = count;
    while (static_cast<int>(ready_.size() + busy_.size()) < wanted_) {
        Worker worker;
        if (!Start(&worker))
            return;  // the next analysis tries again, and says why when it cannot
        ready_.push_back(worker);
    }
}

bool WorkerPool::Start(Worker* worker)
{
    if (!swept_) {
        // What servers and runs killed outright left behind.
        swept_ = true;
        SweepLeftFolders(FolderRoot());
        if (QFile::encodeName(QDir::tempPath()) != FolderRoot())
            SweepLeftFolders(QFile::encodeName(QDir::tempPath()));
    }
    QByteArray folder = FolderTemplate(FolderRoot(), "lsp-");
    failure_ = FileState::TempFolderFailed;
    if (mkdtemp(folder.data()) == nullptr) {
        error_ = errno;
        return false;
    }
    if (mkdir((folder + '/' + kCopyFolder).constData(), 0700) != 0) {
        error_ = errno;
        RemoveFolder(folder);
        return false;
    }
    failure_ = FileState::WorkerFailed;
    int tasks[2];
    int answers[2];
    if (pipe2(tasks, O_CLOEXEC) != 0) {
        error_ = errno;
        RemoveFolder(folder);
        return false;
    }
    if (pipe2(answers, O_CLOEXEC) != 0) {
        error_ = errno;
        close(tasks[0]);
        close(tasks[1]);
        RemoveFolder(folder);
        return false;
    }
    fcntl(tasks[1], F_SETPIPE_SZ, kPipeBytes);
    fcntl(answers[1], F_SETPIPE_SZ, kPipeBytes);
    const pid_t server = getpid();
    const pid_t pid = fork();
    const int forkError = errno;
    if (pid == 0) {
        // The editor's channels and the other workers' pipes belong to the server alone.
        dup2(tasks[0], kTasksFd);
        if (answers[1] != kAnswersFd)
            dup2(answers[1], kAnswersFd);
        close_range(kAnswersFd + 1, ~0U, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server)
            _exit(kWorkerBrokenExit);
        // The server's own handlers end the server; a worker ends as any process does.
        for (int stop : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
            signal(stop, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.constData()) != 0)
            _exit(kWorkerBrokenExit);
        WorkerLoop(settings_);
    }
    close(tasks[0]);
    close(answers[1]);
    if (pid < 0) {
        error_ = forkError;
        close(tasks[1]);
        close(answers[0]);
        RemoveFolder(folder);
        return false;
    }
    *worker = {pid, tasks[1], answers[0], folder};
    return true;
}

bool WorkerPool::Take(Worker* worker)
{
    while (!ready_.empty()) {
        *worker = ready_.front();
        ready_.erase(ready_.begin());
        // One that died while it waited (killed by someone else) is replaced.
        if (waitpid(worker->pid, nullptr, WNOHANG) == 0)
            return true;
        worker->pid = -1;
        Bury(*worker);
    }
    return Start(worker);
}

// Reaps the worker (killed or dead) and removes its folder; how it ended.
void WorkerPool::Bury(const Worker& worker)
{
    int fd = worker.tasks;
    CloseFd(&fd);
    fd = worker.outcomes;
    CloseFd(&fd);
    if (worker.pid > 0)
        while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {}
    if (!worker.folder.isEmpty())
        RemoveFolder(worker.folder);
}

int WorkerPool::EnforceTimeLimit(double now)
{
    if (settings_.timeoutSeconds <= 0)
        return -1;
    double next = -1;
    for (AnalysisJob* job : busy_) {
        if (job->cancelled || job->timedOut)
            continue;
        const double left = job->started + settings_.timeoutSeconds - now;
        if (left <= 0) {
            kill(job->pid, SIGKILL);
            job->timedOut = true;
        } else {
            next = next < 0 ? left : std::min(next, left);
        }
    }
    return next < 0 ? -1 : static_cast<int>(std::ceil(next * 1000));
}

FileState StartAnalysis(WorkerPool* pool, const QString& fileName, const AnalysisRequest& request,
                        const QByteArray& bytes, std::function<nlohmann::json(const WorkerOutcome&)> describe,
                        AnalysisJob* job)
{
    const QByteArray name = fileName.toUtf8();
    WorkerPool::Worker worker;
    // A worker that cannot take the text has died: the next one gets it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!pool->Take(&worker)) {
            job->error = pool->error_;
            return pool->failure_;
        }
        if (SendTask(worker.tasks, name, request, bytes))
            break;
        job->error = errno;
        kill(worker.pid, SIGKILL);
        pool->Bury(worker);
        worker.pid = -1;
    }
    if (worker.pid < 0)
        return FileState::WorkerFailed;
    job->pid = worker.pid;
    job->fd = worker.outcomes;
    job->tasks = worker.tasks;
    job->folder = worker.folder;
    job->started = MonotonicSeconds();
    job->describe = std::move(describe);
    job->pool = pool;
    pool->busy_.push_back(job);
    // The next analysis finds one ready.
    pool->Warm(pool->wanted_);
    return FileState::Analysed;
}

bool ReadAnalysis(AnalysisJob* job, bool* exited)
{
    WorkerPool* pool = job->pool;
    const WorkerPool::Worker worker{job->pid, job->tasks, job->fd, job->folder};
    *exited = false;
    WorkerOutcome outcome;
    if (job->cancelled) {
        // Killed: whatever it still sent is stale; its end is all that counts.
        char buffer[65536];
        ssize_t n;
        while ((n = read(job->fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {}
        if (n < 0 && errno == EAGAIN)
            return false;
        pool->Bury(worker);
    } else {
        int index;
        const bool answered = ReceiveOutcome(job->fd, &index, &outcome);
        if (answered && !job->timedOut) {
            pool->ready_.push_back(worker);
        } else {
            // Its end, or nonsense from a live worker that must go; an answer that beat the
            // time limit still counts.
            int status = 0;
            if (!answered) {
                outcome = WorkerOutcome();
                kill(worker.pid, SIGKILL);
            }
            while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {}
            if (!answered && job->timedOut) {
                outcome.state = FileState::TimedOut;
            } else if (!answered && WIFSIGNALED(status)) {
                outcome.state = FileState::Crashed;
                outcome.signal = WTERMSIG(status);
            }
            if (!answered && outcome.state != FileState::WorkerFailed)
                outcome.resultText = ResultText(ReadWhole((worker.folder + '/' + kResultName).constData()));
            WorkerPool::Worker reaped = worker;
            reaped.pid = -1;
            pool->Bury(reaped);
        }
        job->seconds = MonotonicSeconds() - job->started;
        job->answer = job->describe(outcome);
        *exited = true;
    }
    pool->busy_.erase(std::remove(pool->busy_.begin(), pool->busy_.end(), job), pool->busy_.end());
    job->pid = -1;
    job->fd = -1;
    job->tasks = -1;
    job->folder.clear();
    pool->Warm(pool->wanted_);
    return true;
}

void CancelAnalysis(AnalysisJob* job)
{
    if (job->pid > 0 && !job->cancelled) {
        kill(job->pid, SIGKILL);
        fcntl(job->fd, F_SETFL, fcntl(job->fd, F_GETFL) | O_NONBLOCK);
    }
    job->cancelled = true;
}
