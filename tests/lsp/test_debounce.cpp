// Typing: an edit waits for a pause, and each newer edit starts the pause again.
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

}  // namespace
