// The one writer and the bounded reader: what they refuse, and that a write either replaces
// the whole file or leaves the old one, whatever goes wrong.
#include "file_policy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FilePolicyTest : public ::testing::Test {
protected:
    QByteArray Path(const char* name) const { return QFile::encodeName(dir.filePath(QString::fromUtf8(name))); }
    void Put(const char* name, const QByteArray& bytes) const
    {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Get(const char* name) const
    {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Everything in the folder, hidden files included: a temporary file left over shows here.
    QStringList Names() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir dir;
};

TEST_F(FilePolicyTest, RefusesInputsOtherOutputsAndAnythingButARegularFile)
{
    Put("input.c", "int a;\n");
    ASSERT_EQ(0, symlink("input.c", Path("link.c").constData()));
    ASSERT_EQ(0, link(Path("input.c").constData(), Path("hard.c").constData()));
    ASSERT_EQ(0, mkfifo(Path("fifo").constData(), 0600));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, mknod(Path("null").constData(), S_IFCHR | 0666, makedev(1, 3)));
    }
    struct Case {
        const char* target;
        QList<QByteArray> guarded;
        const char* reason;
    } cases[] = {
        {"input.c", {Path("input.c")}, "読み込むファイル"},
        {"link.c", {Path("input.c")}, "読み込むファイル"},
        {"hard.c", {Path("input.c")}, "読み込むファイル"},
        {"folder/../input.c", {Path("input.c")}, "読み込むファイル"},
        {"out.json", {Path("./out.json")}, "ほかの出力"},  // neither exists yet
        {"fifo", {}, "通常のファイルではありません"},
        {"folder", {}, "通常のファイルではありません"},
        {"null", {}, "通常のファイルではありません"},
    };
    const QStringList before = Names();
    for (const Case& c : cases) {
        if (!root && QByteArray(c.target) == "null")
            continue;
        SCOPED_TRACE(c.target);
        QString reason;
        for (bool follow : {false, true})
            EXPECT_FALSE(WriteWholeFile(Path(c.target), "new", {c.guarded, follow, true}, &reason));
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
    EXPECT_EQ(before, Names());
    EXPECT_EQ("int a;\n", Get("input.c"));
    struct stat info;
    ASSERT_EQ(0, stat(Path("fifo").constData(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    if (root) {
        ASSERT_EQ(0, stat(Path("null").constData(), &info));
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "a device node is never turned into a regular file";
    }
}

TEST_F(FilePolicyTest, ReplacesWholeKeepingTheModeAndTreatsLinksAsAsked)
{
    Put("report.json", "old");
    ASSERT_EQ(0, chmod(Path("report.json").constData(), 0640));
    QString reason;
    ASSERT_TRUE(WriteWholeFile(Path("report.json"), "new", {}, &reason)) << reason.toStdString();
    EXPECT_EQ("new", Get("report.json"));
    struct stat info;
    ASSERT_EQ(0, stat(Path("report.json").constData(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);

    // The user's own file through a link: the link stays and its target changes. A report
    // written where a link lies replaces the link and leaves its target alone.
    Put("target.ini", "old");
    ASSERT_EQ(0, symlink("target.ini", Path("own.ini").constData()));
    ASSERT_EQ(0, symlink("target.ini", Path("out.txt").constData()));
    ASSERT_TRUE(WriteWholeFile(Path("own.ini"), "settings", {{}, true, true}, &reason));
    ASSERT_TRUE(WriteWholeFile(Path("out.txt"), "report", {{}, false, true}, &reason));
    EXPECT_EQ("settings", Get("target.ini"));
    ASSERT_EQ(0, lstat(Path("own.ini").constData(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, lstat(Path("out.txt").constData(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ("report", Get("out.txt"));
    EXPECT_EQ((QStringList{"out.txt", "own.ini", "report.json", "target.ini"}), Names());

    // Nothing renamed in before Commit; Discard leaves the old file and no trace.
    FileWriter writer;
    ASSERT_TRUE(writer.Open(Path("report.json"), {}, &reason));
    std::fputs("half", writer.File());
    std::fflush(writer.File());
    EXPECT_EQ("new", Get("report.json"));
    EXPECT_EQ(5, Names().size()) << "the temporary file lies beside the target";
    writer.Discard();
    EXPECT_EQ("new", Get("report.json"));
    EXPECT_EQ(4, Names().size());
}

// Runs `body` in a child process and returns its wait status.
template <typename Body> int InChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(FilePolicyTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    Put("baseline.json", "old baseline");
    // A file-size limit stands in for a full disk: every write past it fails with EFBIG.
    const int status = InChild([this] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        QString reason;
        const bool written = WriteWholeFile(Path("baseline.json"), QByteArray(qsizetype(64) << 10, 'x'), {}, &reason);
        return !written && reason == QString::fromLocal8Bit(strerror(EFBIG)) ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("old baseline", Get("baseline.json"));
    EXPECT_EQ(QStringList{"baseline.json"}, Names());
}

TEST_F(FilePolicyTest, ASignalRemovesTheTemporaryFileButOnlyItsOwnersOne)
{
    Put("out.json", "old");
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    if (child == 0) {
        FileWriter writer;
        QString reason;
        if (!writer.Open(Path("out.json"), {}, &reason))
            _exit(3);
        std::fputs("partial", writer.File());
        // A process forked now inherits the table: its end must not take the parent's file.
        const int forked = InChild([] {
            raise(SIGTERM);
            return 0;
        });
        const bool kept = WIFSIGNALED(forked) && QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size() == 2;
        if (write(ready[1], kept ? "y" : "n", 1) != 1)
            _exit(4);
        pause();
        _exit(5);
    }
    char answer = 0;
    ASSERT_EQ(1, read(ready[0], &answer, 1));
    EXPECT_EQ('y', answer);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends the process";
    EXPECT_EQ(SIGTERM, WTERMSIG(status));
    EXPECT_EQ(QStringList{"out.json"}, Names());
    EXPECT_EQ("old", Get("out.json"));
}

TEST_F(FilePolicyTest, ReadsRegularFilesWithinTheBoundAndNothingElse)
{
    Put("small.ini", "[CONFIG]\n");
    Put("large.ini", QByteArray(2000, 'x'));
    ASSERT_EQ(0, mkfifo(Path("fifo.ini").constData(), 0600));
    ASSERT_EQ(0, symlink("small.ini", Path("link.ini").constData()));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    struct Case {
        QByteArray path;
        bool followLinks;
        QString reason;  // empty: read
    } cases[] = {
        {Path("small.ini"), false, ""},
        {Path("link.ini"), true, ""},
        {Path("link.ini"), false, "リンク"},
        {Path("large.ini"), true, "大きすぎます (上限 1000 バイト)"},
        {Path("fifo.ini"), true, "通常のファイルではありません"},  // refused, not waited on
        {"/dev/zero", true, "通常のファイルではありません"},
        {Path("folder.ini"), true, "通常のファイルではありません"},
        {Path("missing.ini"), true, QString::fromLocal8Bit(strerror(ENOENT))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray bytes = "untouched";
        QString reason;
        const bool read = ReadDataFile(c.path, 1000, &bytes, &reason, c.followLinks);
        EXPECT_EQ(c.reason.isEmpty(), read) << reason.toStdString();
        if (read) {
            EXPECT_EQ("[CONFIG]\n", bytes);
        } else {
            EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        }
    }
}

}  // namespace
