// A stand-in analysis library for the runner's fault tests: a marker in the source makes the
// call crash, hang, dawdle or scribble over the request; any other file goes to the real library.
#include "veltro.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool SourceHolds(const AnalysisRequest* request, const char* marker)
{
    char path[VELTRO_PATH_SIZE + 1];
    std::memcpy(path, request->Path, VELTRO_PATH_SIZE);
    path[VELTRO_PATH_SIZE] = '\0';
    for (int i = VELTRO_PATH_SIZE - 1; i > 0 && path[i] == ' '; --i)
        path[i] = '\0';
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    static char text[1 << 16];
    const size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[size] = '\0';
    return std::strstr(text, marker) != nullptr;
}

}  // namespace

extern "C" VELTRO_EXPORT void VeltroProc(AnalysisRequest* request)
{
    if (SourceHolds(request, "VELTRO_TEST_CRASH")) {
        // Dies by the signal even where a sanitizer has put its own handler in.
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    if (SourceHolds(request, "VELTRO_TEST_HANG"))
        for (;;)
            pause();
    if (SourceHolds(request, "VELTRO_TEST_SCRIBBLE")) {
        // The request is the library's during the call; what it leaves there is no next call's.
        std::memset(request->ItemNo, 0, sizeof request->ItemNo);
        request->Status = VELTRO_STATUS_ITEM_FAILED;
        return;
    }
    if (SourceHolds(request, "VELTRO_TEST_SLOW"))
        usleep(1500 * 1000);
    static VeltroProcFn real =
        reinterpret_cast<VeltroProcFn>(dlsym(dlopen(VELTRO_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL), "VeltroProc"));
    real(request);
}
