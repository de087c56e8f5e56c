#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool IsOneOf(const QByteArray& output, const QList<QByteArray>& paths)
{
    struct stat out;
    if (stat(output.constData(), &out) != 0)
        return false;
    for (const QByteArray& path : paths) {
        struct stat info;
        if (stat(path.constData(), &info) == 0 && info.st_dev == out.st_dev && info.st_ino == out.st_ino)
            return true;
    }
    return false;
}

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Open(const QByteArray& path)
{
    target_ = path;
    struct stat info;
    if (stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A pipe or a device cannot be replaced: it is written as it is.
        file_ = std::fopen(path.constData(), "wb");
        return file_ != nullptr;
    }
    QByteArray name = path + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    temporary_ = name;
    // mkstemp makes it private: the report keeps the old one's mode, or gets a new file's.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, stat(path.constData(), &info) == 0 ? info.st_mode & 07777 : 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int error = errno;
        close(fd);
        Discard();
        errno = error;
        return false;
    }
    return true;
}

bool OutputFile::Commit()
{
    if (!file_)
        return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && !temporary_.isEmpty())
        ok = rename(temporary_.constData(), target_.constData()) == 0;
    if (ok)
        temporary_.clear();
    Discard();
    return ok;
}

void OutputFile::Discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.isEmpty())
        unlink(temporary_.constData());
    temporary_.clear();
}
