#include "scheduler.h"

#include "cleaner.h"
#include "host.h"
#include "scratch_folders.h"
#include "worker_side.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The scheduler's end of the pipe to the runner and its signal descriptor; a worker closes
// them, so that only the scheduler keeps the runner waiting.
int SchedulerPipe = -1;
int SchedulerSignals = -1;

// A long-lived worker: it analyses the files whose indexes arrive on `tasks`, one at a time,
// in its own folder, and answers each with a frame on `outcomes`. It is handed its next file
// before it finishes the current one, so it never waits on the scheduler between files.
const size_t kFilesAhead = 2;

struct Worker {
    pid_t pid = -1;
    int tasks = -1;
    int outcomes = -1;
    QByteArray folder;
    std::deque<int> files;  // handed over, in order; the first is under analysis
    double started = 0;     // of the first
    bool timedOut = false;
    bool killed = false;       // by the scheduler: a SIGKILL it sent is no crash
    bool startFailed = false;  // could not be started in this round of handing out
};

// The scheduler's state and its dealings with the workers. Runs with the waited signals
// blocked; `originalMask` is the workers' mask.
class Scheduler {
public:
    Scheduler(const QList<InputFile>& files, const WorkerSettings& settings, const sigset_t& originalMask,
              const std::function<bool(int, WorkerOutcome&)>& done)
        : files_(files),
          settings_(settings),
          originalMask_(originalMask),
          done_(done),
          root_(FolderRoot()),
          folderTemplate_(FolderTemplate(root_)),
          workers_(static_cast<size_t>(std::max(1, std::min<int>(settings.jobs, static_cast<int>(files.size())))))
    {
    }

    // Returns false when interrupted; *interruptSignal then holds the signal (SIGPIPE: the
    // runner stopped listening).
    bool Run(int* interruptSignal)
    {
        sigset_t stopping = WaitedSignals();
        sigdelset(&stopping, SIGCHLD);  // a worker's end shows on its pipe
        SchedulerSignals = signalfd(-1, &stopping, SFD_CLOEXEC);
        StartCleaner({SchedulerPipe, SchedulerSignals});
        // What runs killed outright left behind (their settings folder lies in the system's).
        SweepLeftFolders(root_);
        if (QFile::encodeName(QDir::tempPath()) != root_)
            SweepLeftFolders(QFile::encodeName(QDir::tempPath()));
        std::vector<pollfd> fds;
        while (interrupt_ == 0) {
            HandOutFiles();
            if (interrupt_ != 0 || std::all_of(workers_.begin(), workers_.end(),
                                               [](const Worker& worker) { return worker.files.empty(); }))
                break;  // interrupted, or every file is reported
            fds.clear();
            fds.push_back({SchedulerSignals, POLLIN, 0});
            double waitSeconds = -1;
            for (const Worker& worker : workers_) {
                if (worker.pid < 0)
                    continue;
                fds.push_back({worker.outcomes, POLLIN, 0});
                if (!worker.files.empty() && settings_.timeoutSeconds > 0 && !worker.timedOut) {
                    const double left = std::max(0.0, worker.started + settings_.timeoutSeconds - MonotonicSeconds());
                    waitSeconds = waitSeconds < 0 ? left : std::min(waitSeconds, left);
                }
            }
            const int waitMs = waitSeconds < 0 ? -1 : static_cast<int>(std::ceil(waitSeconds * 1000));
            if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info;
                if (read(SchedulerSignals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                    interrupt_ = static_cast<int>(info.ssi_signo);
                    break;
                }
            }
            size_t polled = 1;
            for (Worker& worker : workers_) {
                if (worker.pid < 0)
                    continue;
                const short events = fds[polled++].revents;
                if (events == 0)
                    continue;
                // What a killed worker still sent came too late; a hang-up without data is its end.
                if (!worker.killed && (events & POLLIN))
                    Receive(worker);
                else
                    Bury(worker);
                if (interrupt_ != 0)
                    break;
            }
            EnforceTimeLimit();
        }

        for (Worker& worker : workers_)
            CloseFd(&worker.tasks);  // an idle worker reads the end and leaves
        for (Worker& worker : workers_) {
            if (worker.pid < 0)
                continue;
            if (interrupt_ != 0)
                Kill(worker);
            while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {}
            CloseFd(&worker.outcomes);
            RemoveFolder(worker.folder);
            worker.pid = -1;
        }
        StopCleaner();
        CloseFd(&SchedulerSignals);
        *interruptSignal = interrupt_;
        return interrupt_ == 0;
    }

private:
    size_t Waiting() const { return returned_.size() + static_cast<size_t>(files_.size() - next_); }

    void Report(int index, WorkerOutcome& outcome)
    {
        if (!done_(index, outcome) && interrupt_ == 0)
            interrupt_ = SIGPIPE;
    }

    // Fills every worker's queue, a file at a time round the workers so that each has one
    // before any gets a second; a worker that died is replaced first. The last files wait for
    // whichever worker is free first instead of queueing behind another file. A worker that
    // cannot be started (process or descriptor limits) leaves its files to those that run;
    // only when none runs do the files fail, with the reason.
    void HandOutFiles()
    {
        for (Worker& worker : workers_)
            worker.startFailed = false;
        for (size_t depth = 1; depth <= kFilesAhead; ++depth) {
            for (Worker& worker : workers_) {
                while (interrupt_ == 0 && !worker.startFailed && worker.files.size() < depth &&
                       Waiting() > (depth == 1 ? 0 : workers_.size())) {
                    if (worker.pid < 0 && !Start(worker)) {
                        worker.startFailed = true;
                        break;
                    }
                    const int index = TakeFile();
                    worker.files.push_back(index);
                    if (worker.files.size() == 1)
                        worker.started = MonotonicSeconds();
                    const int32_t task = index;
                    // A worker that cannot take it has died: its end shows in the poll.
                    WriteAll(worker.tasks, &task, sizeof task);
                }
            }
        }
        if (std::any_of(workers_.begin(), workers_.end(), [](const Worker& worker) { return worker.pid >= 0; }))
            return;
        while (interrupt_ == 0 && Waiting() > 0) {
            const int index = TakeFile();
            WorkerOutcome outcome;
            outcome.state = startFolderError_ ? FileState::TempFolderFailed : FileState::WorkerFailed;
            outcome.error = startError_;
            Report(index, outcome);
        }
    }

    int TakeFile()
    {
        if (returned_.empty())
            return next_++;
        const int index = returned_.front();
        returned_.pop_front();
        return index;
    }

    bool StartFailed(bool folder, const QByteArray& made = QByteArray())
    {
        startError_ = errno;
        startFolderError_ = folder;
        if (!made.isEmpty())
            RemoveFolder(made);
        return false;
    }

    bool Start(Worker& worker)
    {
        QByteArray folder = folderTemplate_;
        if (mkdtemp(folder.data()) == nullptr)
            return StartFailed(true);
        if (mkdir((folder + '/' + kCopyFolder).constData(), 0700) != 0)
            return StartFailed(true, folder);
        int tasks[2];
        int outcomes[2];
        if (pipe(tasks) != 0)
            return StartFailed(false, folder);
        if (pipe(outcomes) != 0) {
            const int error = errno;
            close(tasks[0]);
            close(tasks[1]);
            errno = error;
            return StartFailed(false, folder);
        }
        std::fflush(nullptr);  // nothing buffered is written twice
        const pid_t scheduler = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // Only the scheduler may hold the other ends, or a dead worker's end would not show.
            for (Worker& other : workers_) {
                CloseFd(&other.tasks);
                CloseFd(&other.outcomes);
            }
            CloseFd(&SchedulerPipe);
            CloseFd(&SchedulerSignals);
            CloseCleanerPipe();
            close(tasks[1]);
            close(outcomes[0]);
            // A worker never outlives its scheduler.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != scheduler)
                _exit(kWorkerBrokenExit);
            signal(SIGPIPE, SIG_DFL);
            sigprocmask(SIG_SETMASK, &originalMask_, nullptr);
            if (chdir(folder.constData()) != 0)
                _exit(kWorkerBrokenExit);
            WorkerMain(files_, settings_, tasks[0], outcomes[1]);
        }
        const int forkError = errno;
        close(tasks[0]);
        close(outcomes[1]);
        if (pid < 0) {
            close(tasks[1]);
            close(outcomes[0]);
            errno = forkError;
            return StartFailed(false, folder);
        }
        worker.pid = pid;
        worker.tasks = tasks[1];
        worker.outcomes = outcomes[0];
        worker.folder = folder;
        worker.files.clear();
        worker.timedOut = false;
        worker.killed = false;
        return true;
    }

    void Receive(Worker& worker)
    {
        int index;
        WorkerOutcome outcome;
        if (!ReceiveOutcome(worker.outcomes, &index, &outcome) || worker.files.empty() ||
            index != worker.files.front()) {
            // Cut short by its end, or nonsense from a live worker that must go.
            Kill(worker);
            Bury(worker);
            return;
        }
        worker.files.pop_front();
        worker.started = MonotonicSeconds();
        Report(index, outcome);
    }

    // The worker ended (its pipe closed) or talks nonsense: its file is reported by how it
    // ended, with what it wrote of the result file, its folder goes, and the files queued
    // behind go to the next workers.
    void Bury(Worker& worker)
    {
        CloseFd(&worker.tasks);
        CloseFd(&worker.outcomes);
        int status = 0;
        rusage usage{};
        while (wait4(worker.pid, &status, 0, &usage) < 0 && errno == EINTR) {}
        if (!worker.files.empty()) {
            WorkerOutcome outcome;
            outcome.peakKb = usage.ru_maxrss;
            if (worker.timedOut) {
                outcome.state = FileState::TimedOut;
            } else if (WIFSIGNALED(status) && !(worker.killed && WTERMSIG(status) == SIGKILL)) {
                outcome.state = FileState::Crashed;
                outcome.signal = WTERMSIG(status);
            }
            if (outcome.state != FileState::WorkerFailed)
                outcome.resultText = ResultText(ReadWhole((worker.folder + '/' + kResultName).constData()));
            const int index = worker.files.front();
            worker.files.pop_front();
            returned_.insert(returned_.begin(), worker.files.begin(), worker.files.end());
            worker.files.clear();
            Report(index, outcome);
        }
        RemoveFolder(worker.folder);
        worker.pid = -1;
    }

    void Kill(Worker& worker)
    {
        kill(worker.pid, SIGKILL);
        worker.killed = true;
    }

    void EnforceTimeLimit()
    {
        if (settings_.timeoutSeconds <= 0)
            return;
        const double now = MonotonicSeconds();
        for (Worker& worker : workers_) {
            if (worker.pid > 0 && !worker.files.empty() && !worker.timedOut &&
                now - worker.started >= settings_.timeoutSeconds) {
                Kill(worker);
                worker.timedOut = true;
            }
        }
    }

    const QList<InputFile>& files_;
    const WorkerSettings& settings_;
    const sigset_t& originalMask_;
    const std::function<bool(int, WorkerOutcome&)>& done_;
    const QByteArray root_;
    const QByteArray folderTemplate_;
    std::vector<Worker> workers_;
    int next_ = 0;
    std::deque<int> returned_;  // queued behind a worker that died; before next_
    int interrupt_ = 0;
    int startError_ = 0;             // errno of the last worker that could not be started
    bool startFolderError_ = false;  // it was its folder that could not be made
};

}  // namespace

sigset_t WaitedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

bool RunScheduler(const QList<InputFile>& files, const WorkerSettings& settings, const sigset_t& originalMask,
                  int runnerPipe, int* interruptSignal)
{
    SchedulerPipe = runnerPipe;
    const std::function<bool(int, WorkerOutcome&)> send = [&](int index, WorkerOutcome& outcome) {
        return SendOutcome(runnerPipe, index, outcome);
    };
    return Scheduler(files, settings, originalMask, send).Run(interruptSignal);
}
