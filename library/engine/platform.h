// What the library asks of the operating system beyond C's streams: pages of memory, a
// whole file mapped for reading, a file's raw bytes by descriptor and unlocked stream
// writes. platform_posix.cpp and platform_windows.cpp each give one side; nothing else in
// the library asks which platform it runs on.
#ifndef VELTRO_PLATFORM_H
#define VELTRO_PLATFORM_H

#include <cstddef>
#include <cstdio>

// Zeroed pages only touched when used; null when they cannot be had.
void* PageAlloc(size_t size);
void PageFree(void* pages, size_t size);

// The whole of a regular, non-empty file, read-only; null otherwise.
unsigned char* MapWholeFile(const char* name, long long* size);
void UnmapWholeFile(unsigned char* map, long long size);

// The size of the regular file open on fd; 0 when it cannot be told or is not one.
long long RegularFileSize(int fd);
// Up to size bytes at the descriptor's offset; 0 at the end, negative on an error.
long ReadRaw(int fd, void* buffer, size_t size);
bool SeekRaw(int fd, long long pos);

// The fopen mode that moves bytes untouched: line breaks are the text layer's (textio.h)
// on every platform, never the C library's.
const char* ByteMode(const char* mode);

// The first c in text, or its terminating NUL.
const char* FindOrEnd(const char* text, int c);
// memmem: the first place of needle in the bytes, or null.
const void* FindBytes(const void* bytes, size_t size, const void* needle, size_t needleSize);

#if defined(_WIN32)
inline int PutcUnlocked(int c, FILE* fp)
{
    return _putc_nolock(c, fp);
}
inline size_t FwriteUnlocked(const void* bytes, size_t size, size_t n, FILE* fp)
{
    return std::fwrite(bytes, size, n, fp);
}
#else
inline int PutcUnlocked(int c, FILE* fp)
{
    return putc_unlocked(c, fp);
}
inline size_t FwriteUnlocked(const void* bytes, size_t size, size_t n, FILE* fp)
{
    return fwrite_unlocked(bytes, size, n, fp);
}
#endif

#endif
