// A private temporary folder made current, for the drivers that run the library (it writes
// its result file into the current folder).
#ifndef VELTRO_BENCH_SCRATCH_FOLDER_H
#define VELTRO_BENCH_SCRATCH_FOLDER_H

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

#endif
