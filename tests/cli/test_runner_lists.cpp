// Which files a run checks when a build or a CI system names them: a compile database, a list of
// names, GitLab's share of a parallel job; and --fail-under, which gates on the score.
#include "runner_harness.h"

#include <QTemporaryDir>

namespace {

class RunnerListsTest : public RunnerTest {
public:
    // A run with standard input and the environment given (CI variables set or taken away).
    Outcome RunWith(const QStringList& args, const QByteArray& input = QByteArray(),
                    const QMap<QString, QString>& vars = {})
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("CI_NODE_INDEX");
        env.remove("CI_NODE_TOTAL");
        env.insert("TMPDIR", tmp.path());
        env.insert("XDG_CACHE_HOME", cache.path());
        for (auto var = vars.begin(); var != vars.end(); ++var)
            env.insert(var.key(), var.value());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELTRO_CHECK), args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // The paths of a JSON report's files, in its order.
    static QStringList Paths(const QByteArray& json)
    {
        QStringList paths;
        for (const QJsonValue& file : QJsonDocument::fromJson(json).object()["files"].toArray())
            paths << file.toObject()["path"].toString();
        return paths;
    }
};

TEST_F(RunnerListsTest, CompileDatabaseChecksItsCFilesWhereverTheyAre)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile away(outside.filePath("z.c"));
    ASSERT_TRUE(away.open(QIODevice::WriteOnly));
    away.write(BadSource());
    away.close();
    Write("src/a.c", BadSource());
    Write("src/b.c", CleanSource());
    Write("-o.c", CleanSource());  // a name, never the option -o
    const QByteArray build = QFile::encodeName(Path("build"));
    const QByteArray database =
        "[{\"directory\":\"" + build + "\",\"file\":\"../src/a.c\",\"arguments\":[\"cc\",\"-c\"]}," +
        "{\"directory\":\"" + build + "\",\"file\":\"" + QFile::encodeName(Path("src/b.c")) + "\"},{\"directory\":\"" +
        build + "/..\",\"file\":\"src/a.c\"}," + "{\"directory\":\"" + build + "\",\"file\":\"../src/a.h\"}," +
        "{\"directory\":\"" + build + "/..\",\"file\":\"-o.c\"}," + "{\"directory\":\"" +
        QFile::encodeName(outside.path()) + "\",\"file\":\"z.c\"}]";
    Write("build/compile_commands.json", database);
    const QStringList expected{"src/a.c", "src/b.c", "-o.c", outside.filePath("z.c")};
    const QList<QStringList> spellings{{"-p", "build"},
                                       {"-pbuild"},
                                       {"--compile-commands", "build/compile_commands.json"},
                                       {"--compile-commands=" + Path("build/compile_commands.json")}};
    for (const QStringList& spelling : spellings) {
        const Outcome o = RunWith(QStringList{"--format", "json", "--no-cache"} + spelling);
        EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
        EXPECT_EQ(expected, Paths(o.out)) << spelling.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path(".c"))) << "a listed name became an option";
    // Named files and exclusions take part as in any run; each file still once.
    const Outcome also = RunWith({"--format", "json", "--no-cache", "--exclude", "b.c", "-p", "build", "src/a.c"});
    EXPECT_EQ((QStringList{"src/a.c", "-o.c", outside.filePath("z.c")}), Paths(also.out)) << also.err.toStdString();

    // What cannot be read as a database fails the run with the reason, and no output replaces it.
    struct Refusal {
        QStringList args;
        const char* said;
    };
    Write("bad/compile_commands.json", "[{\"file\": 1}]");
    const Refusal refusals[] = {
        {{"-p", "missing"}, "missing/compile_commands.json: コンパイルデータベースを読めません: "},
        {{"-p", "bad"}, "bad/compile_commands.json: コンパイルデータベースとして読めません: 項目 1 の file が"},
        {{"-p", "build", "-o", "build/compile_commands.json"}, "build/compile_commands.json"},
    };
    for (const Refusal& r : refusals) {
        const Outcome o = RunWith(r.args);
        EXPECT_EQ(2, o.exitCode) << r.args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(r.said)) << o.err.toStdString();
    }
    EXPECT_EQ(database, Read("build/compile_commands.json"));
}

// A compiler opens an entry's file from its folder through every link, so "../src/b.c" in a
// folder that is a link lies beside the link's target: that file is checked, under its own name,
// and the file the name seems to say is still checked for itself.
TEST_F(RunnerListsTest, CompileDatabaseEntriesAreTheFilesTheCompilerOpens)
{
    Write("real/src/b.c", BadSource());
    Write("other/src/b.c", CleanSource());
    Write("other/build/.keep", "");
    ASSERT_TRUE(QFile::link("../other/build", Path("real/blink")));
    const struct {
        const char* name;
        QByteArray entries;
        QStringList paths;
    } cases[] = {
        {"folder through a link",
         R"({"directory": "real/blink", "file": "../src/b.c"}, {"directory": "real", "file": "src/b.c"})",
         {"other/src/b.c", "real/src/b.c"}},
        {"name through a link",
         R"({"directory": "real", "file": "blink/../src/b.c"}, {"directory": ".", "file": "real/src/b.c"})",
         {"other/src/b.c", "real/src/b.c"}},
        {"absolute folder",
         "{\"directory\": \"" + QFile::encodeName(Path("real/blink")) + "\", \"file\": \"../src/b.c\"}",
         {"other/src/b.c"}},
        {"no link",
         R"({"directory": "real/src", "file": "../src/./b.c"}, {"directory": "real", "file": "src/b.c"})",
         {"real/src/b.c"}},
    };
    for (const auto& c : cases) {
        Write("compile_commands.json", "[" + c.entries + "]");
        const Outcome o = RunWith({"--format", "json", "--no-cache", "-p", "."});
        EXPECT_EQ(c.paths, Paths(o.out)) << c.name << o.err.toStdString();
        // The file named real/src/b.c is that file, with its own finding.
        for (const QJsonValue& file : QJsonDocument::fromJson(o.out).object()["files"].toArray())
            EXPECT_EQ(file["path"] == QStringLiteral("real/src/b.c"), file["findings"].toInt() > 0)
                << c.name << " " << file["path"].toString().toStdString();
    }
}

TEST_F(RunnerListsTest, FilesFromReadsNamesFromAFileOrStandardInput)
{
    Write("src/a.c", BadSource());
    Write("src/sub/b.c", CleanSource());
    Write("-o.c", CleanSource());
    Write("line\nbreak.c", CleanSource());
    Write("list.txt", "src/a.c\r\n\n-o.c\nsrc\n");
    struct Case {
        QStringList args;
        QByteArray input;
        QStringList paths;
    };
    const Case cases[] = {
        // Folders are walked; a file named twice is checked once.
        {{"--files-from", "list.txt"}, {}, {"src/a.c", "-o.c", "src/sub/b.c"}},
        {{"--files-from", "-"}, "-o.c\nsrc/sub/b.c", {"-o.c", "src/sub/b.c"}},
        {{"--files-from=-", "-0"}, QByteArray("line\nbreak.c\0-o.c\0", 19), {"line\\nbreak.c", "-o.c"}},
        // Named paths come first.
        {{"src/sub/b.c", "--files-from", "-"}, "src/a.c\n", {"src/sub/b.c", "src/a.c"}},
    };
    for (const Case& c : cases) {
        const Outcome o = RunWith(QStringList{"--format", "json", "--no-cache"} + c.args, c.input);
        EXPECT_LE(o.exitCode, 1) << o.err.toStdString();
        QStringList paths = Paths(o.out);
        paths.replaceInStrings("\n", "\\n");
        EXPECT_EQ(c.paths, paths) << c.args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path(".c")));

    struct Refusal {
        QStringList args;
        QByteArray input;
        const char* said;
    };
    const Refusal refusals[] = {
        {{"--files-from", "none.txt"}, {}, "--files-from: none.txt を読めません: "},
        {{"--files-from", "src"}, {}, "--files-from: src を読めません: 通常のファイルではありません"},
        {{"--files-from", "-"}, QByteArray("a.c\nb\0.c\n", 9), "--files-from: 標準入力: 2 行目の名前に NUL 文字"},
        {{"--files-from", "-"}, "", "解析する .c ファイルが見つかりません。"},
        {{"--files-from", "list.txt", "--output", "list.txt"}, {}, "list.txt"},
        {{"-0", "src"}, {}, "-0 は --files-from と一緒に指定してください"},
    };
    for (const Refusal& r : refusals) {
        const Outcome o = RunWith(r.args, r.input);
        EXPECT_EQ(2, o.exitCode) << r.args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(r.said)) << r.args.join(' ').toStdString() << ": " << o.err.toStdString();
    }
    EXPECT_EQ("src/a.c\r\n\n-o.c\nsrc\n", Read("list.txt"));
}

TEST_F(RunnerListsTest, ShardAutoTakesTheShareGitLabNamesAndSaysWhich)
{
    for (int i = 0; i < 8; ++i)
        Write(QStringLiteral("src/f%1.c").arg(i), BadSource());
    QStringList all;
    for (int k = 1; k <= 3; ++k) {
        const Outcome given =
            RunWith({"--format", "json", "--no-cache", "--shard", QStringLiteral("%1/3").arg(k), "src"});
        const Outcome automatic = RunWith({"--format", "json", "--no-cache", "--shard", "auto", "src"}, {},
                                          {{"CI_NODE_INDEX", QString::number(k)}, {"CI_NODE_TOTAL", "3"}});
        EXPECT_EQ(given.exitCode, automatic.exitCode) << automatic.err.toStdString();
        EXPECT_EQ(Paths(given.out), Paths(automatic.out));
        EXPECT_TRUE(
            automatic.err.contains(QStringLiteral("CI_NODE_INDEX=%1、CI_NODE_TOTAL=3 から分担 %1/3").arg(k).toUtf8()))
            << automatic.err.toStdString();
        all += Paths(automatic.out);
    }
    EXPECT_EQ(8, all.size());
    // A job without parallel: checks everything.
    const Outcome whole = RunWith({"--format", "json", "--shard", "auto", "src"}, {}, {{"CI_NODE_TOTAL", "1"}});
    EXPECT_EQ(8, Paths(whole.out).size()) << whole.err.toStdString();
    const Outcome none = RunWith({"--shard", "auto", "src"});
    EXPECT_EQ(2, none.exitCode);
    EXPECT_TRUE(none.err.contains("--shard auto: 環境変数 CI_NODE_INDEX と CI_NODE_TOTAL がありません"))
        << none.err.toStdString();
    const Outcome wrong = RunWith({"--shard", "auto", "src"}, {}, {{"CI_NODE_INDEX", "5"}, {"CI_NODE_TOTAL", "4"}});
    EXPECT_EQ(2, wrong.exitCode);
    EXPECT_TRUE(wrong.err.contains("CI_NODE_INDEX=5 は 1 から CI_NODE_TOTAL (4) までの整数ではありません"))
        << wrong.err.toStdString();
}

TEST_F(RunnerListsTest, FailUnderGatesOnTheScoreInARunAndAMerge)
{
    Write("bad.c", BadSource());
    Write("ok.c", CleanSource());
    const QJsonObject report = RunJson({"--no-cache", "bad.c", "ok.c"}, 1);
    const int bad = Get(report, "files/0/score").toInt();
    const int ok = Get(report, "files/1/score").toInt();
    ASSERT_LT(bad, ok);
    const QString atBad = QString::number(bad), aboveBad = QString::number(bad + 1);
    ASSERT_EQ(0, Run({"--no-cache", "--write-baseline", "baseline.json", "ok.c"}).exitCode);
    struct Case {
        QStringList args;
        int exit;
        bool namesBad;  // standard error names bad.c with its score
    };
    const Case cases[] = {
        {{"bad.c", "ok.c"}, 1, false},                         // findings fail without it
        {{"--fail-under", "0", "bad.c", "ok.c"}, 0, false},    // with it the score decides
        {{"--fail-under", atBad, "bad.c", "ok.c"}, 0, false},  // "below" is strict
        {{"--fail-under", aboveBad, "bad.c", "ok.c"}, 1, true},
        {{"--fail-under", aboveBad, "ok.c"}, 0, false},
        {{"--fail-under", aboveBad, "bad.c", "missing.c"}, 2, true},  // an error outweighs it
        // A baseline given with it still fails on new findings.
        {{"--fail-under", "0", "--baseline", "baseline.json", "bad.c"}, 1, false},
        {{"--fail-under", aboveBad, "--format", "gcc", "bad.c"}, 1, true},
    };
    for (const Case& c : cases) {
        const Outcome o = RunWith(QStringList{"--no-cache"} + c.args);
        EXPECT_EQ(c.exit, o.exitCode) << c.args.join(' ').toStdString() << ": " << o.err.toStdString();
        const QByteArray said =
            QStringLiteral("bad.c: 点数 %1 が --fail-under %2 に届きません。").arg(bad).arg(bad + 1).toUtf8();
        EXPECT_EQ(c.namesBad, o.err.contains(said)) << c.args.join(' ').toStdString() << ": " << o.err.toStdString();
    }
    // A merge gates the same way on the shards' scores.
    ASSERT_EQ(1, Run({"--no-cache", "--format", "json", "-o", "all.json", "bad.c", "ok.c"}).exitCode);
    EXPECT_EQ(1, Run({"merge", "all.json"}).exitCode);
    EXPECT_EQ(0, Run({"merge", "--fail-under", atBad, "all.json"}).exitCode);
    const Outcome merged = Run({"merge", "--fail-under", aboveBad, "all.json"});
    EXPECT_EQ(1, merged.exitCode);
    EXPECT_TRUE(merged.err.contains("bad.c: 点数")) << merged.err.toStdString();
}

}  // namespace
