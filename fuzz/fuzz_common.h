// Shared by the fuzz targets: one private temporary folder per process, made current, and
// a request that names the source copy inside it.
#ifndef VELTRO_FUZZ_COMMON_H
#define VELTRO_FUZZ_COMMON_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "veltro.h"

namespace fuzz {

enum { SCRATCH_SIZE = 200 };

inline char* ScratchPath()
{
    static char folder[SCRATCH_SIZE] = "";
    return folder;
}

// Removes what one analysis leaves in the scratch folder, and the folder.
inline void RemoveScratchFolder()
{
    const char* names[] = {"a.c", "a.c_tmp", "a.c_token", "AnalysisResult.txt", "AnalysisLog.txt"};
    char path[400];
    for (const char* name : names) {
        std::snprintf(path, sizeof path, "%s/%s", ScratchPath(), name);
        std::remove(path);
    }
    rmdir(ScratchPath());
}

// The fuzzer's own paths must be absolute: the target changes the current folder.
inline const char* ScratchFolder()
{
    char* folder = ScratchPath();
    if (folder[0] == '\0') {
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(folder, SCRATCH_SIZE, "%s/veltro-fuzz-XXXXXX", tmp != nullptr ? tmp : "/tmp");
        if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
            std::perror("veltro fuzz: scratch folder");
            std::abort();
        }
        std::atexit(RemoveScratchFolder);
    }
    return folder;
}

// Writes the source copy and fills path, limits and an empty item list.
inline void PrepareRequest(AnalysisRequest* request, const uint8_t* data, size_t size)
{
    char path[300];
    std::snprintf(path, sizeof path, "%s/a.c", ScratchFolder());
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);

    std::memset(request, 0, sizeof *request);
    std::memset(request->Path, ' ', sizeof request->Path);
    const size_t length = std::strlen(path);
    std::memcpy(request->Path, path, length);
    request->PathLength = static_cast<uint32_t>(length * 2);
    request->FunctionLineLimit = 100;
    request->CommentRateLimit = 30;
    request->LineLengthLimit = 100;
}

}  // namespace fuzz

#endif
