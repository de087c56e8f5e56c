/*
 * The POSIX side of platform.h, compiled only off Windows: anonymous page memory, whole files
 * mapped read-only, descriptor reads that retry after signals, and thin wrappers over strchrnul
 * and memmem.
 */
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

void* PageAlloc(size_t size)
{
    // Anonymous private pages come zeroed and are backed only when touched; MAP_FAILED becomes the
    // null the header promises.
    void* const pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages != MAP_FAILED ? pages : nullptr;
}

void PageFree(void* pages, size_t size)
{
    munmap(pages, size);
}

unsigned char* MapWholeFile(const char* name, long long* size)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    void* map = MAP_FAILED;
    // Only a regular file of at least one byte is mapped, so empty files and devices give null;
    // MAP_POPULATE reads the pages in up front.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        map = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (map == MAP_FAILED)
        return nullptr;
    *size = info.st_size;
    return static_cast<unsigned char*>(map);
}

void UnmapWholeFile(unsigned char* map, long long size)
{
    munmap(map, static_cast<size_t>(size));
}

long long RegularFileSize(int fd)
{
    struct stat info;
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

long ReadRaw(int fd, void* buffer, size_t size)
{
    ssize_t n;
    do {
        // A read cut short by a signal before any byte is retried; other errors come back
        // negative.
        n = read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

bool SeekRaw(int fd, long long pos)
{
    return lseek(fd, static_cast<off_t>(pos), SEEK_SET) >= 0;
}

const char* ByteMode(const char* mode)
{
    return mode;  // no text mode here: bytes are bytes
}

const char* FindOrEnd(const char* text, int c)
{
    return strchrnul(text, c);
}

const void* FindBytes(const void* bytes, size_t size, const void* needle, size_t needleSize)
{
    return memmem(bytes, size, needle, needleSize);
}
#endif
