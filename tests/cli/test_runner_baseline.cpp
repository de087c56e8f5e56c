// The baseline: a check that fails only on findings that are new since it was recorded.
#include "runner_harness.h"

namespace {

using RunnerBaselineTest = RunnerTest;

TEST_F(RunnerBaselineTest, RecordedFindingsStayQuietAcrossInsertedLinesAndBlanks)
{
    Write("src/bad.c", BadSource());
    Write("src/ok.c", CleanSource());
    ASSERT_TRUE(QDir().mkpath(Path("base")));
    const Outcome first = Run({"--write-baseline", "base/veltro-baseline.json", "--format", "gcc", "src"});
    EXPECT_EQ(1, first.exitCode) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("gets")) << "recording reports as usual";

    // Lines above every finding, other blanks inside the line and another comment rate: the
    // line findings match by their text, the whole-file one by path and item.
    QByteArray moved = BadSource();
    moved.replace("/* bad */\n", "/* bad */\n\n\n#include <stdio.h>\n");
    moved.replace("    char b[8]; gets(b);", "\tchar  b[8];   gets(b);  ");
    Write("src/bad.c", moved);
    // Run from another folder: paths are taken relative to the baseline's folder.
    const Outcome same = Run({"--baseline", Path("base/veltro-baseline.json"), "--format", "gcc", Path("src")});
    EXPECT_EQ(0, same.exitCode) << same.out.toStdString() << same.err.toStdString();
    EXPECT_EQ("", same.out.toStdString());

    // A second gets, on a line of the same text, brings findings more than were recorded: the
    // new line's two.
    moved.replace("    return 0;", "    char b[8]; gets(b);\n    return 0;");
    Write("src/bad.c", moved);
    const Outcome more = Run({"--baseline", "base/veltro-baseline.json", "--format", "gcc", "src"});
    EXPECT_EQ(1, more.exitCode);
    const QList<QByteArray> lines = more.out.trimmed().split('\n');
    ASSERT_EQ(2, lines.size()) << more.out.toStdString();
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.startsWith("src/bad.c:12:1:")) << line.toStdString();

    const QJsonObject root = RunJson({"--baseline", "base/veltro-baseline.json", "src/bad.c"}, 1);
    int baselined = 0;
    for (const QJsonValue& item : Get(root, "files/0/items").toArray())
        for (const QJsonValue& finding : item["findings"].toArray())
            baselined += finding["suppressed"] == QStringLiteral("baseline") ? 1 : 0;
    EXPECT_EQ(Get(root, "files/0/baselined").toInt(), baselined);
    EXPECT_EQ(0, Get(root, "files/0/suppressed").toInt());
    EXPECT_EQ(4, baselined);
}

// A file the tokenizer refuses, recorded with its reason: still reported, but the run passes
// while it fails the same way, wherever the refusal's line moves.
TEST_F(RunnerBaselineTest, AFileThatCannotBeAnalysedIsRecordedByItsReasonNotItsLine)
{
    const QByteArray unterminated = "/* lit */\nchar *s = \"ab\ncd\";\n/* end */\n";
    Write("src/ok.c", CleanSource());
    Write("src/lit.c", unterminated);
    const Outcome record = Run({"--write-baseline", "base.json", "src"});
    EXPECT_EQ(2, record.exitCode) << "recording reports as usual";
    const QJsonObject base = QJsonDocument::fromJson(Read("base.json")).object();
    EXPECT_EQ(QJsonArray{}, base["findings"].toArray());
    ASSERT_EQ(1, base["unanalysable"].toArray().size()) << Read("base.json").toStdString();
    const QJsonObject entry = base["unanalysable"][0].toObject();
    EXPECT_EQ("src/lit.c", entry["path"].toString().toStdString());
    EXPECT_EQ("tokenize-failed", entry["status"].toString().toStdString());
    EXPECT_EQ("unterminated-literal", entry["refusal"].toString().toStdString());
    EXPECT_FALSE(entry.contains("line"));

    struct Case {
        const char* name;
        QByteArray source;  // of src/lit.c
        int exit;
        const char* said;  // on standard error
        bool baselined;
    } cases[] = {
        {"the same refusal, lines further down", "\n\n" + unterminated, 0, "ベースラインに記録済み", true},
        {"another reason", "/* lit */\nint a; \x81\n", 2, "別の理由 (tokenize-failed/unterminated-literal)", false},
        {"analysed now: its findings are new", BadSource(), 1, "解析できました", false},
    };
    for (const Case& c : cases) {
        Write("src/lit.c", c.source);
        const Outcome o = Run({"--baseline", "base.json", "--format", "json", "src"});
        EXPECT_EQ(c.exit, o.exitCode) << c.name << "\n" << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.said)) << c.name << "\n" << o.err.toStdString();
        const QJsonObject root = QJsonDocument::fromJson(o.out).object();
        const QJsonValue lit = Get(root, "files/0");
        ASSERT_EQ("src/lit.c", lit["path"].toString().toStdString());
        EXPECT_EQ(c.baselined, lit["suppressed"] == QStringLiteral("baseline")) << c.name;
        EXPECT_EQ(c.baselined ? 1 : 0, Get(root, "summary/errorsBaselined").toInt()) << c.name;
        EXPECT_EQ(c.exit == 1, Get(root, "summary/reported").toInt() > 0) << c.name;

        // A merge of that report fails or passes as the run did.
        Write("shard.json", o.out);
        EXPECT_EQ(c.exit, Run({"merge", "--format", "gcc", "shard.json"}).exitCode) << c.name;
    }

    // gcc and SARIF readers see a warning, not an error, for a baselined failure.
    Write("src/lit.c", unterminated);
    const Outcome gcc = Run({"--baseline", "base.json", "--format", "gcc", "src"});
    EXPECT_EQ(0, gcc.exitCode);
    EXPECT_TRUE(gcc.out.startsWith("src/lit.c:1:1: warning: 字句解析に失敗しました。 2 行:")) << gcc.out.toStdString();
    const QJsonObject sarif = RunJson({"--baseline", "base.json", "--format", "sarif", "src"}, 0);
    EXPECT_TRUE(Get(sarif, "runs/0/invocations/0/executionSuccessful").toBool());
    EXPECT_EQ("warning",
              Get(sarif, "runs/0/invocations/0/toolExecutionNotifications/0/level").toString().toStdString());
    // It has no score: --fail-under does not count it below one.
    EXPECT_EQ(0, Run({"--baseline", "base.json", "--fail-under", "1", "src"}).exitCode);
    // Checkstyle gives the same warning; JUnit, which has none, skips the analysis case.
    const Outcome checkstyle = Run({"--baseline", "base.json", "--format", "checkstyle", "src"});
    EXPECT_EQ(0, checkstyle.exitCode);
    EXPECT_TRUE(checkstyle.out.contains("severity=\"warning\" message=\"字句解析に失敗しました。"))
        << checkstyle.out.toStdString();
    EXPECT_FALSE(checkstyle.out.contains("severity=\"error\"")) << checkstyle.out.toStdString();
    const Outcome junit = Run({"--baseline", "base.json", "--format", "junit", "src"});
    EXPECT_EQ(0, junit.exitCode);
    EXPECT_TRUE(junit.out.contains("errors=\"0\" skipped=\"1\">\n    <testcase classname=\"src/lit.c\" name=\"解析\">\n"
                                   "      <skipped message=\"字句解析に失敗しました。"))
        << junit.out.toStdString();
    EXPECT_FALSE(junit.out.contains("<error ")) << junit.out.toStdString();

    // Recorded again through the baseline, it is recorded as found, without the baseline's mark.
    EXPECT_EQ(0, Run({"--baseline", "base.json", "--write-baseline", "again.json", "src"}).exitCode);
    const QJsonValue again = QJsonDocument::fromJson(Read("again.json")).object()["unanalysable"][0];
    EXPECT_EQ("字句解析に失敗しました。 2 行: 文字列または文字定数が行末で閉じられていない",
              again["message"].toString().toStdString());

    // Only a failure of the source itself can be recorded: a missing file, listed by hand, still fails.
    Write("hand.json", "{\"veltroBaseline\": 1, \"findings\": [],"
                       " \"unanalysable\": [{\"path\": \"gone.c\", \"status\": \"not-found\"}]}");
    EXPECT_EQ(2, Run({"--baseline", "hand.json", "gone.c"}).exitCode);

    // A baseline with no such file keeps the format it always had.
    Write("src/lit.c", CleanSource());
    ASSERT_EQ(0, Run({"--write-baseline", "clean.json", "src"}).exitCode);
    EXPECT_FALSE(Read("clean.json").contains("unanalysable"));
}

TEST_F(RunnerBaselineTest, AMissingOrForeignBaselineIsAUsageError)
{
    Write("bad.c", BadSource());
    Write("other.json", "{\"files\": []}");
    for (const char* file : {"missing.json", "other.json"}) {
        const Outcome o = Run({"--baseline", file, "bad.c"});
        EXPECT_EQ(2, o.exitCode) << file;
        EXPECT_TRUE(o.err.contains(file)) << o.err.toStdString();
    }
}

}  // namespace

namespace {

// A tree that looks like real code: long functions (item 1), functions calling themselves
// twice (item 42, two findings on one line), forbidden calls, switches, few comments. `seed`
// picks each file's mix.
QByteArray GeneratedSource(int seed)
{
    QByteArray c = "/* module " + QByteArray::number(seed) + " */\n#include <stdio.h>\n#include <string.h>\n\n";
    unsigned state = 2166136261u ^ static_cast<unsigned>(seed);
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int f = 0; f < 3 + static_cast<int>(next(3)); ++f) {
        const QByteArray name = "step" + QByteArray::number(seed) + "_" + QByteArray::number(f);
        c += "int " + name + "(int n, char *out)\n{\n    char b[8];\n    int x = 0;\n";
        const int length = next(2) ? 110 + static_cast<int>(next(40)) : 10;
        for (int i = 0; i < length; ++i) {
            switch (next(6)) {
            case 0: c += "    x = x * 3 + n;\n"; break;
            case 1: c += "    strcpy(out, \"a\");\n"; break;
            case 2: c += "    if (x = n) {\n        x = x * 2;\n    }\n"; break;
            case 3: c += "    switch (n) {\n    case 1:\n        x = 1;\n        break;\n    }\n"; break;
            default: c += "    out[x % 8] = b[x % 8];\n"; break;
            }
        }
        if (next(2))
            c += "    if (n > 0) {\n        x = " + name + "(n - 1, out) + " + name + "(n - 2, out);\n    }\n";
        c += "    return x;\n}\n\n";
    }
    return c + "/* end */\n";
}

// Two comment lines at the top, and two lines in the middle of the file, inside a function.
QByteArray MovedSource(const QByteArray& source)
{
    QList<QByteArray> lines = source.split('\n');
    qsizetype middle = lines.size() / 2;
    while (middle < lines.size() && !lines[middle].endsWith(';'))
        ++middle;
    lines.insert(middle, "    /* reviewed */");
    lines.insert(middle, "");
    return "/* moved */\n/* twice */\n" + lines.join('\n');
}

}  // namespace

// Lines inserted above every finding and inside the long and self-calling functions leave the
// baseline holding (item 1 quotes the function's length, item 42 the line of its call); one
// new gets is the one new finding.
TEST_F(RunnerBaselineTest, AGeneratedTreeKeepsItsBaselineWhenLinesMove)
{
    const int files = 24;
    for (int i = 0; i < files; ++i)
        Write(QStringLiteral("tree/m%1/f%2.c").arg(i % 5).arg(i), GeneratedSource(i));
    const Outcome recorded = Run({"--no-cache", "--write-baseline", "b.json", "--format", "gcc", "tree"});
    ASSERT_EQ(1, recorded.exitCode) << recorded.err.toStdString();
    for (const char* item : {"[veltro-1]", "[veltro-42]", "[veltro-36]", "[veltro-62]"})
        EXPECT_TRUE(recorded.out.contains(item)) << item << " is in the tree";

    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("tree/m%1/f%2.c").arg(i % 5).arg(i);
        Write(name, MovedSource(Read(name)));
    }
    const QJsonObject moved = RunJson({"--no-cache", "--baseline", "b.json", "tree"}, 0);
    EXPECT_EQ(Get(moved, "summary/findings"), Get(moved, "summary/baselined"));
    EXPECT_EQ(0, Get(moved, "summary/reported").toInt());

    QByteArray one = Read("tree/m0/f0.c");
    const qsizetype at = one.indexOf("    char b[8];\n");
    ASSERT_GE(at, 0);
    one.insert(at + qsizetype(sizeof "    char b[8];\n") - 1, "    gets(b);\n");
    Write("tree/m0/f0.c", one);
    const Outcome added = Run({"--no-cache", "--baseline", "b.json", "--format", "gcc", "tree"});
    EXPECT_EQ(1, added.exitCode);
    const QList<QByteArray> lines = added.out.trimmed().split('\n');
    ASSERT_EQ(1, lines.size()) << added.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("tree/m0/f0.c:")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("[veltro-164]")) << lines[0].toStdString();
}

// A baseline written before the identity took the moving numbers out still matches; one of a
// format this version does not know says which.
TEST_F(RunnerBaselineTest, OlderBaselinesMatchAndUnknownVersionsAreNamed)
{
    Write("r.c", "/* r */\nint r(int n)\n{\n    /* c */\n    return n ? r(n - 1) : 0;\n}\n/* end */\n");
    const QByteArray old = R"json({"veltroBaseline": 1, "findings": [
        {"path": "r.c", "item": 42, "line": 2, "text": "int r(int n)",
         "message": "r 関数の再起呼び出しが   577 行で見つかりました"}]})json";
    Write("old.json", old);
    const Outcome same = Run({"--no-cache", "--items", "42", "--baseline", "old.json", "--format", "gcc", "r.c"});
    EXPECT_EQ(0, same.exitCode) << same.out.toStdString() << same.err.toStdString();

    Write("new.json", QByteArray(old).replace("\"veltroBaseline\": 1", "\"veltroBaseline\": 7"));
    const Outcome newer = Run({"--no-cache", "--baseline", "new.json", "r.c"});
    EXPECT_EQ(2, newer.exitCode);
    EXPECT_TRUE(newer.err.contains("形式 7")) << newer.err.toStdString();
}
