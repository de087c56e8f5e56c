// Which files a run checks and in which order.
#include "runner_harness.h"

namespace {

using RunnerInputsTest = RunnerTest;

// The files a run reported, in report order, from the --ng-only score and error lines.
QStringList Reported(const QByteArray& out)
{
    QStringList paths;
    for (const QByteArray& line : out.split('\n')) {
        const int mark = std::max(line.indexOf(": score: "), line.indexOf(": error: "));
        if (mark > 0)
            paths << QString::fromUtf8(line.left(mark));
    }
    return paths;
}

TEST_F(RunnerInputsTest, FoldersAreWalkedForCFilesAndExclusionsApply)
{
    for (const char* name : {"src/b.c", "src/A.C", "src/sub/c.c", "src/sub/gen/d.c", "src/test_x.c", "src/.hidden/e.c",
                             "src/notes.txt", "src/x.cc", "src/c", "other/f.c", "g.c"})
        Write(name, CleanSource());
    ASSERT_TRUE(QDir(Path("src/sub")).mkdir("dir.c"));  // a folder with a ".c" name is no file
    // A link back up must not loop; links to folders are not followed.
    ASSERT_TRUE(QFile::link(Path("src"), Path("src/sub/loop")));

    struct Case {
        QStringList args;
        QStringList expected;
    } cases[] = {
        {{"src"},
         {"src/.hidden/e.c", "src/A.C", "src/b.c", "src/sub/c.c", "src/sub/gen/d.c", "src/test_x.c"}},
        {{"g.c", "src/sub", "other"}, {"g.c", "src/sub/c.c", "src/sub/gen/d.c", "other/f.c"}},
        {{"./src/sub/", "src/sub/c.c", "g.c", "./g.c"}, {"src/sub/c.c", "src/sub/gen/d.c", "g.c"}},
        {{"--exclude", "gen", "--exclude", "test_*.c", "src"}, {"src/.hidden/e.c", "src/A.C", "src/b.c", "src/sub/c.c"}},
        {{"--exclude", "sub/gen/", "--exclude", "test_x.c", "src"}, {"src/.hidden/e.c", "src/A.C", "src/b.c", "src/sub/c.c"}},
        {{"--exclude", "sub/*", "src"}, {"src/.hidden/e.c", "src/A.C", "src/b.c", "src/test_x.c"}},
        {{"--exclude", ".*", "--exclude", "*.C", "src/sub", "src/A.C", "g.c"}, {"src/sub/c.c", "src/sub/gen/d.c", "g.c"}},
        {{"--exclude", "src", "src", "g.c"}, {"g.c"}},
        {{"src/notes.txt"}, {"src/notes.txt"}},  // a file named explicitly is checked whatever its name
    };
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"--ng-only", "-j", "2"} + c.args);
        EXPECT_EQ(c.expected, Reported(o.out)) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
    }
    ExpectNoTemporaryFolders();
}

TEST_F(RunnerInputsTest, ReportsKeepInputOrderWhateverOrderWorkersFinish)
{
    // Sizes spread widely so that workers finish out of order; findings on a line naming the file.
    QStringList expected;
    for (int i = 0; i < 16; ++i) {
        const QString name = QStringLiteral("f%1.c").arg(i, 2, 10, QLatin1Char('0'));
        QByteArray text = "/* x */\n";
        text += QByteArray::number(i) + ";\n";
        const int filler = (i % 4 == 0) ? 3000 : 2;
        for (int k = 0; k < filler; ++k)
            text += "int v" + QByteArray::number(k) + " = " + QByteArray::number(k) + "; /* c */\n";
        text += "void f(void) { char s[4]; gets(s); }\n/* end */\n";
        Write(name, text);
        expected << name;
    }
    const QStringList args{"--ng-only", "f08.c", "f00.c", "f12.c", "f04.c"};
    QStringList order{"f08.c", "f00.c", "f12.c", "f04.c"};
    for (const QString& jobs : {"1", "4"}) {
        const Outcome all = Run({"--ng-only", "-j", jobs, "."});
        EXPECT_EQ(expected, Reported(all.out)) << jobs.toStdString();
        EXPECT_EQ(1, all.exitCode);
        const Outcome given = Run(QStringList{"-j", jobs} + args);
        EXPECT_EQ(order, Reported(given.out));
    }
    // The full text names each file before its result when there are several.
    const Outcome text = Run({"-j", "2", "f08.c", "f00.c"});
    EXPECT_TRUE(text.out.startsWith("file: f08.c\n\n【 解析番号: ")) << text.out.left(80).toStdString();
    EXPECT_LT(text.out.indexOf("file: f08.c"), text.out.indexOf("file: f00.c"));
}

} // namespace
