#include "workers.h"

#include "analysis_run.h"
#include "resultfile.h"
#include "scratch_folders.h"
#include "sjis.h"
#include "source_text.h"
#include "tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/signalfd.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char kCopyFolder[] = "src";  // the copy lies apart from the result file's name space
const char kResultName[] = "AnalysisResult.txt";

// The scheduler's end of the pipe to the runner and its signal descriptor; a worker closes
// them, so that only the scheduler keeps the runner waiting.
int SchedulerPipe = -1;
int SchedulerSignals = -1;

// One outcome on a pipe (worker to scheduler, scheduler to runner); the result file follows.
struct FrameHeader {
    int32_t index;
    int32_t state;
    int32_t line;
    uint32_t codePoint;
    int32_t signal;
    int32_t error;
    int64_t peakKb;
    int64_t resultSize;
    AnalysisRequest request;
};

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
    bool killed = false;  // by the scheduler: a SIGKILL it sent is no crash
    bool startFailed = false;  // could not be started in this round of handing out
};

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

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

void CloseFd(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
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
    header.error = outcome.error;
    header.peakKb = outcome.peakKb;
    header.resultSize = outcome.resultText.size();
    header.request = outcome.request;
    // One call for both parts: the reader wakes once for the whole frame when it fits the pipe.
    const char* head = reinterpret_cast<const char*>(&header);
    const char* text = outcome.resultText.constData();
    const size_t textSize = static_cast<size_t>(outcome.resultText.size());
    iovec parts[2] = {{const_cast<char*>(head), sizeof header}, {const_cast<char*>(text), textSize}};
    ssize_t n;
    do {
        n = writev(fd, parts, 2);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    // A pipe may take part of a large frame: the rest goes the plain way.
    const size_t written = static_cast<size_t>(n);
    if (written < sizeof header)
        return WriteAll(fd, head + written, sizeof header - written) && WriteAll(fd, text, textSize);
    return WriteAll(fd, text + (written - sizeof header), textSize - (written - sizeof header));
}

bool ReceiveOutcome(int fd, int* index, WorkerOutcome* outcome)
{
    static FrameHeader header;
    if (!ReadAll(fd, &header, sizeof header) || header.resultSize < 0 || header.resultSize > (int64_t{1} << 31) ||
        header.state < 0 || header.state > static_cast<int32_t>(FileState::WorkerFailed))
        return false;
    *index = header.index;
    outcome->state = static_cast<FileState>(header.state);
    outcome->line = header.line;
    outcome->codePoint = header.codePoint;
    outcome->signal = header.signal;
    outcome->error = header.error;
    outcome->peakKb = static_cast<long>(header.peakKb);
    outcome->request = header.request;
    outcome->resultText.resize(static_cast<qsizetype>(header.resultSize));
    return ReadAll(fd, outcome->resultText.data(), static_cast<size_t>(header.resultSize));
}

// The whole file, or nothing when it cannot be read.
QByteArray ReadWhole(const char* path)
{
    QByteArray bytes;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.resize(static_cast<qsizetype>(info.st_size));
        if (!ReadAll(fd, bytes.data(), static_cast<size_t>(bytes.size())))
            bytes.clear();
    }
    close(fd);
    return bytes;
}

// The result file as the reports read it, decoded here so that the work is spread over the
// workers rather than left to the runner.
QByteArray ResultText(const QByteArray& cp932)
{
    QByteArray text = DecodeCp932Lossy(cp932).toUtf8();
    text.replace("\r\n", "\n");
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    return text;
}

// The copy keeps the user's file name, unless that would not fit the request's path field.
QByteArray CopyPath(const QString& absolute)
{
    QByteArray name = QFile::encodeName(QFileInfo(absolute).fileName());
    if (name.size() + sizeof kCopyFolder + 1 > VELTRO_PATH_SIZE - 1)
        name = "source.c";
    return QByteArray(kCopyFolder) + '/' + name;
}

FileState TemporaryFolderFailed(WorkerOutcome* outcome, int error)
{
    outcome->state = FileState::TempFolderFailed;
    outcome->error = error;
    return FileState::TempFolderFailed;
}

FileState AnalyseHere(const InputFile& file, InputEncoding encoding, const QByteArray& copyPath,
                      WorkerOutcome* outcome)
{
    QFile source(file.absolute);
    if (!source.open(QIODevice::ReadOnly))
        return FileState::ReadFailed;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return FileState::ReadFailed;
    source.close();
    const PreparedSource prepared = PrepareSource(bytes, encoding);
    outcome->line = prepared.line;
    outcome->codePoint = prepared.codePoint;
    if (prepared.problem == SourceProblem::NotUtf8)
        return FileState::NotUtf8;
    if (prepared.problem == SourceProblem::Unconvertible)
        return FileState::Unconvertible;

    // Relative to the worker's folder: short, and the library resolves it there.
    const int fd = open(copyPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return TemporaryFolderFailed(outcome, errno);
    const bool copied = WriteAll(fd, prepared.bytes.constData(), static_cast<size_t>(prepared.bytes.size()));
    const int writeError = errno;
    if (close(fd) != 0 || !copied)
        return TemporaryFolderFailed(outcome, copied ? errno : writeError);

    SetRequestPath(&Request, QFile::decodeName(copyPath));
    if (!CallLibrary(&Request))
        return FileState::LibraryFailed;
    outcome->request = Request;
    return FileState::Analysed;
}

// The library cannot tell a full or read-only folder from a source it could not read, and
// silently drops result lines it cannot write. An outcome that is not whole is checked against
// the folder: when a page cannot be written there, that is why, and the file is not analysed.
void CheckTheFolderHeldTheAnalysis(WorkerOutcome* outcome, const QByteArray& cp932Result)
{
    const QList<int> items = RequestedItems(outcome->request);
    if (outcome->request.Status == VELTRO_STATUS_OK) {
        const QList<ResultBlock> blocks = ReadResultBlocks(cp932Result, items);
        const bool whole = std::all_of(blocks.begin(), blocks.end(), [](const ResultBlock& b) { return b.complete; });
        if (whole && blocks.size() == std::count_if(items.begin(), items.end(), [](int item) {
                return std::find(std::begin(ItemOrder), std::end(ItemOrder), item) != std::end(ItemOrder);
            }))
            return;
    }
    const char probe[] = "probe";
    const int fd = open(probe, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        static const char page[4096] = {};
        if (!WriteAll(fd, page, sizeof page) || fsync(fd) != 0)
            error = errno;
        if (close(fd) != 0 && error == 0)
            error = errno;
        unlink(probe);
    }
    if (error != 0)
        TemporaryFolderFailed(outcome, error);
}

// Whatever one analysis left in the folder, so that the next one starts clean: the copy, the
// library's files beside it, and its result and log files.
void ClearFolder(const QByteArray& copyPath)
{
    for (const char* suffix : {"", "_tmp", "_token"})
        unlink((copyPath + suffix).constData());
    unlink(kResultName);
    unlink("AnalysisLog.txt");
}

[[noreturn]] void WorkerMain(const QList<InputFile>& files, InputEncoding encoding, int tasks, int outcomes)
{
    // Every call starts from the request as the runner built it, whatever the last one left.
    static AnalysisRequest built;
    built = Request;
    int32_t index;
    while (ReadAll(tasks, &index, sizeof index)) {
        if (index < 0 || index >= files.size())
            _exit(3);
        Request = built;
        const QByteArray copyPath = CopyPath(files[index].absolute);
        WorkerOutcome outcome;
        outcome.state = AnalyseHere(files[index], encoding, copyPath, &outcome);
        if (outcome.state == FileState::Analysed) {
            const QByteArray result = ReadWhole(kResultName);
            CheckTheFolderHeldTheAnalysis(&outcome, result);
            outcome.resultText = ResultText(result);
        }
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        outcome.peakKb = usage.ru_maxrss;
        if (!SendOutcome(outcomes, index, outcome))
            _exit(3);
        // While the scheduler passes the outcome on.
        ClearFolder(copyPath);
    }
    _exit(0);
}

// The scheduler's state and its dealings with the workers. Runs with the waited signals
// blocked; `originalMask` is the workers' mask.
class Scheduler {
public:
    Scheduler(const QList<InputFile>& files, const WorkerSettings& settings, const sigset_t& originalMask,
              const std::function<bool(int, WorkerOutcome&)>& done)
        : files_(files), settings_(settings), originalMask_(originalMask), done_(done),
          root_(FolderRoot()), folderTemplate_(FolderTemplate(root_)),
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
                    const double left = std::max(0.0, worker.started + settings_.timeoutSeconds - Now());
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
                if (worker.killed)  // what it still sent came too late
                    Bury(worker);
                else if (events & POLLIN)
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
            while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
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
                        worker.started = Now();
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
                _exit(3);
            signal(SIGPIPE, SIG_DFL);
            sigprocmask(SIG_SETMASK, &originalMask_, nullptr);
            if (chdir(folder.constData()) != 0)
                _exit(3);
            WorkerMain(files_, settings_.encoding, tasks[0], outcomes[1]);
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
        worker.started = Now();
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
        while (wait4(worker.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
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
        const double now = Now();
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
            const std::function<bool(int, WorkerOutcome&)> send = [&](int index, WorkerOutcome& outcome) {
                return SendOutcome(pipeFds[1], index, outcome);
            };
            const bool finished = Scheduler(files, settings, originalMask, send).Run(&signal);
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
        // The signal the runner got, not the SIGTERM it stopped the scheduler with.
        if (forwarded)
            *interruptSignal = forwarded;
        else if (WIFEXITED(status) && WEXITSTATUS(status) > 128)
            *interruptSignal = WEXITSTATUS(status) - 128;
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
