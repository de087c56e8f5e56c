#include "workers.h"

#include "exit_codes.h"
#include "frames.h"
#include "scheduler.h"
#include "scratch_folders.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Forks the scheduler now, while this process is still small: what the reports gather here
// later never weighs on a worker's memory or on its start. Returns its pid, -1 when it could
// not be started; *pipeEnd is this side of its pipe.
pid_t StartScheduler(const QList<InputFile>& files, const WorkerSettings& settings, const sigset_t& originalMask,
                     int* pipeEnd)
{
    std::fflush(nullptr);
    const pid_t runner = getpid();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t scheduler = fork();
    if (scheduler == 0) {
        // A runner that dies (even by SIGKILL) makes the scheduler stop and clean up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != runner)
            _exit(kSignalExitBase + SIGTERM);
        close(pipeFds[0]);
        int signal = 0;
        const bool finished = RunScheduler(files, settings, originalMask, pipeFds[1], &signal);
        close(pipeFds[1]);
        _exit(finished ? 0 : kSignalExitBase + signal);
    }
    close(pipeFds[1]);
    if (scheduler < 0)
        close(pipeFds[0]);
    *pipeEnd = pipeFds[0];
    return scheduler;
}

// Hands each outcome the scheduler sends to `done`, once per file, until the pipe ends; a
// signal meant for the run goes on to the scheduler, which stops the workers and cleans up.
// Returns that signal, 0 when none came.
int ReceiveOutcomes(pid_t scheduler, int pipeEnd, const sigset_t& waited, const WorkerCallbacks& callbacks,
                    std::vector<bool>* reported)
{
    int forwarded = 0;
    const int signalFd = signalfd(-1, &waited, SFD_CLOEXEC);
    while (true) {
        pollfd fds[2] = {{pipeEnd, POLLIN, 0}, {signalFd, POLLIN, 0}};
        const int ready = poll(fds, signalFd >= 0 ? 2 : 1, callbacks.tickMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (signalFd >= 0 && (fds[1].revents & POLLIN)) {
            signalfd_siginfo info;
            if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info) && info.ssi_signo != SIGCHLD) {
                forwarded = static_cast<int>(info.ssi_signo);
                kill(scheduler, SIGTERM);
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            int index;
            WorkerOutcome outcome;
            if (!ReceiveOutcome(pipeEnd, &index, &outcome))
                break;
            if (index >= 0 && static_cast<size_t>(index) < reported->size() &&
                !(*reported)[static_cast<size_t>(index)]) {
                (*reported)[static_cast<size_t>(index)] = true;
                callbacks.done(index, outcome);
            }
        }
        if (callbacks.tick)
            callbacks.tick();
    }
    if (signalFd >= 0)
        close(signalFd);
    return forwarded;
}

// The signal that stopped the run: the one the runner got, not the SIGTERM it stopped the
// scheduler with, else the one the scheduler got; 0 when the run finished.
int ReapScheduler(pid_t scheduler, int forwarded)
{
    int status = 0;
    while (waitpid(scheduler, &status, 0) < 0 && errno == EINTR) {}
    if (forwarded)
        return forwarded;
    if (WIFEXITED(status) && WEXITSTATUS(status) > kSignalExitBase)
        return WEXITSTATUS(status) - kSignalExitBase;
    return 0;
}

}  // namespace

bool RunWorkers(const QList<InputFile>& files, const WorkerSettings& settings, const WorkerCallbacks& callbacks,
                int* interruptSignal)
{
    *interruptSignal = 0;
    const sigset_t waited = WaitedSignals();
    sigset_t originalMask;
    sigprocmask(SIG_BLOCK, &waited, &originalMask);
    // The scheduler's folders and the runner's messages about them name the same place.
    FolderRoot();

    std::vector<bool> reported(static_cast<size_t>(files.size()), false);
    int pipeEnd = -1;
    const pid_t scheduler = StartScheduler(files, settings, originalMask, &pipeEnd);
    if (scheduler > 0) {
        const int forwarded = ReceiveOutcomes(scheduler, pipeEnd, waited, callbacks, &reported);
        close(pipeEnd);
        *interruptSignal = ReapScheduler(scheduler, forwarded);
    }
    // Drop what is still pending of the blocked signalFd before the mask is restored.
    if (*interruptSignal == 0) {
        timespec zero{0, 0};
        while (sigtimedwait(&waited, nullptr, &zero) > 0) {}
    }
    sigprocmask(SIG_SETMASK, &originalMask, nullptr);
    if (*interruptSignal != 0)
        return false;
    // A file the scheduler never reported on (it could not start or died) is a worker failure.
    for (int index = 0; index < files.size(); ++index) {
        if (!reported[static_cast<size_t>(index)]) {
            WorkerOutcome outcome;
            callbacks.done(index, outcome);
        }
    }
    return true;
}

const double kMaxTimeoutSeconds = 86400;  // a day

bool ParseTimeoutSeconds(const QString& value, double* seconds)
{
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    if (!ok || !(parsed >= 0) || parsed > kMaxTimeoutSeconds)
        return false;
    *seconds = parsed;
    return true;
}
