// Analyses started at once on several threads of one process, each in a working folder of
// its own, must give exactly what the same analyses give one after another: nothing of one
// analysis may leak into another. CI also runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../bench/bench_files.h"
#include "../../bench/generator.h"
#include "analysis_runner.h"
#include "items.h"

namespace {

struct Outcome {
    uint32_t status = 0;
    std::vector<int32_t> counts;
    std::string result;
    std::string tokens;
    bool operator==(const Outcome& other) const
    {
        return status == other.status && counts == other.counts && result == other.result && tokens == other.tokens;
    }
};

// One whole analysis of source in folder, through the internal entry with explicit paths.
Outcome Analyse(const std::string& folder, const std::string& source)
{
    const std::string path = folder + "/a.c";
    WriteFileBytes(path, source);
    AnalysisRequest request;
    FillRequest(&request, path);
    request.FunctionLineLimit = 30;
    request.CommentRateLimit = 20;
    request.LineLengthLimit = 80;
    Analysis analysis;
    EXPECT_TRUE(InitAnalysis(&analysis, &Items, folder.c_str()));
    RunAnalysis(&analysis, &request);
    Outcome outcome;
    outcome.status = request.Status;
    outcome.counts.assign(request.NgCount, request.NgCount + kItemCount);
    outcome.result = ReadFileBytes(folder + "/AnalysisResult.txt");
    outcome.tokens = ReadFileBytes(path + "_token");
    return outcome;
}

}  // namespace

TEST(Threads, AnalysesAtOnceGiveTheSequentialResults)
{
    // A mix that reaches every item, the token index and the failure statuses.
    std::vector<std::string> sources = {
        ReadFileBytes(std::string(VELTRO_FIXTURES) + "/golden/golden.c"),
        "x = \"open\n",                 // status 1
        std::string(3000, 'a') + "\n",  // a line longer than the tokenizer's buffer
    };
    for (unsigned seed = 1; seed <= 5; ++seed)
        sources.push_back(Generator(seed).File(600 + 400 * static_cast<int>(seed)));

    ScratchFolder scratch;
    std::vector<Outcome> expected;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string folder = scratch.path() + "/s" + std::to_string(i);
        std::filesystem::create_directory(folder);
        expected.push_back(Analyse(folder, sources[i]));
    }
    ASSERT_EQ(expected[0].status, 0u);
    ASSERT_EQ(expected[1].status, 1u);

    // Every thread runs every source, each starting at a different one, twice over.
    enum { THREADS = 4, ROUNDS = 2 };
    std::vector<std::vector<Outcome>> seen(THREADS, std::vector<Outcome>(sources.size()));
    std::vector<std::thread> threads;
    threads.reserve(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            const std::string folder = scratch.path() + "/t" + std::to_string(t);
            std::filesystem::create_directory(folder);
            for (int round = 0; round < ROUNDS; ++round)
                for (size_t k = 0; k < sources.size(); ++k) {
                    const size_t i = (k + static_cast<size_t>(t)) % sources.size();
                    seen[t][i] = Analyse(folder, sources[i]);
                }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t)
        for (size_t i = 0; i < sources.size(); ++i)
            EXPECT_TRUE(seen[t][i] == expected[i]) << "thread " << t << ", source " << i;
}
