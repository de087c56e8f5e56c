#include "file_policy.h"

#include "file_names.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegular()
{
    return QStringLiteral("通常のファイルではありません (FIFO、デバイス、フォルダなど)");
}

// ---- Temporary files a signal must not leave behind ----
// A fixed table the handler can walk without allocating. Each entry names its process: a forked
// worker inherits the table and the handler, and must not remove its parent's files.

const int kSlots = 16;

struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
    pid_t owner = 0;
    char path[PATH_MAX + 32] = {};
};

Slot g_slots[kSlots];
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
std::atomic<bool> g_installed{false};

void RemoveTemporaries(int signal, siginfo_t* info, void* context)
{
    const pid_t self = getpid();
    for (Slot& slot : g_slots)
        if (slot.state.load() == 2 && slot.owner == self)
            unlink(slot.path);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& before = g_previous[i];
        if (before.sa_flags & SA_SIGINFO) {
            if (before.sa_sigaction)
                before.sa_sigaction(signal, info, context);
            return;
        }
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            return;
        }
    }
    // The end the signal would have brought: delivered once this handler returns.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void InstallHandler()
{
    if (g_installed.exchange(true))
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction before;
        if (sigaction(kSignals[i], nullptr, &before) != 0)
            continue;
        g_previous[i] = before;
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
            continue;  // an ignored signal (nohup) ends nothing
        struct sigaction mine = {};
        mine.sa_sigaction = RemoveTemporaries;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESTART | SA_SIGINFO;
        sigaction(kSignals[i], &mine, nullptr);
    }
}

int Register(const QByteArray& path)
{
    if (path.size() >= static_cast<qsizetype>(sizeof g_slots[0].path))
        return -1;
    InstallHandler();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.constData(), static_cast<size_t>(path.size()) + 1);
            g_slots[i].owner = getpid();
            g_slots[i].state.store(2);
            return i;
        }
    }
    return -1;  // only the signal's clean-up is lost
}

void Unregister(int slot)
{
    if (slot >= 0)
        g_slots[slot].state.store(0);
}

// ---- Paths ----

// The path with its folder's links resolved; the name itself is kept.
QByteArray FolderResolved(const QByteArray& path)
{
    const QByteArray absolute = AbsolutePath(path);
    const QByteArray folder = RealPath(FolderPart(absolute));
    return folder.isEmpty() ? absolute : JoinPath(folder, FileNamePart(absolute));
}

bool WriteAll(std::FILE* file, const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file) ==
           static_cast<size_t>(bytes.size());
}

// The stream's writes go straight to the descriptor, so that the first failure's errno is kept
// whatever stdio does afterwards.
ssize_t SinkWrite(void* cookie, const char* data, size_t size)
{
    auto* sink = static_cast<FileWriter::Sink*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(sink->fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (sink->error == 0)
                sink->error = n < 0 ? errno : EIO;
            return static_cast<ssize_t>(done);  // short: stdio marks the stream failed
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int SinkClose(void*)
{
    return 0;  // the descriptor is the writer's to close
}

}  // namespace

QByteArray RealPath(const QByteArray& path)
{
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

bool ReadDataFile(const QByteArray& path, qint64 limit, QByteArray* bytes, QString* reason, bool followLinks)
{
    const auto tooLarge = [&] {
        *reason = QStringLiteral("ファイルが大きすぎます (上限 %1 バイト)").arg(limit);
        return false;
    };
    // Looked at before it is opened: opening a device may itself do something.
    struct stat info;
    if ((followLinks ? stat(path.constData(), &info) : lstat(path.constData(), &info)) != 0) {
        *reason = SystemReason(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        *reason = QStringLiteral("リンクなのでたどりません");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = NotRegular();
        return false;
    }
    if (info.st_size > limit)
        return tooLarge();
    // O_NONBLOCK: a FIFO put in its place meanwhile opens without waiting for a writer.
    const int fd =
        open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        *reason = errno == ELOOP && !followLinks ? QStringLiteral("リンクなのでたどりません") : SystemReason(errno);
        return false;
    }
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        *reason = NotRegular();
    QByteArray data;
    if (ok && info.st_size > limit) {
        ok = false;
        tooLarge();
    }
    if (ok) {
        // It may grow while read: never past the bound.
        data.resize(static_cast<qsizetype>(info.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            if (done == data.size()) {
                if (done > limit)
                    break;
                data.resize(std::min<qint64>(limit + 1, done * 2 + 4096));
            }
            const ssize_t n = read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                *reason = SystemReason(errno);
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        if (ok && done > limit) {
            ok = false;
            tooLarge();
        }
        data.resize(done);
    }
    close(fd);
    if (ok)
        *bytes = data;
    return ok;
}

bool SameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat first, second;
    const bool firstExists = stat(a.constData(), &first) == 0;
    const bool secondExists = stat(b.constData(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (firstExists != secondExists)
        return false;
    return FolderResolved(a) == FolderResolved(b);
}

FileWriter::~FileWriter()
{
    Discard();
}

QString WriteRefusal(const QByteArray& path, const WriteOptions& options)
{
    for (const QByteArray& guarded : options.guarded)
        if (!guarded.isEmpty() && SameFile(path, guarded))
            return QStringLiteral("読み込むファイルまたはほかの出力と同じファイルなので書き込みません");
    // A device, a FIFO or a folder is never turned into a regular file, nor written through
    // unless the writer streams into it.
    struct stat info;
    if (stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
        !(options.streams && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))))
        return NotRegular() + QStringLiteral("。書き込みません");
    return QString();
}

namespace {

const char kLongNamePrefix[] = ".veltro-";

// "PREFIX<pid>.XXXXXX": the pid of a leftover, or 0.
pid_t TemporaryOwner(const QByteArray& name, const QByteArray& prefix)
{
    if (!name.startsWith(prefix))
        return 0;
    const QByteArray rest = name.mid(prefix.size());
    const qsizetype dot = rest.indexOf('.');
    if (dot < 1 || dot > 9 || rest.size() - dot - 1 != 6)
        return 0;
    pid_t pid = 0;
    for (qsizetype i = 0; i < dot; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

}  // namespace

QByteArray FileWriter::TemporaryPattern(const QByteArray& target)
{
    const QByteArray pid = QByteArray::number(static_cast<qlonglong>(getpid()));
    const QByteArray folder = FolderPart(target);
    QByteArray name = JoinPath(folder, "." + FileNamePart(target) + "." + pid + ".XXXXXX");
    if (FileNamePart(name).size() > NAME_MAX)
        name = JoinPath(folder, kLongNamePrefix + pid + ".XXXXXX");
    return name;
}

void FileWriter::RemoveStaleTemporaries(const QByteArray& target)
{
    const QByteArray folder = FolderPart(target);
    const QByteArray prefixes[] = {"." + FileNamePart(target) + ".", kLongNamePrefix};
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        for (const QByteArray& prefix : prefixes) {
            const pid_t pid = TemporaryOwner(name, prefix);
            if (pid <= 0 || pid == getpid())
                continue;
            // A process that is alive, or another user's (EPERM), keeps its file.
            if (kill(pid, 0) == 0 || errno != ESRCH)
                continue;
            struct stat info;
            if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
                info.st_uid == geteuid())
                unlinkat(dirFd, entry->d_name, 0);
            break;
        }
    }
    closedir(dir);
}

bool FileWriter::Open(const QByteArray& path, const WriteOptions& options, QString* reason)
{
    Discard();
    durable_ = options.durable;
    if (path.isEmpty()) {
        *reason = SystemReason(ENOENT);
        return false;
    }
    *reason = WriteRefusal(path, options);
    if (!reason->isEmpty())
        return false;
    struct stat info;
    if (options.streams && stat(path.constData(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        // No O_CREAT, no O_TRUNC: whatever took the node's place meanwhile is neither made nor cut.
        const int fd = open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            *reason = SystemReason(errno);
            return false;
        }
        if (fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
            close(fd);
            *reason = NotRegular() + QStringLiteral("。書き込みません");
            return false;
        }
        return OpenStream(fd, reason);
    }
    // The folder as the system finds it ("link/.." is where the link leads, not the text's ".").
    const QByteArray folderPath = RealPath(FolderPart(path));
    if (folderPath.isEmpty()) {
        *reason = SystemReason(errno);
        return false;
    }
    target_ = JoinPath(folderPath, FileNamePart(path));
    if (options.followLink) {
        const QByteArray resolved = RealPath(target_);
        if (!resolved.isEmpty())
            target_ = resolved;
    }
    const bool exists = stat(target_.constData(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        *reason = NotRegular() + QStringLiteral("。書き込みません");
        return false;
    }
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    RemoveStaleTemporaries(target_);
    QByteArray name = TemporaryPattern(target_);
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *reason = SystemReason(errno);
        return false;
    }
    temporary_ = name;
    slot_ = Register(temporary_);
    sink_ = Sink{fd, 0};
    // mkostemp makes it private: the file keeps the old one's mode, or gets a new file's.
    const cookie_io_functions_t functions = {nullptr, SinkWrite, nullptr, SinkClose};
    if (fchmod(fd, mode) != 0 || !(file_ = fopencookie(&sink_, "w", functions))) {
        const int error = errno;
        Discard();
        *reason = SystemReason(error);
        return false;
    }
    return true;
}

bool FileWriter::OpenStandardOutput(QString* reason)
{
    Discard();
    std::fflush(stdout);
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        *reason = SystemReason(errno);
        return false;
    }
    return OpenStream(fd, reason);
}

bool FileWriter::OpenStream(int fd, QString* reason)
{
    stream_ = true;
    durable_ = false;
    sink_ = Sink{fd, 0};
    const cookie_io_functions_t functions = {nullptr, SinkWrite, nullptr, SinkClose};
    if (!(file_ = fopencookie(&sink_, "w", functions))) {
        const int error = errno;
        Discard();
        *reason = SystemReason(error);
        return false;
    }
    return true;
}

QString FileWriter::WriteFailure() const
{
    return sink_.error != 0 ? SystemReason(sink_.error) : QString();
}

bool FileWriter::Commit(QString* reason)
{
    if (!file_) {
        *reason = SystemReason(EBADF);
        return false;
    }
    int error = std::fflush(file_) != 0 || std::ferror(file_) ? (sink_.error != 0 ? sink_.error : EIO) : 0;
    std::fclose(file_);
    file_ = nullptr;
    if (error == 0 && durable_ && fsync(sink_.fd) != 0)
        error = errno;
    if (close(sink_.fd) != 0 && error == 0)
        error = errno;
    sink_.fd = -1;
    if (error == 0 && !stream_ && rename(temporary_.constData(), target_.constData()) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        *reason = SystemReason(error);
        return false;
    }
    Unregister(slot_);
    slot_ = -1;
    temporary_.clear();
    stream_ = false;
    return true;
}

void FileWriter::Discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (sink_.fd >= 0)
        close(sink_.fd);
    sink_ = Sink();
    if (!temporary_.isEmpty())
        unlink(temporary_.constData());
    Unregister(slot_);
    slot_ = -1;
    temporary_.clear();
    stream_ = false;
}

bool WriteWholeFile(const QByteArray& path, const QByteArray& bytes, const WriteOptions& options, QString* reason)
{
    FileWriter writer;
    if (!writer.Open(path, options, reason))
        return false;
    // A short write shows again, with its reason, when the stream is flushed.
    WriteAll(writer.File(), bytes);
    return writer.Commit(reason);
}

bool ReplaceFile(const QByteArray& path, const QByteArray& bytes, QString* reason)
{
    if (path.isEmpty())
        return false;
    // A file nobody may write stays untouched, even for a user the system would let through.
    struct stat info;
    if (stat(path.constData(), &info) == 0 && !(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return false;
    // The one writer: a link is kept a link (its target takes the new text), the old file's
    // permissions carry over, and a failure leaves the old file as it was.
    QString why;
    const bool written = WriteWholeFile(path, bytes, {{}, true, true}, &why);
    if (!written && reason)
        *reason = why;
    return written;
}
