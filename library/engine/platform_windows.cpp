#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>

#include "platform.h"

void* PageAlloc(size_t size)
{
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void PageFree(void* pages, size_t)
{
    VirtualFree(pages, 0, MEM_RELEASE);
}

// The name is 8-bit, in the ANSI code page (Shift_JIS on a Japanese Windows), as the
// program hands it over and as fopen takes it.
unsigned char* MapWholeFile(const char* name, long long* size)
{
    const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER length;
    void* map = nullptr;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) && length.QuadPart > 0 &&
        static_cast<unsigned long long>(length.QuadPart) <= SIZE_MAX) {
        const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            map = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping);  // the view keeps the mapping
        }
    }
    CloseHandle(file);
    if (map == nullptr)
        return nullptr;
    *size = length.QuadPart;
    return static_cast<unsigned char*>(map);
}

void UnmapWholeFile(unsigned char* map, long long)
{
    UnmapViewOfFile(map);
}

long long RegularFileSize(int fd)
{
    struct _stati64 info;
    return fd >= 0 && _fstati64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG ? info.st_size : 0;
}

long ReadRaw(int fd, void* buffer, size_t size)
{
    const unsigned int n = size < 0x40000000u ? static_cast<unsigned int>(size) : 0x40000000u;
    return _read(fd, buffer, n);
}

bool SeekRaw(int fd, long long pos)
{
    return _lseeki64(fd, pos, SEEK_SET) >= 0;
}

// The C library's text mode would fold CR LF a second time, end a file at its first
// Ctrl-Z and make offsets disagree with the bytes read: the library's own layer does it.
const char* ByteMode(const char* mode)
{
    static const char* const modes[][2] = {{"r", "rb"}, {"w", "wb"}, {"a", "ab"}, {"w+", "w+b"}, {"r+", "r+b"}};
    for (const auto& pair : modes)
        if (std::strcmp(mode, pair[0]) == 0)
            return pair[1];
    return mode;
}

const char* FindOrEnd(const char* text, int c)
{
    const char* const found = std::strchr(text, c);
    return found != nullptr ? found : text + std::strlen(text);
}

const void* FindBytes(const void* bytes, size_t size, const void* needle, size_t needleSize)
{
    if (needleSize == 0)
        return bytes;
    const unsigned char* const first = static_cast<const unsigned char*>(bytes);
    const unsigned char lead = *static_cast<const unsigned char*>(needle);
    for (const unsigned char* p = first; size - static_cast<size_t>(p - first) >= needleSize; ++p) {
        p = static_cast<const unsigned char*>(
            std::memchr(p, lead, size - static_cast<size_t>(p - first) - needleSize + 1));
        if (p == nullptr)
            return nullptr;
        if (std::memcmp(p, needle, needleSize) == 0)
            return p;
    }
    return nullptr;
}
#endif
