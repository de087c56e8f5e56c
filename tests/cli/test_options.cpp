// The runner's command line as rows of a table: every spelling an option may take, and the
// error each wrong one gets.
#include "options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Case {
    QStringList args;
    std::function<bool(const Options&)> holds;  // with no error
    const char* error;                          // the whole message, or nullptr
};

TEST(ParseOptionsTest, EachSpellingSetsItsFieldOrSaysWhatIsWrong)
{
    const Case cases[] = {
        {{"-j4", "a.c"}, [](const Options& o) { return o.jobs == 4; }, nullptr},
        {{"--jobs=3", "a.c"}, [](const Options& o) { return o.jobs == 3; }, nullptr},
        {{"-j", "2", "a.c"}, [](const Options& o) { return o.jobs == 2; }, nullptr},
        {{"-oout.txt", "a.c"}, [](const Options& o) { return o.output == "out.txt"; }, nullptr},
        {{"--output=r.json", "--settings", "s.ini", "a.c"},
         [](const Options& o) { return o.output == "r.json" && o.settingsFile == "s.ini"; },
         nullptr},
        {{"-q", "-v", "--stats", "--ng-only", "--no-cache", "--report-unmatched", "a.c"},
         [](const Options& o) {
             return o.quiet && o.verbose && o.stats && o.ngOnly && o.noCache && o.reportUnmatched && !o.help;
         },
         nullptr},
        {{"--baseline", "b", "--write-baseline=w", "--cache", "c", "a.c"},
         [](const Options& o) { return o.baseline == "b" && o.writeBaseline == "w" && o.cacheDir == "c"; },
         nullptr},
        {{"--shard", "2/3", "--format=gcc", "--input-encoding", "SJIS", "--unmappable=error", "a.c"},
         [](const Options& o) {
             return o.shardIndex == 2 && o.shardCount == 3 && o.format == OutputFormat::Gcc &&
                    o.encoding == InputEncoding::Cp932 && o.strictUnmappable;
         },
         nullptr},
        {{"--items", "7,1,7", "--limits", ",30,", "--exclude", "x*", "--timeout=0.5", "a.c"},
         [](const Options& o) {
             return o.haveItems && o.items == QList<int>{7, 1} && !o.limitGiven[0] && o.limitGiven[1] &&
                    o.limits[1] == 30 && o.excludes == QStringList{"x*"} && o.timeoutSeconds == 0.5;
         },
         nullptr},
        {{"--", "-x.c", "-"},
         [](const Options& o) {
             return o.inputs == QStringList{"-x.c", "-"};
         },
         nullptr},
        {{"--changed-since", "HEAD"}, [](const Options& o) { return o.inputs == QStringList{"."}; }, nullptr},
        {{"--help"}, [](const Options& o) { return o.help; }, nullptr},
        {{"--quiet=1", "a.c"}, nullptr, "--quiet は値をとりません"},
        {{"-qv", "a.c"}, nullptr, "不明なオプションです: -qv"},
        {{"--frob=2", "a.c"}, nullptr, "不明なオプションです: --frob=2"},
        {{"a.c", "--baseline"}, nullptr, "--baseline に値がありません"},
        {{"--cache=", "a.c"}, nullptr, "--cache の値が正しくありません: "},
        {{"-j", "257", "a.c"}, nullptr, "-j の値が正しくありません: 257"},
        {{"--shard=3/2", "a.c"}, nullptr, "--shard の値が正しくありません: 3/2"},
        {{"--limits", "1,2", "a.c"}, nullptr, "--limits の値が正しくありません: 1,2"},
        {{"--format", "xml", "a.c"}, nullptr, "--format の値が正しくありません: xml"},
        {{"--ng-only", "--format", "json", "a.c"}, nullptr, "--ng-only は --format text でだけ使えます"},
        {{"-q"}, nullptr, "解析するファイルまたはフォルダを指定してください"},
    };
    for (const Case& c : cases) {
        Options options;
        QString error;
        const bool parsed = ParseOptions(c.args, &options, &error);
        const std::string args = c.args.join(' ').toStdString();
        if (c.error) {
            EXPECT_FALSE(parsed) << args;
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << args;
        } else {
            EXPECT_TRUE(parsed) << args << ": " << error.toStdString();
            EXPECT_TRUE(c.holds(options)) << args;
        }
    }
}

}  // namespace
