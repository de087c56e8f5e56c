// The one policy for files Veltro touches on a user's behalf.
// Written files (reports, baselines, cache entries, the settings, a saved source, the windows'
// state) go through FileWriter: never onto a file that is read or written elsewhere in the same
// run, never onto anything but a regular file, and never half written: a temporary file beside
// the target is renamed into place only after a complete, flushed write, and is removed on a
// failure or when SIGINT, SIGTERM or SIGHUP ends the process.
// Files read because a user or a tree named them are read by ReadDataFile: regular files only,
// within a size bound, never waited on.
#ifndef VELTRO_FILE_POLICY_H
#define VELTRO_FILE_POLICY_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>

inline constexpr qint64 kSettingsFileLimit = qint64(1) << 20;  // a settings file or a veltro.ini
inline constexpr qint64 kReportFileLimit = qint64(1) << 30;    // a baseline or a shard's JSON report

// Reads the whole of `path`: only a regular file (a FIFO or a device is refused without a wait),
// of at most `limit` bytes. With `followLinks` false a link is refused too. False with *reason
// set ("通常のファイルではありません", the system's reason, ...).
bool ReadDataFile(const QByteArray& path, qint64 limit, QByteArray* bytes, QString* reason, bool followLinks = true);

// True when both paths name one file: the same device and inode when both exist, else the same
// path once its folder's links are resolved (so two outputs not written yet are told apart).
bool SameFile(const QByteArray& a, const QByteArray& b);

struct WriteOptions {
    QList<QByteArray> guarded;  // what the write may never replace: the run's inputs and its other outputs
    // A link at the target: its target takes the new text and the link stays (the user's own
    // files), or the link itself is replaced (reports and cache entries, which never reach out of
    // the folder they are written in).
    bool followLink = false;
    bool durable = true;  // flushed to the disk before the rename (cache entries: a cut one fails its check)
    // A FIFO, a pipe or a character device at the target (a report sent to /dev/null or to
    // `>(gzip > r.gz)`) is written as it is, never replaced.
    bool streams = false;
};

// Why a write to `path` would be refused (a guarded file, not a regular file), or the empty
// text; Open checks the same, this tells it before any work is done.
QString WriteRefusal(const QByteArray& path, const WriteOptions& options);

class FileWriter {
public:
    FileWriter() = default;
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens a temporary file beside `path`; false with *reason set when the target is refused or
    // the file cannot be made. Stale temporary files of the same target, left by a process that
    // is gone (kill -9), are removed first.
    bool Open(const QByteArray& path, const WriteOptions& options, QString* reason);
    // Writes to the process's standard output as it is.
    bool OpenStandardOutput(QString* reason);
    std::FILE* File() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    // Flushes, closes and renames into place; false with *reason set when anything failed, the
    // target then being as it was.
    bool Commit(QString* reason);
    // Removes the temporary file, leaving the target as it was.
    void Discard();
    // The system's reason for the first write that failed, or empty.
    QString WriteFailure() const;

    // What the temporary file's writes met: the first error, kept for the reason.
    struct Sink {
        int fd = -1;
        int error = 0;
    };

private:
    // The name of a temporary file for `target`: it names the process that writes it, so that a
    // later run can tell a dead run's leftover from a live one's.
    static QByteArray TemporaryPattern(const QByteArray& target);
    // Removes the leftovers of `target`'s writers that are gone: regular files of ours only.
    static void RemoveStaleTemporaries(const QByteArray& target);
    bool OpenStream(int fd, QString* reason);

    QByteArray target_;
    QByteArray temporary_;
    int slot_ = -1;
    bool durable_ = true;
    bool stream_ = false;  // written in place: nothing to rename
    Sink sink_;
    std::FILE* file_ = nullptr;
};

// Open, write and commit in one step.
bool WriteWholeFile(const QByteArray& path, const QByteArray& bytes, const WriteOptions& options, QString* reason);

// The path with every link resolved; empty when it does not exist.
QByteArray RealPath(const QByteArray& path);

// Replaces the file at `path` (its link target, when it is a link) with `bytes` through the one
// writer (WriteWholeFile): written beside it and renamed into place only when complete, so a
// failure leaves the old file as it was; the old file's permissions carry over. A file nobody
// may write is left untouched. False on any failure, with the writer's reason in *reason
// (empty for a file nobody may write).
bool ReplaceFile(const QByteArray& path, const QByteArray& bytes, QString* reason = nullptr);

#endif
