// The runner's command line as rows of a table: every spelling an option may take, and the
// error each wrong one gets.
#include "options.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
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
        // Lists stand in for named paths; -p names the database's folder.
        {{"-pbuild"}, [](const Options& o) { return o.compileCommands == "build/compile_commands.json"; }, nullptr},
        {{"-p", "b", "--files-from", "-", "-0"},
         [](const Options& o) {
             return o.compileCommands == "b/compile_commands.json" && o.filesFrom == "-" && o.nullSeparated &&
                    o.inputs.isEmpty();
         },
         nullptr},
        {{"--compile-commands=cc.json", "--changed-since", "HEAD"},
         [](const Options& o) { return o.compileCommands == "cc.json" && o.inputs.isEmpty(); },
         nullptr},
        {{"--fail-under", "0", "a.c"}, [](const Options& o) { return o.failUnder == 0; }, nullptr},
        {{"--fail-under=100", "a.c"}, [](const Options& o) { return o.failUnder == 100; }, nullptr},
        {{"a.c"}, [](const Options& o) { return o.failUnder < 0 && !o.shardAuto; }, nullptr},
        {{"--fail-under", "101", "a.c"}, nullptr, "--fail-under の値が正しくありません: 101"},
        {{"--fail-under", "-1", "a.c"}, nullptr, "--fail-under の値が正しくありません: -1"},
        {{"--fail-under", "7.5", "a.c"}, nullptr, "--fail-under の値が正しくありません: 7.5"},
        {{"-0", "a.c"}, nullptr, "-0 は --files-from と一緒に指定してください"},
        {{"-p", "", "a.c"}, nullptr, "-p の値が正しくありません: "},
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

// merge takes only what means something to it: the shards carry the run's configuration.
TEST(ParseOptionsTest, MergeTakesOnlyItsOwnOptions)
{
    const Case cases[] = {
        {{"--format", "sarif", "-o", "m.sarif", "--fail-under=60", "--settings", "s.ini", "a.json", "b.json"},
         [](const Options& o) {
             return o.format == OutputFormat::Sarif && o.output == "m.sarif" && o.failUnder == 60 &&
                    o.settingsFile == "s.ini" && o.inputs == QStringList{"a.json", "b.json"};
         },
         nullptr},
        {{"--output=-", "--", "--jobs"}, [](const Options& o) { return o.inputs == QStringList{"--jobs"}; }, nullptr},
        {{"--help"}, [](const Options& o) { return o.help; }, nullptr},
        {{"--jobs", "4", "--baseline", "/nonexistent", "a.json"}, nullptr, "merge では使えないオプションです: --jobs"},
        {{"-j4", "a.json"}, nullptr, "merge では使えないオプションです: -j"},
        {{"--baseline=/nonexistent", "a.json"}, nullptr, "merge では使えないオプションです: --baseline"},
        {{"--input-encoding", "utf-8", "a.json"}, nullptr, "merge では使えないオプションです: --input-encoding"},
        {{"-q", "a.json"}, nullptr, "merge では使えないオプションです: -q"},
        {{"--shard", "1/2", "a.json"}, nullptr, "merge では使えないオプションです: --shard"},
        {{"--frob", "a.json"}, nullptr, "不明なオプションです: --frob"},
        {{"--format", "gcc"}, nullptr, "まとめる JSON の報告を指定してください"},
    };
    for (const Case& c : cases) {
        Options options;
        QString error;
        const bool parsed = ParseMergeOptions(c.args, &options, &error);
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

// The manual pages and --help name every option of the table and every format, and each
// .TP of the pages stands on its own line (one glued to a text ended that option's entry).
TEST(ParseOptionsTest, ManPagesAndHelpNameEveryOptionAndFormat)
{
    const QString help = QString::fromUtf8(UsageText());
    for (const char* page : {"packaging/man/veltro-check.1", "packaging/man/ja/veltro-check.1"}) {
        QFile file(QStringLiteral(VELTRO_SOURCE_DIR "/") + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QString text =
            QString::fromUtf8(file.readAll()).replace("\\-", "-").remove(QRegularExpression("\\\\f[BIRP]"));
        for (const QString& line : text.split('\n'))
            EXPECT_TRUE(!line.contains(".TP") || line == ".TP") << page << ": " << line.toStdString();
        QStringList names = OptionNames();
        names << "merge";
        for (const QString& format : QString::fromUtf8(FormatNames(FormatOrder::Rows)).split('|'))
            names << format;
        for (const char* encoding : {"auto", "cp932", "utf-8", "euc-jp", "iso-2022-jp"})
            names << QString::fromLatin1(encoding);
        for (const QString& name : names) {
            const QRegularExpression word("(^|[^-\\w])" + QRegularExpression::escape(name) + "($|[^-\\w])");
            EXPECT_TRUE(text.contains(word)) << page << " lacks " << name.toStdString();
            EXPECT_TRUE(help.contains(word)) << "--help lacks " << name.toStdString();
        }
    }
}

// The share a GitLab job takes, from the variables GitLab sets, or why there is none.
TEST(ParseOptionsTest, ShardAutoTakesGitLabsVariablesOrSaysWhy)
{
    struct Env {
        const char* index;  // nullptr: not set
        const char* total;
        int k, n;          // 0: refused
        const char* said;  // part of the note, or of the error
    };
    const Env cases[] = {
        {"2", "4", 2, 4, "CI_NODE_INDEX=2、CI_NODE_TOTAL=4 から分担 2/4"},
        {"4", "4", 4, 4, "分担 4/4"},
        {nullptr, "1", 1, 1, "分けずにすべてを解析します"},  // a job without parallel:
        {nullptr, nullptr, 0, 0, "環境変数 CI_NODE_INDEX と CI_NODE_TOTAL がありません"},
        {"", "", 0, 0, "環境変数 CI_NODE_INDEX と CI_NODE_TOTAL がありません"},
        {"1", nullptr, 0, 0, "環境変数 CI_NODE_TOTAL がありません"},
        {nullptr, "3", 0, 0, "環境変数 CI_NODE_INDEX がありません (CI_NODE_TOTAL=3)"},
        {"0", "3", 0, 0, "CI_NODE_INDEX=0 は 1 から CI_NODE_TOTAL (3) までの整数ではありません"},
        {"4", "3", 0, 0, "CI_NODE_INDEX=4 は"},
        {"+1", "3", 0, 0, "CI_NODE_INDEX=+1 は"},
        {"1", "0", 0, 0, "CI_NODE_TOTAL=0 は 1 以上の整数ではありません"},
        {"1", "x", 0, 0, "CI_NODE_TOTAL=x は"},
        {"1", "99999999999", 0, 0, "CI_NODE_TOTAL=99999999999 は"},
    };
    for (const Env& c : cases) {
        QProcessEnvironment env;
        if (c.index)
            env.insert("CI_NODE_INDEX", c.index);
        if (c.total)
            env.insert("CI_NODE_TOTAL", c.total);
        int k = 0, n = 0;
        QString note, error;
        const bool taken = ShardFromCi(env, &k, &n, &note, &error);
        const std::string where = std::string(c.index ? c.index : "(unset)") + "/" + (c.total ? c.total : "(unset)");
        EXPECT_EQ(c.k != 0, taken) << where << ": " << error.toStdString();
        EXPECT_EQ(c.k, taken ? k : 0) << where;
        EXPECT_EQ(c.n, taken ? n : 0) << where;
        const QString& said = taken ? note : error;
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << where << ": " << said.toStdString();
        if (!taken) {
            EXPECT_TRUE(error.startsWith("--shard auto: ")) << error.toStdString();
        }
    }
}

}  // namespace
