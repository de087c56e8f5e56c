// Typing: an edit waits for a pause, and each newer edit starts the pause again.
#include "pause.h"
#include "server.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

FramedMessage Message(const json& value)
{
    return {true, value.dump()};
}

json Change(int version)
{
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", "file:///a.c"}, {"version", version}}},
              {"contentChanges", {{{"text", "int x;\n"}}}}}}};
}

TEST(Debounce, AnEditWaitsForAPauseThatEachNewerEditRestarts)
{
    ServerSettings settings;
    settings.delayMs = 600000;
    std::vector<json> sent;
    Server server(settings, [&](const std::string& body) { sent.push_back(json::parse(body)); });
    server.Receive(Message({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}), 0);
    // Opened, but not yet given the chance to start: the edits below come first.
    server.Receive(Message({{"jsonrpc", "2.0"},
                            {"method", "textDocument/didOpen"},
                            {"params", {{"textDocument", {{"uri", "file:///a.c"}, {"version", 1}, {"text", ""}}}}}}),
                   0);
    server.Receive(Message(Change(2)), 1);
    EXPECT_EQ(599000, server.StartDue(2));
    server.Receive(Message(Change(3)), 500);
    EXPECT_EQ(500000, server.StartDue(600));
    EXPECT_TRUE(server.JobFds().empty());
    ASSERT_EQ(1u, sent.size());  // the answer to initialize, and no diagnostics
}

// The pause adapts to the user's pace and the document's analyses: at most half an analysis,
// at most the usual gap between keystrokes with a margin, and the user's own when given.
TEST(Debounce, ThePauseFollowsTheTypingAndTheAnalyses)
{
    const struct {
        const char* what;
        std::vector<double> edits;     // seconds
        std::vector<double> analyses;  // seconds each took
        int fixedMs;
        double pause;
    } cases[] = {
        {"nothing known yet", {5}, {}, -1, 0.1},
        {"a quick analysis is not worth waiting for", {5}, {0.02}, -1, 0.01},
        {"half of a slow analysis", {5}, {0.2}, -1, 0.1},
        {"never more than the longest pause", {5}, {3}, -1, 0.3},
        {"a fast typist is seen to stop sooner", {1, 1.08, 1.16, 1.24}, {0.4}, -1, 0.1},
        {"gaps of a second or more are no typing", {1, 2.5, 4}, {0.4}, -1, 0.2},
        {"the running figure moves towards the newest analysis", {5}, {0.2, 0.1}, -1, 0.085},
        {"the user's own pause", {1, 1.08}, {0.02}, 600, 0.6},
    };
    for (const auto& c : cases) {
        TypingPause pause;
        for (double at : c.edits)
            pause.Edited(at);
        for (double took : c.analyses)
            pause.Analysed(took);
        EXPECT_NEAR(c.pause, pause.Seconds(c.fixedMs), 1e-9) << c.what;
    }
}

}  // namespace
