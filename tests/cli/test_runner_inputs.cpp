// Which files a run checks and in which order.
#include "runner_harness.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
        // ".C" is C++ by convention: walked past, checked when named.
        {{"src"}, {"src/b.c", "src/sub/c.c", "src/sub/gen/d.c", "src/test_x.c"}},
        {{"src", "src/A.C"}, {"src/b.c", "src/sub/c.c", "src/sub/gen/d.c", "src/test_x.c", "src/A.C"}},
        // A hidden folder is walked past unless asked for; named, it is walked.
        {{"--hidden", "src"}, {"src/.hidden/e.c", "src/b.c", "src/sub/c.c", "src/sub/gen/d.c", "src/test_x.c"}},
        {{"src/.hidden", "src/.hidden/e.c"}, {"src/.hidden/e.c"}},
        {{"g.c", "src/sub", "other"}, {"g.c", "src/sub/c.c", "src/sub/gen/d.c", "other/f.c"}},
        {{"./src/sub/", "src/sub/c.c", "g.c", "./g.c"}, {"src/sub/c.c", "src/sub/gen/d.c", "g.c"}},
        {{"--exclude", "gen", "--exclude", "test_*.c", "src"}, {"src/b.c", "src/sub/c.c"}},
        {{"--exclude", "sub/gen/", "--exclude", "test_x.c", "src"}, {"src/b.c", "src/sub/c.c"}},
        {{"--exclude", "sub/*", "src"}, {"src/b.c", "src/test_x.c"}},
        {{"--exclude", ".*", "--exclude", "*.C", "src/sub", "src/A.C", "g.c"},
         {"src/sub/c.c", "src/sub/gen/d.c", "g.c"}},
        {{"--exclude", "src", "src", "g.c"}, {"g.c"}},
        {{"src/notes.txt"}, {"src/notes.txt"}},  // a file named explicitly is checked whatever its name
    };
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"--ng-only", "-j", "2"} + c.args);
        EXPECT_EQ(c.expected, Reported(o.out)) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
    }
    ExpectNoTemporaryFolders();
}

// In a git work tree the walk passes over what git ignores, as git decides (a tracked file is
// never ignored); --no-ignore takes it back, and a named file or folder is always taken.
TEST_F(RunnerInputsTest, AWalkInAGitWorkTreePassesOverWhatGitIgnores)
{
    for (const char* name :
         {"src/b.c", "build/gen.c", "src/out.gen.c", "src/kept.gen.c", "src/sub/x.c", "src/sub/tmp/y.c", ".pc/p/b.c"})
        Write(name, CleanSource());
    Write(".gitignore", "build/\n*.gen.c\n/src/sub/tmp\n");
    Write("src/sub/.gitignore", "x.c\n");
    const auto git = [this](const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start("git", QStringList{"-c", "user.name=t", "-c", "user.email=t@t"} + args);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(git({"init", "-q"}));
    ASSERT_TRUE(git({"add", "-f", "src/kept.gen.c"}));
    struct Case {
        QStringList args;
        QStringList expected;
    } cases[] = {
        {{"."}, {"src/b.c", "src/kept.gen.c"}},
        {{"src"}, {"src/b.c", "src/kept.gen.c"}},
        {{"src/sub"}, {}},
        {{"--no-ignore", "."},
         {"build/gen.c", "src/b.c", "src/kept.gen.c", "src/out.gen.c", "src/sub/tmp/y.c", "src/sub/x.c"}},
        {{"--no-ignore", "--hidden", "src/sub", ".pc"}, {"src/sub/tmp/y.c", "src/sub/x.c", ".pc/p/b.c"}},
        {{"build/gen.c", "src/sub/x.c", "src"}, {"build/gen.c", "src/sub/x.c", "src/b.c", "src/kept.gen.c"}},
        {{"build"}, {"build/gen.c"}},  // a folder named is walked, though git ignores it
    };
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"--ng-only"} + c.args);
        EXPECT_EQ(c.expected, Reported(o.out)) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
    }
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
    for (const char* jobs : {"1", "4"}) {
        const Outcome all = Run({"--ng-only", "-j", jobs, "."});
        EXPECT_EQ(expected, Reported(all.out)) << jobs;
        EXPECT_EQ(1, all.exitCode);
        const Outcome given = Run(QStringList{"-j", jobs} + args);
        EXPECT_EQ(order, Reported(given.out));
    }
    // The full text names each file before its result when there are several.
    const Outcome text = Run({"-j", "2", "f08.c", "f00.c"});
    EXPECT_TRUE(text.out.startsWith("file: f08.c\n\n【 解析番号: ")) << text.out.left(80).toStdString();
    EXPECT_LT(text.out.indexOf("file: f08.c"), text.out.indexOf("file: f00.c"));
}

// A chain of folders whose path is longer than the system takes, removed by its parts.
class DeepFolder {
public:
    explicit DeepFolder(const QString& top)
    {
        QDir().mkpath(top);
        fds_.push_back(open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY));
        const QByteArray part(200, 'd');
        for (int level = 0; level < 25 && fds_.back() >= 0; ++level) {
            mkdirat(fds_.back(), part.constData(), 0700);
            fds_.push_back(openat(fds_.back(), part.constData(), O_RDONLY | O_DIRECTORY));
        }
        const int file = openat(fds_.back(), "x.c", O_WRONLY | O_CREAT, 0600);
        if (file >= 0)
            close(file);
    }
    ~DeepFolder()
    {
        const QByteArray part(200, 'd');
        unlinkat(fds_.back(), "x.c", 0);
        for (size_t i = fds_.size() - 1; i > 0; --i) {
            close(fds_[i]);
            unlinkat(fds_[i - 1], part.constData(), AT_REMOVEDIR);
        }
        close(fds_[0]);
    }

private:
    std::vector<int> fds_;
};

TEST_F(RunnerInputsTest, WalksTakeEveryRealFileAndTouchNothingOutsideTheTree)
{
    const QByteArray sjisName = "\x83\x65\x83\x58\x83\x67.c";  // テスト.c in Shift_JIS
    const QByteArray sjisFolder = "\x8A\xBF\x8E\x9A";          // 漢字
    Write("src/a.c", CleanSource());
    Write("outside/secret.c", "SECRET\n");
    Write("g.c", BadSource());
    Write("settings.ini", "[CONFIG]\n");
    const QByteArray root = QFile::encodeName(folder.path());
    auto writeBytes = [&](const QByteArray& relative, const QByteArray& bytes) {
        const int fd = open((root + '/' + relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << relative.constData();
        ASSERT_EQ(bytes.size(), write(fd, bytes.constData(), bytes.size()));
        close(fd);
    };
    // Qt cannot remove names that are not UTF-8: they go by their bytes.
    struct Remover {
        std::vector<QByteArray> paths;
        ~Remover()
        {
            for (auto it = paths.rbegin(); it != paths.rend(); ++it)
                remove(it->constData());
        }
    } remover{{root + "/src/" + sjisName, root + "/src/" + sjisFolder, root + "/src/" + sjisFolder + "/b.c"}};
    writeBytes("src/" + sjisName, BadSource());
    ASSERT_EQ(0, mkdir((root + "/src/" + sjisFolder).constData(), 0700));
    writeBytes("src/" + sjisFolder + "/b.c", CleanSource());
    ASSERT_EQ(0, symlink("../outside/secret.c", (root + "/src/secret.c").constData()));
    ASSERT_EQ(0, symlink("/proc/self/environ", (root + "/src/environ.c").constData()));
    ASSERT_EQ(0, symlink("a.c", (root + "/src/inner.c").constData()));  // inside: followed, checked once
    ASSERT_EQ(0, mkfifo((root + "/src/pipe.c").constData(), 0600));     // special: passed over
    ASSERT_EQ(0, mkfifo((root + "/fifo.c").constData(), 0600));
    const DeepFolder deep(Path("deep"));
    const QByteArray secretBefore = Read("outside/secret.c");
    const QByteArray inputBefore = Read("g.c");

    const QString sjisShown = "src/テスト.c";
    struct Case {
        QStringList args;
        int exitCode;
        QStringList reported;
        QString err;  // a part of standard error
    } cases[] = {
        {{"src"},
         1,
         {"src/a.c", sjisShown, "src/漢字/b.c"},
         "src/secret.c: 指定したフォルダの外を指すリンクなのでたどりません。"},
        {{"src"}, 1, {"src/a.c", sjisShown, "src/漢字/b.c"}, "src/environ.c: 指定したフォルダの外"},
        {{"fifo.c", "g.c"}, 2, {"fifo.c", "g.c"}, "fifo.c: 通常のファイルではないため読み込みません"},
        {{"/dev/zero"}, 2, {"/dev/zero"}, "/dev/zero: 通常のファイルではない"},
        {{"missing.c"}, 2, {"missing.c"}, "missing.c: ファイルが存在しません。"},
        {{"deep", "g.c"}, 2, {"g.c"}, "フォルダの中を読めません: "},
        {{"-o", "g.c", "g.c"}, 2, {}, "--output が入力または設定ファイルと同じファイルです: g.c"},
        {{"-o", "./src/../g.c", "g.c"}, 2, {}, "--output が入力または設定ファイルと同じファイルです"},
        {{"-o", "src/a.c", "src"}, 2, {}, "--output が入力と同じファイルです: src/a.c"},
        {{"-o", "settings.ini", "--settings", "settings.ini", "g.c"},
         2,
         {},
         "--output が入力または設定ファイルと同じファイルです"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"--ng-only", "--timeout", "30"} + c.args);
        const std::string what = c.args.join(' ').toStdString() + "\n" + o.err.toStdString();
        EXPECT_EQ(c.exitCode, o.exitCode) << what;
        EXPECT_EQ(c.reported, Reported(o.out)) << what;
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << what;
        EXPECT_FALSE(o.out.contains("SECRET") || o.out.contains("PATH=")) << what;
    }
    // Permissions hold back everyone but root.
    if (geteuid() != 0) {
        ASSERT_TRUE(QDir(folder.path()).mkdir("locked"));
        chmod((root + "/locked").constData(), 0);
        const Outcome o = Run({"--ng-only", "locked"});
        chmod((root + "/locked").constData(), 0700);
        EXPECT_EQ(2, o.exitCode);
        EXPECT_TRUE(o.err.contains("locked: フォルダの中を読めません: ")) << o.err.toStdString();
    }
    // Reports quote what was analysed, never a file reached through a link out of the tree.
    const Outcome html = Run({"--format", "html", "src"});
    EXPECT_FALSE(html.out.contains("SECRET"));
    EXPECT_EQ(secretBefore, Read("outside/secret.c"));
    EXPECT_EQ(inputBefore, Read("g.c"));
    EXPECT_EQ(CleanSource(), Read("src/a.c"));
    ExpectNoTemporaryFolders();
}

// The walk keeps its place on the heap: a tree deeper than a small stack could recurse into is
// walked as far as paths go, and the rest is an error with the system's reason.
TEST_F(RunnerInputsTest, AWalkFiveThousandFoldersDeepEndsWithItsReasonNotACrash)
{
    // On a memory file system where there is one: thousands of folders come and go much faster.
    QTemporaryDir memory(QStringLiteral("/dev/shm/veltro-deep-XXXXXX"));
    const QString deep = (memory.isValid() ? memory.path() : folder.path()) + QStringLiteral("/deep");
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile top(deep + "/top.c");
    ASSERT_TRUE(top.open(QIODevice::WriteOnly));
    top.write(CleanSource());
    top.close();
    int fd = open(QFile::encodeName(deep).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 5000 && fd >= 0; ++level) {
        mkdirat(fd, "d", 0700);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    close(fd);
    const Outcome o = Run({"--stack=524288", VELTRO_CHECK, "--ng-only", deep}, "prlimit");
    // Taken down a level at a time from the top: no path ever grows long.
    const int topFd = open(QFile::encodeName(deep).constData(), O_RDONLY | O_DIRECTORY);
    while (renameat(topFd, "d/d", topFd, "next") == 0) {
        unlinkat(topFd, "d", AT_REMOVEDIR);
        renameat(topFd, "next", topFd, "d");
    }
    unlinkat(topFd, "d", AT_REMOVEDIR);
    close(topFd);
    EXPECT_EQ(2, o.exitCode) << o.err.left(300).toStdString();
    EXPECT_TRUE(QString::fromUtf8(o.err).contains("フォルダの中を読めません: " +
                                                  QString::fromLocal8Bit(strerror(ENAMETOOLONG))))
        << o.err.left(300).toStdString();
    EXPECT_EQ(QStringList{deep + "/top.c"}, Reported(o.out));
}

TEST_F(RunnerInputsTest, AFolderMountedInsideItselfIsWalkedOnce)
{
    Write("src/a.c", CleanSource());
    Write("src/sub/b.c", CleanSource());
    ASSERT_TRUE(QDir().mkpath(Path("src/sub/loop")));
    const Outcome o =
        Run({"-m", "sh", "-c", "mount --bind src src/sub/loop && exec \"$0\" --ng-only src", VELTRO_CHECK}, "unshare");
    if (o.err.contains("mount") || o.err.contains("unshare"))
        GTEST_SKIP() << "no bind mount can be made here (needs root in a private mount namespace)";
    EXPECT_EQ(0, o.exitCode) << o.err.toStdString();
    EXPECT_EQ((QStringList{"src/a.c", "src/sub/b.c"}), Reported(o.out));
}

TEST_F(RunnerInputsTest, TheReportReplacesTheOutputOnlyWhenComplete)
{
    Write("a.c", BadSource());
    Write("out.json", "old report\n");
    const Outcome o = Run({"--format", "json", "-o", "out.json", "a.c"});
    EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
    EXPECT_TRUE(Read("out.json").startsWith("{")) << Read("out.json").toStdString();
    // Nothing beside it: the temporary file was renamed into place.
    EXPECT_EQ(QStringList({"a.c", "out.json"}), QDir(folder.path()).entryList(QDir::Files));
    // A run that cannot start leaves the old report as it was.
    Write("broken.ini", "[CONFIG]\nC00001=x\n");
    EXPECT_EQ(2, Run({"--settings", "broken.ini", "-o", "out.json", "a.c"}).exitCode);
    EXPECT_TRUE(Read("out.json").startsWith("{"));
}

}  // namespace
