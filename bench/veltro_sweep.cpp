// Analyses each named file the way the program does: copied into a private temporary
// folder, every item in the program's order. Prints one line per file:
//   <status> <milliseconds> <path>
// With --each, every item also runs alone and its time is printed ("item <n> <ms>"), to
// find the item that makes a file slow. With --out FOLDER, the result file, the rewritten
// copy and the token file of file number k are kept there as k.result, k.c and k.token (to
// compare two builds byte for byte).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_files.h"
#include "item_order.h"
#include "veltro.h"

namespace {

// Runs one analysis of bytes with the given items; returns the status and the seconds taken.
uint32_t Analyse(const std::string& folder, const std::string& bytes, const uint32_t* items, int count, double* seconds)
{
    const std::string source = folder + "/a.c";
    WriteAll(source, bytes);
    static AnalysisRequest request;
    FillRequest(&request, source, items, count);
    const auto start = std::chrono::steady_clock::now();
    VeltroProc(&request);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return request.Status;
}

void RemoveFolder(const std::string& folder)
{
    for (const char* name : {"a.c", "a.c_tmp", "a.c_token", "AnalysisResult.txt", "AnalysisLog.txt"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    bool each = false;
    std::string out;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--each") == 0)
            each = true;
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: veltro_sweep [--each] file.c...\n");
        return 2;
    }

    if (!out.empty()) {
        char* real = realpath(out.c_str(), nullptr);
        if (real == nullptr) {
            std::perror("veltro_sweep: --out");
            return 2;
        }
        out = real;
        std::free(real);
    }
    // Absolute file names first: the analysis runs with the scratch folder current.
    std::vector<std::string> paths;
    for (const char* file : files) {
        char* real = realpath(file, nullptr);
        paths.push_back(real != nullptr ? real : file);
        std::free(real);
    }
    const std::string folder = EnterScratchFolder("veltro-sweep");
    if (folder.empty())
        return 2;

    int failures = 0;
    std::string bytes;
    for (size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        if (!ReadAll(path, &bytes)) {
            std::printf("unreadable 0 %s\n", path.c_str());
            ++failures;
            continue;
        }
        double seconds = 0;
        const uint32_t status = Analyse(folder, bytes, ItemOrder.data(), kItemCount, &seconds);
        std::printf("%u %.1f %s\n", status, seconds * 1000, path.c_str());
        std::fflush(stdout);
        if (!out.empty()) {
            const std::string base = out + "/" + std::to_string(k);
            const char* kept[][2] = {{"AnalysisResult.txt", ".result"}, {"a.c", ".c"}, {"a.c_token", ".token"}};
            for (const auto& pair : kept) {
                std::string bytes2;
                if (ReadAll(folder + "/" + pair[0], &bytes2))
                    WriteAll(base + pair[1], bytes2);
            }
        }
        if (each) {
            for (uint32_t item : ItemOrder) {
                Analyse(folder, bytes, &item, 1, &seconds);
                std::printf("  item %u %.1f\n", item, seconds * 1000);
                std::fflush(stdout);
            }
        }
    }
    RemoveFolder(folder);
    return failures == 0 ? 0 : 1;
}
