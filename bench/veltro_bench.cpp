// Throughput benchmark of the full analysis (every item) on generated C files of 10,000 and
// 100,000 lines (fixed seed), beside the floor the design allows: the source read three
// times and the token file once per item, byte by byte. Also counts heap allocations
// during an analysis (a malloc hook; those made inside fopen are counted apart) and the
// peak memory above the start of the measurement.
// Usage: veltro_bench [--runs N] [--flawfinder] [--keep FOLDER]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "generator.h"
#include "item_order.h"
#include "items.h"
#include "veltro.h"

// ---- Heap accounting: glibc's allocator is reached through its __libc_ names.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
FILE* __real_fopen(const char* name, const char* mode);
}

namespace {
bool Counting = false;
bool InsideFopen = false;
long OwnAllocations = 0;    // made by the analysis itself
long FopenAllocations = 0;  // made by the C library while opening a stream

void Count()
{
    if (!Counting)
        return;
    if (InsideFopen)
        ++FopenAllocations;
    else
        ++OwnAllocations;
}
}  // namespace

extern "C" {
void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size)
{
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size)
{
    Count();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    Count();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}
void free(void* p)
{
    __libc_free(p);
}
// The library's objects are linked with --wrap=fopen, so their opens come here.
FILE* __wrap_fopen(const char* name, const char* mode)
{
    InsideFopen = true;
    FILE* file = __real_fopen(name, mode);
    InsideFopen = false;
    return file;
}
}

namespace {

// ---- Measurement helpers.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time (user + system) of work: on a shared machine it varies far less than the
// wall clock, and it is what the floors and flawfinder are measured in too.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double Seconds(const std::function<void()>& work)
{
    const double start = CpuSeconds();
    work();
    return CpuSeconds() - start;
}

double ChildSeconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusKb(const char* key)
{
    FILE* in = std::fopen("/proc/self/status", "r");
    if (in == nullptr)
        return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, in) != nullptr)
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            value = std::atol(line + std::strlen(key));
    std::fclose(in);
    return value;
}

// Resets the kernel's peak-RSS mark to the current RSS (Linux 4.0 and later).
void ResetPeak()
{
    FILE* out = std::fopen("/proc/self/clear_refs", "w");
    if (out != nullptr) {
        std::fputs("5", out);
        std::fclose(out);
    }
}

AnalysisRequest Request;

void Analyse(const std::string& source)
{
    FillRequest(&Request, source);
    VeltroProc(&Request);
}

// Reads a file to its end with the library's stream layer; returns a checksum so the
// reads cannot be optimised away.
long ReadWithTextio(const std::string& name)
{
    TextFile file;
    if (TextOpen(&file, name.c_str(), "r") != 0)
        return 0;
    long sum = 0;
    int c;
    while ((c = TextGetc(&file)) != EOF)
        sum += c;
    TextClose(&file);
    return sum;
}

long ReadWithGetc(const std::string& name)
{
    FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr)
        return 0;
    long sum = 0;
    int c;
    while ((c = getc_unlocked(file)) != EOF)
        sum += c;
    std::fclose(file);
    return sum;
}

struct Row {
    int lines;
    double megabytes;
    double analysis;
    double floorTextio;
    double floorGetc;
    long ownAllocations;
    long fopenAllocations;
    long peakKb;
    double flawfinder;
    uint32_t status;
};

Row Measure(int lines, int runs, bool flawfinder, const std::string& folder, const std::string& keep)
{
    Row row{};
    row.lines = lines;
    const std::string text = Generator(20240613u + static_cast<unsigned>(lines)).File(lines);
    row.megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    const std::string source = folder + "/bench.c";
    const std::string token = source + "_token";
    if (!keep.empty())
        WriteAll(keep + "/bench_" + std::to_string(lines) + ".c", text);

    // One unmeasured run: warms the caches and leaves the token file for the floors.
    WriteAll(source, text);
    Analyse(source);
    row.status = Request.Status;

    // Each round times the analysis and then both floors, so that the machine's speed, which
    // drifts over seconds on a shared host, weighs on all three alike. The floors read the
    // source three times (two normalisation passes and the tokenizer) and the token file once
    // per item.
    std::vector<double> times;
    std::vector<double> floors;
    std::vector<double> raw;
    long sink = 0;
    for (int r = 0; r < runs; ++r) {
        WriteAll(source, text);  // the analysis rewrites its copy
        if (r == 0) {
            ResetPeak();
            const long start = StatusKb("VmRSS:");
            OwnAllocations = FopenAllocations = 0;
            Counting = true;
            const double seconds = Seconds([&] { Analyse(source); });
            Counting = false;
            times.push_back(seconds);
            row.peakKb = StatusKb("VmHWM:") - start;
            row.ownAllocations = OwnAllocations;
            row.fopenAllocations = FopenAllocations;
        } else {
            times.push_back(Seconds([&] { Analyse(source); }));
        }
        WriteAll(source, text);
        floors.push_back(Seconds([&] {
            for (int i = 0; i < 3; ++i)
                sink += ReadWithTextio(source);
            for (int i = 0; i < kItemCount; ++i)
                sink += ReadWithTextio(token);
        }));
        raw.push_back(Seconds([&] {
            for (int i = 0; i < 3; ++i)
                sink += ReadWithGetc(source);
            for (int i = 0; i < kItemCount; ++i)
                sink += ReadWithGetc(token);
        }));
    }
    row.analysis = Median(times);
    if (sink == 42)
        std::puts("");
    row.floorTextio = Median(floors);
    row.floorGetc = Median(raw);

    if (flawfinder) {
        const std::string command = "flawfinder --quiet --dataonly " + source + " > /dev/null 2>&1";
        std::vector<double> ff;
        for (int r = 0; r < 3; ++r) {
            const double start = ChildSeconds();
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "flawfinder failed\n");
            ff.push_back(ChildSeconds() - start);
        }
        row.flawfinder = Median(ff);
    }
    return row;
}

// ---- Deep nesting: each shape nested DEPTH deep beside a flat file of the same constructs
// one after another, so that a walk that goes over nested constructs again and again shows.
enum { DEPTH = 10000 };

struct Shape {
    const char* name;
    const char* open;   // one level's head, up to and including its "{"
    const char* close;  // what closes one level
};
const Shape Shapes[] = {
    {"if", "if (a > 1) {", "}"},
    {"while", "while (a > 1) {", "}"},
    {"switch", "switch (a) { case 1:", "break; default: break; }"},
};

std::string Function(const std::string& body)
{
    return "int f(int a)\r\n{\r\n" + body + "    return a;\r\n}\r\n";
}

std::string Nested(const Shape& shape)
{
    std::string body;
    for (int i = 0; i < DEPTH; ++i)
        body += std::string(shape.open) + "\r\n";
    body += "a++;\r\n";
    for (int i = 0; i < DEPTH; ++i)
        body += std::string(shape.close) + "\r\n";
    return Function(body);
}

std::string Flat(const Shape& shape)
{
    std::string body;
    for (int i = 0; i < DEPTH; ++i)
        body += std::string(shape.open) + "\r\n" + shape.close + "\r\n";
    return Function(body + "a++;\r\n");
}

// An if with DEPTH - 1 else-if branches, beside as many separate ifs.
std::string ElseIfChain(bool chained)
{
    std::string body;
    for (int i = 0; i < DEPTH; ++i)
        body += std::string(i > 0 && chained ? "else if" : "if") + " (a == " + std::to_string(i) + ") {\r\n}\r\n";
    return Function(body);
}

double AnalysisSeconds(const std::string& folder, const std::string& text, int runs)
{
    const std::string source = folder + "/bench.c";
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        WriteAll(source, text);
        times.push_back(Seconds([&] { Analyse(source); }));
    }
    return Median(times);
}

void PrintNestingRows(const std::string& folder, int runs)
{
    std::printf("\n| Nested %d deep | Source KB | Analysis | Flat twin | Ratio |\n|---|---|---|---|---|\n", DEPTH);
    auto row = [&](const char* name, const std::string& nested, const std::string& flat) {
        const double deep = AnalysisSeconds(folder, nested, runs);
        const double level = AnalysisSeconds(folder, flat, runs);
        std::printf("| %s | %.0f | %.3f s | %.3f s | %.2f |\n", name, nested.size() / 1024.0, deep, level,
                    deep / level);
    };
    for (const Shape& shape : Shapes)
        row(shape.name, Nested(shape), Flat(shape));
    row("else if chain", ElseIfChain(true), ElseIfChain(false));
}

}  // namespace

int main(int argc, char** argv)
{
    const long startKb = StatusKb("VmRSS:");
    int runs = 5;
    bool flawfinder = false;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--flawfinder") == 0)
            flawfinder = true;
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
    }

    const std::string folder = EnterScratchFolder("veltro-bench");
    if (folder.empty())
        return 2;

    std::vector<Row> rows;
    for (int lines : {10000, 100000})
        rows.push_back(Measure(lines, runs, flawfinder, folder, keep));

    std::printf("Times are CPU seconds (user + system), the median of %d runs.\n\n", runs);
    std::printf(
        "| Lines | Source MB | Analysis (median of %d) | MB/s | Floor, stream layer | Ratio | Floor, getc_unlocked | Ratio | "
        "Heap allocations (ours / inside fopen) | Peak memory above start |%s\n",
        runs, flawfinder ? " flawfinder | Speed-up |" : "");
    std::printf("|---|---|---|---|---|---|---|---|---|---|%s\n", flawfinder ? "---|---|" : "");
    for (const Row& r : rows) {
        std::printf("| %d | %.2f | %.3f s | %.1f | %.3f s | %.2f | %.3f s | %.2f | %ld / %ld | %.1f MB |", r.lines,
                    r.megabytes, r.analysis, r.megabytes / r.analysis, r.floorTextio, r.analysis / r.floorTextio,
                    r.floorGetc, r.analysis / r.floorGetc, r.ownAllocations, r.fopenAllocations, r.peakKb / 1024.0);
        if (flawfinder)
            std::printf(" %.3f s | %.1f× |", r.flawfinder, r.flawfinder / r.analysis);
        std::printf("\n");
        if (r.status != 0)
            std::fprintf(stderr, "warning: the analysis of %d lines ended with status %u\n", r.lines, r.status);
    }

    PrintNestingRows(folder, runs);

    std::printf("\nWhole process: %.1f MB resident at start, %.1f MB at the end (the generated sources included).\n",
                startKb / 1024.0, StatusKb("VmRSS:") / 1024.0);

    for (const char* file : {"bench.c", "bench.c_tmp", "bench.c_token", "AnalysisResult.txt", "AnalysisLog.txt"})
        std::remove((folder + "/" + file).c_str());
    rmdir(folder.c_str());
    return 0;
}
