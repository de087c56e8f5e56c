// What the runner writes and what it reads because a user or a tree named it: no output ever
// replaces an input, a settings file, the baseline in use, another output or anything but a
// regular file, and a failed write keeps the old file; named files are read as data, within
// bounds, never waited on.
#include "runner_harness.h"

#include <QDirIterator>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Adds helpers that look at the test folder as a whole: Everything lists every entry so a test can
// prove that a refused or failed run left nothing behind, IsFifo checks a path's own type, and
// Sparse makes oversized inputs without filling the disk.
class RunnerFilesTest : public RunnerTest {
protected:
    // Everything in the test's folder, hidden files too: a temporary file left over shows here.
    QStringList Everything() const
    {
        QStringList names;
        // Hidden and System make dot-files, such as a half-written temporary, and special files,
        // such as a FIFO or a device node, show up; Subdirectories also descends into folders like
        // src.
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(folder.path()).relativeFilePath(it.next());
        // The iterator's order depends on the file system, and the lists are compared whole with
        // EXPECT_EQ.
        names.sort();
        return names;
    }
    bool IsFifo(const char* name) const
    {
        struct stat info;
        // lstat rather than stat, so a link pointing at a FIFO does not count; a missing path
        // gives false.
        return lstat(QFile::encodeName(Path(name)).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }
    // A file of `size` bytes that takes no room: the bounds are checked before anything is read.
    void Sparse(const char* name, qint64 size)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Extending a fresh file with resize writes no data, so for example 1 GiB and one byte
        // costs almost no blocks where holes are supported.
        ASSERT_TRUE(file.resize(size));
    }
};

// Every case must be refused with exit 2 and its reason before analysis starts, and the folder
// must look exactly as it did before that case.
TEST_F(RunnerFilesTest, NoOutputReplacesWhatTheRunReadsOrAnotherOutput)
{
    Write("a.c", BadSource());
    Write("b.c", BadSource());
    Write("src/c.c", BadSource());
    Write("my.ini", "[CONFIG]\r\n");
    // Makes base.json through a real run, so later cases have a baseline in use that must survive
    // byte for byte.
    ASSERT_EQ(1, Run({"--write-baseline", "base.json", "a.c"}).exitCode);
    // A FIFO as an output target: opening it for writing would block with no reader, so the runner
    // must refuse it by its type.
    ASSERT_EQ(0, mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600));
    const bool root = geteuid() == 0;
    // Creating a character device node needs root, so the device case only runs then.
    if (root) {
        ASSERT_EQ(0, mknod(QFile::encodeName(Path("full")).constData(), S_IFCHR | 0666, makedev(1, 7)));
    }
    // Each case holds the runner's arguments and a piece of the message expected on stderr.
    struct Case {
        QStringList args;
        QString err;
    } cases[] = {
        {{"--write-baseline", "b.c", "b.c"}, "--write-baseline が入力または設定ファイルと同じファイルです: b.c"},
        {{"--settings", "my.ini", "--write-baseline", "my.ini", "a.c"},
         "--write-baseline が入力または設定ファイルと同じファイルです: my.ini"},
        {{"--baseline", "base.json", "-o", "base.json", "a.c"},
         "--output が --baseline で読むベースラインと同じファイルです: base.json"},
        {{"--baseline", "./base.json", "--write-baseline", "base.json", "a.c"},
         "--write-baseline が --baseline で読むベースラインと同じファイルです"},
        {{"-o", "out.json", "--write-baseline", "./out.json", "a.c"},
         "--output が --write-baseline の出力と同じファイルです: out.json"},
        {{"--write-baseline", "src/c.c", "src"}, "--write-baseline が入力と同じファイルです: src/c.c"},
        {{"--write-baseline", "pipe", "a.c"}, "--write-baseline に書き込めません: pipe: 通常のファイルではありません"},
        {{"--write-baseline", "src", "a.c"}, "--write-baseline に書き込めません: src: 通常のファイルではありません"},
        {{"--write-baseline", "full", "a.c"}, "--write-baseline に書き込めません: full: 通常のファイルではありません"},
    };
    // Snapshot taken once, before any case, so a stray temporary or replaced file from any refused
    // run shows up as a difference.
    const QStringList before = Everything();
    const QByteArray baseline = Read("base.json");
    for (const Case& c : cases) {
        // The device node was never made without root, so the case would test nothing.
        if (!root && c.args.contains("full"))
            continue;  // a device node of our own needs root
        const std::string what = c.args.join(' ').toStdString();
        const Outcome o = Run(c.args);
        EXPECT_EQ(2, o.exitCode) << what << "\n" << o.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << what << "\n" << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty()) << what << ": refused before anything is analysed";
        EXPECT_EQ(before, Everything()) << what;
    }
    // After all cases the inputs are unchanged, and the pipe is still a FIFO: replacing it by a
    // rename would have left a regular file in its place.
    EXPECT_EQ(BadSource(), Read("b.c"));
    EXPECT_EQ(BadSource(), Read("src/c.c"));
    EXPECT_EQ(baseline, Read("base.json"));
    EXPECT_TRUE(IsFifo("pipe"));
    if (root) {
        struct stat info;
        ASSERT_EQ(0, lstat(QFile::encodeName(Path("full")).constData(), &info));
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "a device node is never turned into a regular file";
    }
}

// Covers both outputs, the baseline and the report, failing mid-write: each keeps its old
// contents, names the system's reason and exits 2.
TEST_F(RunnerFilesTest, AFailedWriteKeepsTheOldFileSaysWhyAndExitsTwo)
{
    // Eighty copies of the source, so that each source fits under the 16384-byte limit while the
    // combined baseline or report does not.
    for (int i = 0; i < 80; ++i)
        Write(QStringLiteral("src/f%1.c").arg(i), BadSource());
    Write("base.json", "old baseline\n");
    Write("out.txt", "old report\n");
    // A file-size limit stands in for a full disk: the sources and the workers' files fit under
    // it, the baseline and the report of 80 files do not.
    const QString tooLarge = QString::fromLocal8Bit(strerror(EFBIG));
    struct Case {
        QStringList args;
        const char* file;
        QByteArray old;
        QString err;
    } cases[] = {
        {{"--write-baseline", "base.json"}, "base.json", "old baseline\n", "ベースラインを書き込めません: base.json: "},
        {{"-o", "out.txt"}, "out.txt", "old report\n", "出力を書き込めません: out.txt: "},
    };
    for (const Case& c : cases) {
        // prlimit sets the file-size limit and then runs the checker with the remaining arguments;
        // --no-cache and -j 1 keep the run to its sources, one worker and the one output.
        const Outcome o =
            Run(QStringList{"--fsize=16384", VELTRO_CHECK, "--no-cache", "-j", "1"} + c.args + QStringList{"src"},
                QStringLiteral("prlimit"));
        EXPECT_EQ(2, o.exitCode) << o.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err + tooLarge)) << o.err.toStdString();
        // The old contents survive the failed write.
        EXPECT_EQ(c.old, Read(c.file));
    }
    QStringList left = Everything();
    // Besides the sources, only the two old files may remain: no temporary file of the failed
    // write is left behind.
    left.removeIf([](const QString& name) { return name.startsWith("src"); });
    EXPECT_EQ((QStringList{"base.json", "out.txt"}), left);

    // A full file system says so too: the report's own folder on a small tmpfs of a private
    // mount namespace, where the old file is made and read back.
    QProcess probe;
    // A probe in a throwaway mount namespace that only learns whether a tmpfs may be mounted here;
    // sh -c passes the folder as $0, and the mount vanishes with the namespace.
    probe.start("unshare", {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", tmp.path()});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root in a private mount namespace)";
    ASSERT_TRUE(QDir().mkpath(Path("disk")));
    // Inside its own namespace the script mounts a 16 KiB tmpfs on disk, writes the old baseline,
    // runs the checker (passed as $0), then prints the exit status, the file and the folder's
    // listing.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=16k tmpfs disk && printf 'old\\n' > disk/base.json && "
        "\"$0\" --no-cache --write-baseline disk/base.json src >/dev/null; echo \"exit $?\"; cat disk/base.json; "
        "ls -A disk");
    const Outcome full = Run({"-m", "sh", "-c", script, VELTRO_CHECK}, QStringLiteral("unshare"));
    // Expected: exit 2, the old contents, and base.json as the only entry, so no temporary is left
    // on the full file system.
    EXPECT_TRUE(full.out.startsWith("exit 2\nold\nbase.json\n")) << full.out.toStdString() << full.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(full.err).contains(QString::fromLocal8Bit(strerror(ENOSPC))))
        << full.err.toStdString();
}

// Every named file that is not a regular file, or is over its bound, must end the run with exit 2
// and a reason instead of being read or waited on.
TEST_F(RunnerFilesTest, NamedFilesAreReadAsDataWithinTheirBounds)
{
    Write("a.c", BadSource());
    // A FIFO with no writer would block a reader on open.
    ASSERT_EQ(0, mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600));
    // One GiB and one byte for the baseline and merge readers, enough to be refused as too large.
    Sparse("huge.json", (qint64(1) << 30) + 1);
    // Two MiB for the settings reader, which must also call that too large.
    Sparse("huge.ini", 2 << 20);
    ASSERT_TRUE(QDir().mkpath(Path("folder.ini")));
    const QString notRegular = "通常のファイルではありません";
    struct Case {
        QStringList args;
        QString err;
    } cases[] = {
        {{"--baseline", "/dev/zero", "a.c"}, "ベースラインを読めません: /dev/zero: " + notRegular},
        {{"--baseline", "fifo", "a.c"}, "ベースラインを読めません: fifo: " + notRegular},
        {{"--baseline", "huge.json", "a.c"}, "ベースラインを読めません: huge.json: ファイルが大きすぎます"},
        {{"merge", "/dev/zero"}, "/dev/zero: 読めません: " + notRegular},
        {{"merge", "fifo"}, "fifo: 読めません: " + notRegular},
        {{"merge", "huge.json"}, "huge.json: 読めません: ファイルが大きすぎます"},
        {{"--settings", "fifo", "a.c"}, "設定ファイルを読めません: " + Path("fifo") + ": " + notRegular},
        {{"--settings", "/dev/zero", "a.c"}, "設定ファイルを読めません: /dev/zero: " + notRegular},
        {{"--settings", "huge.ini", "a.c"},
         "設定ファイルを読めません: " + Path("huge.ini") + ": ファイルが大きすぎます"},
        {{"--settings", "folder.ini", "a.c"}, "設定ファイルを読めません: " + Path("folder.ini") + ": " + notRegular},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        const Outcome o = Run(c.args);  // the harness gives up after two minutes: a hang fails
        EXPECT_EQ(2, o.exitCode) << what << "\n" << o.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << what << "\n" << o.err.toStdString();
    }
}

TEST_F(RunnerFilesTest, AVeltroIniIsTheTreesOwnRegularFileOrARefusalWithItsReason)
{
    // A distinctive value in a file outside the repository, so any echo of a followed link's
    // contents is detectable.
    Write("secret.txt", "[CONFIG]\r\nC00001=SECRET-VALUE\r\n");
    Write("repo/a.c", BadSource());
    // The .git folder makes repo a repository, so a link inside it can be told from one pointing
    // out of it.
    ASSERT_TRUE(QDir().mkpath(Path("repo/.git")));
    // Each case names itself, builds repo/veltro.ini in one bad form, and gives part of the
    // expected refusal.
    struct Case {
        const char* label;
        std::function<void()> make;
        QString err;
    } cases[] = {
        {"a link out of the repository", [&] { ASSERT_TRUE(QFile::link(Path("secret.txt"), Path("repo/veltro.ini"))); },
         Path("repo/veltro.ini") + ": リポジトリの外を指すリンクなのでたどりません"},
        {"a FIFO", [&] { ASSERT_EQ(0, mkfifo(QFile::encodeName(Path("repo/veltro.ini")).constData(), 0600)); },
         Path("repo/veltro.ini") + ": 通常のファイルではないため読み込みません"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(Path("repo/veltro.ini"))); },
         Path("repo/veltro.ini") + ": 通常のファイルではないため読み込みません"},
        {"over the bound", [&] { Sparse("repo/veltro.ini", 100 << 20); }, "ファイルが大きすぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.make();
        const Outcome o = Run({"repo"});
        EXPECT_EQ(2, o.exitCode) << o.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains("SECRET") || o.out.contains("SECRET")) << "its contents are never echoed";
        // No complaint about setting values may appear, since a refused file is never parsed.
        EXPECT_FALSE(o.err.contains("数値ではありません")) << o.err.toStdString();
        // Both removals run, because the previous case may have left a link or file as well as a
        // folder, so the next case starts clean.
        QFile::remove(Path("repo/veltro.ini"));
        QDir(Path("repo/veltro.ini")).removeRecursively();
    }
    // A link inside the repository is the repository's own file.
    QFile delivered(VELTRO_APP_DIR "/inifile/Veltro.ini");
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    Write("repo/shared/only164.ini", delivered.readAll());
    // The relative target resolves from repo, so the link stays inside the repository and must be
    // followed; exit 1 shows the run went on to analyse a.c.
    ASSERT_TRUE(QFile::link("shared/only164.ini", Path("repo/veltro.ini")));
    EXPECT_EQ(1, Run({"repo"}).exitCode);
    // A file that cannot be read says so; root reads through any permission.
    if (geteuid() != 0) {
        QFile::remove(Path("repo/veltro.ini"));
        Write("repo/veltro.ini", "[CONFIG]\r\n");
        ASSERT_EQ(0, chmod(QFile::encodeName(Path("repo/veltro.ini")).constData(), 0));
        const Outcome o = Run({"repo"});
        EXPECT_EQ(2, o.exitCode);
        EXPECT_TRUE(QString::fromUtf8(o.err).contains("設定ファイルを読めません: " + Path("repo/veltro.ini") + ": " +
                                                      QString::fromLocal8Bit(strerror(EACCES))))
            << o.err.toStdString();
        EXPECT_FALSE(o.err.contains("数値ではありません")) << o.err.toStdString();
    }
}

}  // namespace
