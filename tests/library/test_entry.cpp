// The entry: path handling, the item loop and every status with its result file.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../bench/bench_files.h"
#include "analysis_runner.h"

// File-open failures are injected by wrapping fopen at link time (see CMakeLists.txt). The
// Windows build has no such wrap (the C library's fopen is imported from a DLL), nor fork
// and file size limits: those two tests are Linux's.
#if !defined(_WIN32)
extern "C" FILE* __real_fopen(const char* name, const char* mode);
#endif

namespace {

#if !defined(_WIN32)
struct OpenFailure {
    std::string suffix;  // names ending with this
    std::string mode;
    int skip = 0;  // opens that still succeed before the failures start
} Failure;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class FailingOpen {
public:
    FailingOpen(const char* suffix, const char* mode, int skip = 0) { Failure = {suffix, mode, skip}; }
    ~FailingOpen() { Failure = {}; }
};
#endif

const std::string GetsOk = "  gets 関数は見つかりませんでした :[OK]\n";

}  // namespace

#if !defined(_WIN32)
extern "C" FILE* __wrap_fopen(const char* name, const char* mode)
{
    if (!Failure.suffix.empty() && EndsWith(name, Failure.suffix) && Failure.mode == mode) {
        if (Failure.skip == 0)
            return nullptr;
        --Failure.skip;
    }
    return __real_fopen(name, mode);
}
#endif

TEST(Entry, ItemLoop)
{
    // Unknown numbers write nothing; duplicates run twice; NgCount follows ItemNo.
    AnalysisRun run = RunAnalysis("gets(a);\n", {2, 164, 164, 0});
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{0, 1, 1, -99}));
    const std::string block = Block(ItemHeader(164) + "      1 行: gets 関数が見つかりました :[NG]\n");
    EXPECT_EQ(run.result, block + block);

    // Nothing listed: the passes still run, status 2, no block.
    AnalysisRun none = RunAnalysis("#define A 1\n", {0});
    EXPECT_EQ(none.status, 2u);
    EXPECT_EQ(none.result, "");
    EXPECT_EQ(none.normalized, "//#define A 1\r\n");
    EXPECT_EQ(none.tokens, "(//)$ (#)$ (define)$ (A)$ (1)$ \r\n");

    // Only numbers the library does not know: status 0 and an empty result.
    AnalysisRun unknown = RunAnalysis("x;\n", {2, 3});
    EXPECT_EQ(unknown.status, 0u);
    EXPECT_EQ(unknown.counts, (std::vector<int32_t>{0, -99}));
    EXPECT_EQ(unknown.result, "");
}

TEST(Entry, AtMostAThousandItemsAreRead)
{
    std::vector<uint32_t> items(VELTRO_MAX_ITEMS, 164);
    AnalysisRun run = RunAnalysis("x;\n", items);
    EXPECT_EQ(run.status, 0u);
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += Block(ItemHeader(164) + GetsOk);
    EXPECT_EQ(run.result, expected);
    EXPECT_EQ(run.request.NgCount[999], 0);
    EXPECT_EQ(run.request.NgCount[1000], -99);
}

TEST(Entry, PathTrailingBlanksAreCut)
{
    ScratchFolder folder;
    WriteFileBytes("a.c", "gets(x);\n");
    AnalysisRequest request;
    std::memset(&request, 0, sizeof request);
    std::memset(request.Path, ' ', sizeof request.Path);
    std::memcpy(request.Path, "./a.c", 5);
    request.PathLength = 10;
    request.ItemNo[0] = 164;
    VeltroProc(&request);
    EXPECT_EQ(request.Status, 0u);
    EXPECT_EQ(std::string(request.Path, 6), std::string("./a.c\0", 6));
    EXPECT_EQ(request.Path[11], ' ');  // only up to PathLength is cut
    EXPECT_EQ(ReadFileBytes("a.c_tmp"), "gets(x);\r\n");
    EXPECT_EQ(ReadFileBytes("a.c_token"), "(gets)$ (()$ (x)$ ())$ (;)$ \r\n");
    EXPECT_EQ(request.NgCount[0], 1);
}

TEST(Entry, SourceThatCannotBeOpened)
{
    struct Case {
        const char* label;
        std::string path;
        uint32_t pathLength;
        std::string message;
    } cases[] = {
        {"missing file", "./missing.c", 22, "FileCheckConvert: ./missing.c ファイルがオープンできない\n"},
        {"PathLength 0", "./a.c", 0, "FileCheckConvert:  ファイルがオープンできない\n"},
        {"255 bytes", std::string(255, 'p'), 510,
         "FileCheckConvert: " + std::string(255, 'p') + " ファイルがオープンできない\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        WriteFileBytes("a.c", "x;\n");
        AnalysisRequest request;
        std::memset(&request, 0, sizeof request);
        std::memset(request.Path, ' ', sizeof request.Path);
        std::memcpy(request.Path, c.path.data(), std::min(c.path.size(), sizeof request.Path));
        request.PathLength = c.pathLength;
        request.ItemNo[0] = 164;
        request.NgCount[0] = -5;
        VeltroProc(&request);
        EXPECT_EQ(request.Status, 4u);
        EXPECT_EQ(request.NgCount[0], -5);
        EXPECT_EQ(ReadFileBytes("AnalysisResult.txt"), WithCrLf(c.message));
    }
}

#if !defined(_WIN32)
TEST(Entry, FilesThatCannotBeOpenedGiveTheirStatus)
{
    struct Case {
        const char* label;
        const char* suffix;
        const char* mode;
        int skip;
        uint32_t status;
        std::string result;  // {dir} stands for the scratch folder
    } cases[] = {
        {"intermediate not created", "a.c_tmp", "w", 0, 4,
         "FileCheckConvert: {dir}/a.c_tmp ファイルがオープンできない\n"},
        {"intermediate not reopened", "a.c_tmp", "r", 0, 4,
         "FileCheckConvert2: {dir}/a.c_tmp ファイルがオープンできない\n"},
        {"source not recreated", "a.c", "w", 0, 4, "FileCheckConvert2: {dir}/a.c ファイルがオープンできない\n"},
        {"source not read by the tokenizer", "a.c", "r", 1, 1,
         "Token_Analysis: {dir}/a.c ファイルがオープンできない\n"},
        {"token file not created", "a.c_token", "w+", 0, 1,
         "Token_Analysis: {dir}/a.c_token ファイルがオープンできない\n"},
        {"result file not opened", "AnalysisResult.txt", "a", 0, 3, ""},
        {"second item cannot read", "a.c_token", "r", 1, 3,
         "\n" + ItemHeader(164) + GetsOk + std::string(107, '-') + "\n\n" + ItemHeader(13) +
             "{dir}/a.c_token ファイルの読み込みに失敗しました\n解析番号 [13]の解析に失敗しました。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FailingOpen failing(c.suffix, c.mode, c.skip);
        AnalysisRun run = RunAnalysis("x;\n", {164, 13, 15});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.counts, (std::vector<int32_t>{c.status == 3 ? 0 : -99, -99, -99}));
        // The scratch folder's name is not known here: take it from the record's path.
        std::string dir(run.request.Path);
        dir = dir.substr(0, dir.rfind('/'));
        std::string expected = c.result;
        for (size_t at; (at = expected.find("{dir}")) != std::string::npos;)
            expected.replace(at, 5, dir);
        EXPECT_EQ(run.result, WithCrLf(expected));
    }
}

TEST(Entry, WritesCutShortByAFileSizeLimitFailTheirStep)
{
    // 100 findings; the copy is 1.5 KB, the token file 3.5 KB, item 164's block 4 KB.
    const std::string source = Repeat("gets(buffer);\n", 100);
    struct Case {
        const char* label;
        rlim_t limit;
        int blocks;  // item 164 listed this many times
        uint32_t status;
    } cases[] = {
        {"normalised copy", 1000, 1, 4},          {"token file", 2000, 1, 1},
        {"result file at its close", 6000, 3, 3}, {"result file while items run", 20000, 10, 3},
        {"no limit", RLIM_INFINITY, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder folder;
        const std::string path = folder.path() + "/a.c";
        WriteFileBytes(path, source);
        AnalysisRequest request;
        const std::vector<uint32_t> items(static_cast<size_t>(c.blocks), 164);
        FillRequest(&request, path, items.data(), c.blocks);
        // The limit is set in a child so that it binds the analysis and nothing else.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            VeltroProc(&request);
            const bool allCounted = request.NgCount[c.blocks - 1] == 100;
            _exit(static_cast<int>(request.Status) * 2 + (allCounted ? 1 : 0));
        }
        int wait = 0;
        ASSERT_EQ(waitpid(child, &wait, 0), child);
        ASSERT_TRUE(WIFEXITED(wait));
        EXPECT_EQ(static_cast<uint32_t>(WEXITSTATUS(wait) / 2), c.status);
        if (c.status == 0) {
            EXPECT_EQ(WEXITSTATUS(wait) % 2, 1);
        }
    }
}
#endif
