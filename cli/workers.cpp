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

bool RunWorkers(const QList<InputFile>& files, const WorkerSettings& settings, const WorkerCallbacks& callbacks,
                int* interruptSignal)
{
    *interruptSignal = 0;
    const sigset_t waited = WaitedSignals();
    sigset_t originalMask;
    sigprocmask(SIG_BLOCK, &waited, &originalMask);

    // The scheduler's folders and the runner's messages about them name the same place.
    FolderRoot();

    // Workers are forked by a scheduler forked now, while this process is still small: what the
    // reports gather here later never weighs on a worker's memory or on its start.
    int pipeFds[2];
    pid_t scheduler = -1;
    std::fflush(nullptr);
    const pid_t runner = getpid();
    if (pipe(pipeFds) == 0) {
        scheduler = fork();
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
    }

    std::vector<bool> reported(static_cast<size_t>(files.size()), false);
    int forwarded = 0;
    if (scheduler > 0) {
        // Signals meant for the run reach the scheduler, which stops the workers and cleans up.
        const int signalFd = signalfd(-1, &waited, SFD_CLOEXEC);
        while (true) {
            pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {signalFd, POLLIN, 0}};
            const int ready = poll(fds, signalFd >= 0 ? 2 : 1, callbacks.tickMs);
            if (ready < 0 && errno != EINTR)
                break;
            if (signalFd >= 0 && (fds[1].revents & POLLIN)) {
                signalfd_siginfo info;
                if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info) &&
                    info.ssi_signo != SIGCHLD) {
                    forwarded = static_cast<int>(info.ssi_signo);
                    kill(scheduler, SIGTERM);
                }
            }
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                int index;
                WorkerOutcome outcome;
                if (!ReceiveOutcome(pipeFds[0], &index, &outcome))
                    break;
                if (index >= 0 && index < files.size() && !reported[static_cast<size_t>(index)]) {
                    reported[static_cast<size_t>(index)] = true;
                    callbacks.done(index, outcome);
                }
            }
            if (callbacks.tick)
                callbacks.tick();
        }
        if (signalFd >= 0)
            close(signalFd);
        close(pipeFds[0]);
        int status = 0;
        while (waitpid(scheduler, &status, 0) < 0 && errno == EINTR) {}
        // The signal the runner got, not the SIGTERM it stopped the scheduler with.
        if (forwarded)
            *interruptSignal = forwarded;
        else if (WIFEXITED(status) && WEXITSTATUS(status) > kSignalExitBase)
            *interruptSignal = WEXITSTATUS(status) - kSignalExitBase;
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
