// Stands in for the analysis library: the status is the number the source copy starts with.
// Built a second time without the entry, as a library that loads but cannot be called.
#include "veltro.h"

#include <cstdio>
#include <cstring>

#ifdef VELTRO_NO_ENTRY
#define VeltroProc NotTheEntry
#endif
void VeltroProc(AnalysisRequest* request)
{
    char path[sizeof request->Path + 1];
    std::memcpy(path, request->Path, sizeof request->Path);
    path[sizeof request->Path] = '\0';
    for (int end = static_cast<int>(sizeof request->Path) - 1; end >= 0 && path[end] == ' '; --end)
        path[end] = '\0';
    unsigned status = 999;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%u", &status) != 1)
            status = 999;
        std::fclose(file);
    }
    request->Status = status;
}
