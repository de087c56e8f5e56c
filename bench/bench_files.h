// File helpers of the drivers that run the library: a private temporary folder made current
// (the library writes its result file into the current folder), and writing a source there.
#ifndef VELTRO_BENCH_FILES_H
#define VELTRO_BENCH_FILES_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Creates $TMPDIR/<prefix>-XXXXXX and changes into it; the empty text on failure (reported).
inline std::string EnterScratchFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr || chdir(name.data()) != 0) {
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

#endif
