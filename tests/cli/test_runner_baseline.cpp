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
