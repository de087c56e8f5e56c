// The report file of --output: never one of the files it reports on, and never left half
// written: the report goes to a temporary file beside it, renamed into place when complete.
#ifndef VELTRO_CLI_OUTPUT_FILE_H
#define VELTRO_CLI_OUTPUT_FILE_H

#include <QByteArray>
#include <QList>
#include <cstdio>

// True when `output` is the same file as one of `paths` (by device and inode, so links and
// other spellings are caught); a path that does not exist is nobody's twin.
bool IsOneOf(const QByteArray& output, const QList<QByteArray>& paths);

class OutputFile {
public:
    ~OutputFile();
    // Opens the temporary file (or, for an existing FIFO or device, the target itself);
    // false with errno set on failure.
    bool Open(const QByteArray& path);
    std::FILE* File() const { return file_; }
    // Flushes, closes and renames into place; false when anything failed (nothing replaced).
    bool Commit();
    // Closes and removes the temporary file, leaving the target as it was.
    void Discard();

private:
    QByteArray target_;
    QByteArray temporary_;  // empty when writing to the target directly
    std::FILE* file_ = nullptr;
};

#endif
