// Runs one build of the library (loaded from the path given) over a set of inputs and keeps
// everything an analysis hands back, so that two builds can be compared byte for byte:
// for input number k, OUT/k.status (status and every NgCount), k.result, k.c (the normalised
// copy) and k.token. Inputs are the files named and, with --generate N, N generated sources
// (a third of them scrambled with quotes, backslashes, brackets and Shift_JIS bytes).
// OUT/names lists what input k was and OUT/items the item numbers in the order of the counts.
// Each input runs with all the items in the program's order;
// the three limits vary with k so that the items' thresholds are crossed both ways.
// --name gives the source copy's file name inside the scratch folder (bytes, as the program
// hands them over: CP932 for a Japanese name), by default a.c.
// Usage: veltro_diff --lib LIBRARY --out FOLDER [--name NAME] [--generate N] [file.c...]
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "generator.h"
#include "item_order.h"
#include "veltro.h"

namespace {

typedef void (*Entry)(AnalysisRequest*);

std::string SourceName = "a.c";

#if defined(_WIN32)
char* realpath(const char* path, char*)
{
    return _fullpath(nullptr, path, 0);
}

Entry LoadEntry(const std::string& library)
{
    const HMODULE module = LoadLibraryA(library.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "veltro_diff: cannot load %s (error %lu)\n", library.c_str(), GetLastError());
        return nullptr;
    }
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "VeltroProc")));
}
#else
Entry LoadEntry(const std::string& library)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    Entry entry = handle != nullptr ? reinterpret_cast<Entry>(dlsym(handle, "VeltroProc")) : nullptr;
    if (entry == nullptr)
        std::fprintf(stderr, "veltro_diff: %s\n", dlerror());
    return entry;
}
#endif

// Pieces that reach the tokenizer's and the items' rarer paths when dropped anywhere.
std::string Scrambled(const std::string& text, unsigned seed)
{
    static const char* const pieces[] = {"\"",
                                         "'",
                                         "\\",
                                         "\\\n",
                                         "{",
                                         "}",
                                         "(",
                                         ")",
                                         ";",
                                         "\n",
                                         "\r",
                                         "/*",
                                         "*/",
                                         "//",
                                         "#",
                                         "\x82\xa0",
                                         "\x94\x5c",
                                         "\xb1\xb2",
                                         "\x81",
                                         "\t",
                                         "if (a = b) ",
                                         "goto out;\n",
                                         "switch (x) { case 1: }",
                                         "else ",
                                         "while (1) ",
                                         "return;",
                                         "= =",
                                         "\x00"};
    std::mt19937 random(seed);
    std::string out = text;
    const int changes = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < changes && !out.empty(); ++i) {
        const size_t at = random() % out.size();
        const char* piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
        out.insert(at, piece, *piece == '\0' ? 1 : std::strlen(piece));
    }
    return out;
}

void Keep(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (ReadAll(from, &bytes))
        WriteAll(to, bytes);
    else
        std::remove(to.c_str());
}

void Analyse(Entry entry, const std::string& folder, const std::string& out, size_t k, const std::string& bytes)
{
    const std::string source = folder + "/" + SourceName;
    for (const char* suffix : {"_tmp", "_token"})
        std::remove((source + suffix).c_str());
    WriteAll(source, bytes);
    static AnalysisRequest request;
    FillRequest(&request, source);
    for (int i = 0; i < kItemCount; ++i)
        request.NgCount[i] = -7;  // counts the library leaves alone show as such
    request.FunctionLineLimit = 5 + static_cast<int32_t>(k % 7) * 15;
    request.CommentRateLimit = static_cast<int32_t>(k % 5) * 15;
    request.LineLengthLimit = 40 + static_cast<int32_t>(k % 4) * 30;
    entry(&request);

    const std::string base = out + "/" + std::to_string(k);
    std::string status = std::to_string(request.Status);
    for (int i = 0; i < kItemCount; ++i)
        status += " " + std::to_string(request.NgCount[i]);
    WriteAll(base + ".status", status + "\n");
    Keep(folder + "/AnalysisResult.txt", base + ".result");
    Keep(source, base + ".c");
    Keep(source + "_token", base + ".token");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string library;
    std::string out;
    int generated = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lib") == 0 && i + 1 < argc)
            library = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            SourceName = argv[++i];
        else if (std::strcmp(argv[i], "--generate") == 0 && i + 1 < argc)
            generated = std::atoi(argv[++i]);
        else
            files.push_back(argv[i]);
    }
    // The copy stays inside the scratch folder.
    const bool nameInside = !SourceName.empty() && SourceName[0] != '.' && SourceName.find('/') == std::string::npos;
    if (library.empty() || out.empty() || !nameInside) {
        std::fprintf(stderr,
                     "usage: veltro_diff --lib LIBRARY --out FOLDER [--name NAME] [--generate N] [file.c...]\n");
        return 2;
    }
    // Absolute names first: the analyses run with the scratch folder current.
    for (std::string* path : {&library, &out}) {
        char* real = realpath(path->c_str(), nullptr);
        if (real == nullptr) {
            std::perror(path->c_str());
            return 2;
        }
        *path = real;
        std::free(real);
    }
    for (std::string& file : files) {
        char* real = realpath(file.c_str(), nullptr);
        if (real != nullptr)
            file = real;
        std::free(real);
    }
    const Entry entry = LoadEntry(library);
    if (entry == nullptr)
        return 2;
    const std::string folder = EnterScratchFolder("veltro-diff");
    if (folder.empty())
        return 2;

    std::string names;
    std::string bytes;
    size_t k = 0;
    for (const std::string& file : files) {
        if (!ReadAll(file, &bytes)) {
            std::fprintf(stderr, "veltro_diff: cannot read %s\n", file.c_str());
            continue;
        }
        Analyse(entry, folder, out, k++, bytes);
        names += file + "\n";
    }
    for (int g = 0; g < generated; ++g) {
        const unsigned seed = 7919u * static_cast<unsigned>(g + 1);
        std::string text = Generator(seed).File(40 + (g * 37) % 400);
        if (g % 3 == 1)
            text = Scrambled(text, seed);
        Analyse(entry, folder, out, k++, text);
        names += "generated #" + std::to_string(g) + (g % 3 == 1 ? " (scrambled)" : "") + "\n";
    }
    WriteAll(out + "/names", names);
    std::string items;
    for (const uint32_t item : ItemOrder)
        items += std::to_string(item) + "\n";
    WriteAll(out + "/items", items);
    const std::string inside = folder + "/";
    for (const std::string& name : {SourceName, SourceName + "_tmp", SourceName + "_token",
                                    std::string("AnalysisResult.txt"), std::string("AnalysisLog.txt")})
        std::remove((inside + name).c_str());
    // Windows removes no folder that is some process's current one.
    if (chdir(out.c_str()) == 0)
        rmdir(folder.c_str());
    return 0;
}
