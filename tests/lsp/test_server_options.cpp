// The server's command line, parsed with the runner's option table: the spellings it takes and
// the argument each wrong one is told by.
#include "server_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Case {
    QStringList args;
    std::function<bool(const ServerOptions&)> holds;  // with no error
    const char* named;                                // the argument the error names, or nullptr
};

TEST(ServerOptionsTest, EachSpellingSetsItsFieldOrNamesWhatIsWrong)
{
    const Case cases[] = {
        {{},
         [](const ServerOptions& o) {
             return o.settingsFile.isEmpty() && o.server.workers.timeoutSeconds == 60 && o.server.delayMs == -1 &&
                    !o.help && !o.version;
         },
         nullptr},
        {{"--settings=s.ini", "--timeout", "0.5", "--delay", "10", "--stdio"},
         [](const ServerOptions& o) {
             return o.settingsFile == "s.ini" && o.server.workers.timeoutSeconds == 0.5 && o.server.delayMs == 10 &&
                    o.stdio;
         },
         nullptr},
        // An editor's configuration may hand over an empty value for "not set".
        {{"--settings", ""}, [](const ServerOptions& o) { return o.settingsFile.isEmpty(); }, nullptr},
        {{"-h"}, [](const ServerOptions& o) { return o.help; }, nullptr},
        {{"--timeout", "x"}, nullptr, "--timeout"},
        {{"--timeout=86401"}, nullptr, "--timeout"},  // the runner's bound: a day
        {{"--delay", "-1"}, nullptr, "--delay"},
        {{"--delay"}, nullptr, "--delay"},
        {{"source.c"}, nullptr, "source.c"},
        {{"--frob=1"}, nullptr, "--frob=1"},
        {{"--stdio=1"}, nullptr, "--stdio=1"},
    };
    for (const Case& c : cases) {
        ServerOptions options;
        QString error;
        const bool parsed = ParseServerOptions(c.args, &options, &error);
        const std::string args = c.args.join(' ').toStdString();
        if (c.named) {
            EXPECT_FALSE(parsed) << args;
            EXPECT_EQ(error, QStringLiteral("オプションが正しくありません: ") + QString::fromUtf8(c.named)) << args;
        } else {
            EXPECT_TRUE(parsed) << args << ": " << error.toStdString();
            EXPECT_TRUE(c.holds(options)) << args;
        }
    }
}

}  // namespace
