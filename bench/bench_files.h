// Helpers of the drivers that run the library: a private temporary folder made current (the
// library writes its result file into the current folder), reading and writing whole files,
// and the request the program would make.
#ifndef VELTRO_BENCH_FILES_H
#define VELTRO_BENCH_FILES_H

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "item_order.h"
#include "veltro.h"

// mkdtemp: the template's trailing XXXXXX made into a new folder's name. Windows has none:
// there a name is tried until its creation succeeds, so an existing folder is never taken.
inline char* MakeScratchFolder(char* pattern)
{
#if defined(_WIN32)
    const size_t length = std::strlen(pattern);
    if (length < 6)
        return nullptr;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned value = static_cast<unsigned>(_getpid()) * 2654435761u + ++counter * 40503u;
        for (size_t i = length - 6; i < length; ++i, value /= 36)
            pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
        if (_mkdir(pattern) == 0)
            return pattern;
    }
    return nullptr;
#else
    return mkdtemp(pattern);
#endif
}

// Creates $TMPDIR/<prefix>-XXXXXX and changes into it; the empty text on failure (reported).
inline std::string EnterScratchFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (MakeScratchFolder(name.data()) == nullptr || chdir(name.data()) != 0) {
        std::perror(prefix);
        return std::string();
    }
    return name.data();
}

// Writes bytes as the whole file; false on any failure.
inline bool WriteAll(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

// Reads a whole file; false when it cannot be opened.
inline bool ReadAll(const std::string& path, std::string* bytes)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    char buffer[1 << 16];
    size_t n;
    bytes->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes->append(buffer, n);
    std::fclose(in);
    return true;
}

// A request for source (an absolute path) with the given items, by default all of them in the
// program's order, and the default limits.
inline void FillRequest(AnalysisRequest* request, const std::string& source, const uint32_t* items = ItemOrder.data(),
                        int count = kItemCount)
{
    std::memset(request, 0, sizeof *request);
    std::memset(request->Path, ' ', sizeof request->Path);
    std::memcpy(request->Path, source.data(), std::min<size_t>(source.size(), VELTRO_PATH_SIZE));
    request->PathLength = static_cast<uint32_t>(source.size() * 2);
    for (int i = 0; i < count; ++i)
        request->ItemNo[i] = items[i];
    request->FunctionLineLimit = 100;
    request->CommentRateLimit = 30;
    request->LineLengthLimit = 100;
}

#endif
