#include "workers.h"

#include "analysis_run.h"
#include "source_text.h"
#include "tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const uint32_t kReportMagic = 0x56434B31;  // "VCK1"
const char kReportName[] = "worker-report";
const char kCopyFolder[] = "src";  // the copy lies apart from the result file's name space

// The scheduler's end of the pipe to the runner; a worker closes it, so that only the scheduler
// keeps the runner waiting.
int SchedulerPipe = -1;

// Removing files can block for long on some file systems (a discard per freed block), so the
// scheduler hands its workers' folders to a cleaner process and goes on starting workers.
int CleanerPipe = -1;
pid_t Cleaner = -1;

struct ChildReport {
    uint32_t magic;
    int32_t state;
    int32_t line;
    uint32_t codePoint;
    AnalysisRequest request;
};

struct Running {
    pid_t pid;
    int index;
    QByteArray folder;
    double started;
    bool timedOut;
};

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void OnChild(int) {}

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

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The copy keeps the user's file name, unless that would not fit the request's path field.
QString CopyName(const QString& absolute)
{
    const QString name = QFileInfo(absolute).fileName();
    if (QFile::encodeName(name).size() + sizeof kCopyFolder + 1 > VELTRO_PATH_SIZE - 1)
        return QStringLiteral("source.c");
    return name;
}

FileState AnalyseHere(const InputFile& file, InputEncoding encoding, ChildReport* report)
{
    QFile source(file.absolute);
    if (!source.open(QIODevice::ReadOnly))
        return FileState::ReadFailed;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return FileState::ReadFailed;
    source.close();
    const PreparedSource prepared = PrepareSource(bytes, encoding);
    report->line = prepared.line;
    report->codePoint = prepared.codePoint;
    if (prepared.problem == SourceProblem::NotUtf8)
        return FileState::NotUtf8;
    if (prepared.problem == SourceProblem::Unconvertible)
        return FileState::Unconvertible;

    // Relative to the worker's folder: short, and the library resolves it there.
    const QString copyPath = QLatin1String(kCopyFolder) + QLatin1Char('/') + CopyName(file.absolute);
    if (mkdir(kCopyFolder, 0700) != 0)
        return FileState::ReadFailed;
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(prepared.bytes) != prepared.bytes.size() || !copy.flush())
        return FileState::ReadFailed;
    copy.close();

    SetRequestPath(&Request, copyPath);
    if (!CallLibrary(&Request))
        return FileState::LibraryFailed;
    report->request = Request;
    return FileState::Analysed;
}

[[noreturn]] void ChildMain(const InputFile& file, const QByteArray& folder, InputEncoding encoding,
                            const sigset_t& originalMask)
{
    if (SchedulerPipe >= 0)
        close(SchedulerPipe);
    if (CleanerPipe >= 0)
        close(CleanerPipe);
    // A worker never outlives its scheduler.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &originalMask, nullptr);
    if (chdir(folder.constData()) != 0)
        _exit(3);
    static ChildReport report;
    std::memset(&report, 0, sizeof report);
    report.magic = kReportMagic;
    report.state = static_cast<int32_t>(AnalyseHere(file, encoding, &report));
    const int fd = open(kReportName, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || !WriteAll(fd, &report, sizeof report) || close(fd) != 0)
        _exit(3);
    _exit(0);
}

QByteArray ReadWhole(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

WorkerOutcome Collect(const Running& job, int status, const rusage& usage)
{
    WorkerOutcome outcome;
    outcome.peakKb = usage.ru_maxrss;
    if (job.timedOut) {
        outcome.state = FileState::TimedOut;
    } else if (WIFSIGNALED(status)) {
        outcome.state = FileState::Crashed;
        outcome.signal = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const QByteArray bytes = ReadWhole(job.folder + '/' + kReportName);
        ChildReport report;
        if (bytes.size() == static_cast<qsizetype>(sizeof report)) {
            std::memcpy(&report, bytes.constData(), sizeof report);
            if (report.magic == kReportMagic && report.state >= 0 &&
                report.state <= static_cast<int32_t>(FileState::WorkerFailed)) {
                outcome.state = static_cast<FileState>(report.state);
                outcome.line = report.line;
                outcome.codePoint = report.codePoint;
                outcome.request = report.request;
            }
        }
    }
    if (outcome.state == FileState::Analysed || outcome.state == FileState::Crashed ||
        outcome.state == FileState::TimedOut)
        outcome.resultFile = ReadWhole(job.folder + "/AnalysisResult.txt");
    return outcome;
}

void RemoveNow(const QByteArray& folder)
{
    QDir(QFile::decodeName(folder)).removeRecursively();
}

void RemoveFolder(const QByteArray& folder)
{
    const QByteArray line = folder + '\n';
    if (CleanerPipe < 0 || !WriteAll(CleanerPipe, line.constData(), static_cast<size_t>(line.size())))
        RemoveNow(folder);
}

// Removes the folders named on its standard pipe, one a line, until the pipe closes.
void StartCleaner()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        if (SchedulerPipe >= 0)
            close(SchedulerPipe);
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
    if (CleanerPipe >= 0)
        close(CleanerPipe);
    CleanerPipe = -1;
    if (Cleaner > 0)
        while (waitpid(Cleaner, nullptr, 0) < 0 && errno == EINTR) {
        }
    Cleaner = -1;
}

} // namespace

// The scheduler: starts the workers, waits for them, enforces the time limit and hands each
// outcome to `done`; when that fails (the runner is gone) it stops as if interrupted. Runs with
// the waited signals blocked; `originalMask` is the workers' mask.
static bool Schedule(const QList<InputFile>& files, const WorkerSettings& settings, const sigset_t& originalMask,
              const std::function<bool(int, WorkerOutcome&)>& done, int* interruptSignal)
{
    const sigset_t waited = WaitedSignals();
    struct sigaction childAction {};
    childAction.sa_handler = OnChild;
    sigemptyset(&childAction.sa_mask);
    struct sigaction oldChildAction {};
    sigaction(SIGCHLD, &childAction, &oldChildAction);

    const QByteArray folderTemplate = QFile::encodeName(QDir::tempPath()) + "/veltro-check-XXXXXX";
    const int jobs = std::max(1, settings.jobs);
    StartCleaner();
    std::vector<Running> running;
    int next = 0;
    bool interrupted = false;

    struct Finished {
        Running job;
        int status;
        rusage usage;
    };
    std::vector<Finished> finished;
    auto report = [&](int index, WorkerOutcome& outcome) {
        if (!done(index, outcome) && !interrupted) {
            interrupted = true;
            *interruptSignal = SIGPIPE;
        }
    };

    while (!interrupted && (next < files.size() || !running.empty() || !finished.empty())) {
        // Free slots are refilled before the finished workers' bookkeeping, so no core waits on it.
        while (!interrupted && static_cast<int>(running.size()) < jobs && next < files.size()) {
            const int index = next++;
            QByteArray folder = folderTemplate;
            pid_t pid = -1;
            if (mkdtemp(folder.data()) != nullptr) {
                std::fflush(nullptr);  // nothing buffered is written twice
                pid = fork();
                if (pid == 0)
                    ChildMain(files[index], folder, settings.encoding, originalMask);
                if (pid < 0)
                    RemoveFolder(folder);
            }
            if (pid < 0) {
                WorkerOutcome outcome;
                report(index, outcome);
                continue;
            }
            running.push_back({pid, index, folder, Now(), false});
        }
        for (const Finished& end : finished) {
            WorkerOutcome outcome = Collect(end.job, end.status, end.usage);
            RemoveFolder(end.job.folder);
            report(end.job.index, outcome);
        }
        finished.clear();
        if (running.empty() || interrupted)
            continue;

        double waitSeconds = 3600;
        if (settings.timeoutSeconds > 0) {
            const double now = Now();
            for (const Running& job : running)
                if (!job.timedOut)
                    waitSeconds = std::min(waitSeconds, std::max(0.0, job.started + settings.timeoutSeconds - now));
        }
        timespec timeout;
        timeout.tv_sec = static_cast<time_t>(waitSeconds);
        timeout.tv_nsec = static_cast<long>((waitSeconds - timeout.tv_sec) * 1e9);
        const int arrived = sigtimedwait(&waited, nullptr, &timeout);
        if (arrived == SIGINT || arrived == SIGTERM || arrived == SIGHUP) {
            interrupted = true;
            *interruptSignal = arrived;
            break;
        }

        int status;
        rusage usage;
        pid_t pid;
        while ((pid = wait4(-1, &status, WNOHANG, &usage)) > 0) {
            if (pid == Cleaner) {  // gone early: folders are removed here from now on
                Cleaner = -1;
                close(CleanerPipe);
                CleanerPipe = -1;
                continue;
            }
            for (size_t slot = 0; slot < running.size(); ++slot) {
                if (running[slot].pid == pid) {
                    finished.push_back({running[slot], status, usage});
                    running.erase(running.begin() + static_cast<long>(slot));
                    break;
                }
            }
        }
        if (settings.timeoutSeconds > 0) {
            const double now = Now();
            for (Running& job : running) {
                if (!job.timedOut && now - job.started >= settings.timeoutSeconds) {
                    kill(job.pid, SIGKILL);
                    job.timedOut = true;
                }
            }
        }
    }

    if (interrupted) {
        for (const Running& job : running) {
            kill(job.pid, SIGKILL);
            waitpid(job.pid, nullptr, 0);
            RemoveFolder(job.folder);
        }
        for (const Finished& end : finished)
            RemoveFolder(end.job.folder);
    }
    StopCleaner();
    sigaction(SIGCHLD, &oldChildAction, nullptr);
    return !interrupted;
}

namespace {

struct FrameHeader {
    int32_t index;
    int32_t state;
    int32_t line;
    uint32_t codePoint;
    int32_t signal;
    int64_t peakKb;
    int64_t resultSize;
    AnalysisRequest request;
};

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SendOutcome(int fd, int index, const WorkerOutcome& outcome)
{
    static FrameHeader header;
    std::memset(&header, 0, sizeof header);
    header.index = index;
    header.state = static_cast<int32_t>(outcome.state);
    header.line = outcome.line;
    header.codePoint = outcome.codePoint;
    header.signal = outcome.signal;
    header.peakKb = outcome.peakKb;
    header.resultSize = outcome.resultFile.size();
    header.request = outcome.request;
    return WriteAll(fd, &header, sizeof header) &&
           WriteAll(fd, outcome.resultFile.constData(), static_cast<size_t>(outcome.resultFile.size()));
}

bool ReceiveOutcome(int fd, int* index, WorkerOutcome* outcome)
{
    static FrameHeader header;
    if (!ReadAll(fd, &header, sizeof header) || header.resultSize < 0 || header.resultSize > (int64_t{1} << 31))
        return false;
    *index = header.index;
    outcome->state = static_cast<FileState>(header.state);
    outcome->line = header.line;
    outcome->codePoint = header.codePoint;
    outcome->signal = header.signal;
    outcome->peakKb = static_cast<long>(header.peakKb);
    outcome->request = header.request;
    outcome->resultFile.resize(static_cast<qsizetype>(header.resultSize));
    return ReadAll(fd, outcome->resultFile.data(), static_cast<size_t>(header.resultSize));
}

} // namespace

bool RunWorkers(const QList<InputFile>& files, const WorkerSettings& settings, const WorkerCallbacks& callbacks,
                int* interruptSignal)
{
    *interruptSignal = 0;
    const sigset_t waited = WaitedSignals();
    sigset_t originalMask;
    sigprocmask(SIG_BLOCK, &waited, &originalMask);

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
                _exit(128 + SIGTERM);
            close(pipeFds[0]);
            SchedulerPipe = pipeFds[1];
            int signal = 0;
            const bool finished = Schedule(
                files, settings, originalMask,
                [&](int index, WorkerOutcome& outcome) { return SendOutcome(pipeFds[1], index, outcome); }, &signal);
            close(pipeFds[1]);
            _exit(finished ? 0 : 128 + signal);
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
        while (waitpid(scheduler, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) > 128)
            *interruptSignal = WEXITSTATUS(status) - 128;
        else if (forwarded)
            *interruptSignal = forwarded;
    }
    // Drop what is still pending of the blocked signalFd before the mask is restored.
    if (*interruptSignal == 0) {
        timespec zero{0, 0};
        while (sigtimedwait(&waited, nullptr, &zero) > 0) {
        }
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
