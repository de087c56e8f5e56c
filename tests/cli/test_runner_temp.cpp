// The runner's temporary folders under faults: a full or read-only file system is a failure
// with the system's reason, never a clean result; workers that cannot all be started leave
// their files to those that run; what a killed run left is swept by the next.
#include "runner_harness.h"

#include <QRegularExpression>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RunnerTempTest : public RunnerTest {
protected:
    // Runs veltro-check with its TMPDIR on a tmpfs of its own (mount options `options`), in a
    // private mount namespace that ends with the run.
    Outcome RunOnTmpfs(const QString& options, const QStringList& args)
    {
        return Run(QStringList{"-m", "sh", "-c", "mount -t tmpfs -o \"$0\" tmpfs \"$1\" && shift && exec \"$@\"",
                               options, tmp.path(), VELTRO_CHECK} +
                       args,
                   QStringLiteral("unshare"));
    }

    bool CanMount()
    {
        QProcess probe;
        probe.start("unshare", {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", tmp.path()});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }
};

QByteArray Lines(const char* line, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

TEST_F(RunnerTempTest, AFullOrReadOnlyTemporaryFolderIsAFailureWithItsReason)
{
    if (!CanMount())
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root in a private mount namespace)";
    Write("big.c", Lines("    gets(b);\n", 9000));           // the copy does not fit
    Write("mid.c", Lines("    x = a + b * c - d;\n", 800));  // the copy fits, the analysis does not
    Write("ok.c", CleanSource());
    struct Case {
        const char* label;
        QString options;
        QStringList args;
        QStringList expected;  // in standard error
    } cases[] = {
        {"full",
         "size=64k",
         {"big.c", "mid.c"},
         {"big.c: 一時フォルダーに書き込めません: ", "mid.c: 一時フォルダーに書き込めません: ",
          "No space left on device"}},
        {"read-only", "ro,size=64k", {"ok.c"}, {"ok.c: 一時フォルダーに書き込めません: ", "Read-only file system"}},
        {"read-only, own settings",
         "ro,size=64k",
         {"--settings", VELTRO_APP_DIR "/inifile/Veltro.ini", "ok.c"},
         {"ok.c: 一時フォルダーに書き込めません: ", "Read-only file system"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One worker: another's files, removed while this one writes, would free the room the
        // library ran short of, and only the library can tell that a write of its failed.
        const Outcome o = RunOnTmpfs(c.options, QStringList{"-j", "1", "--format", "json"} + c.args);
        EXPECT_EQ(2, o.exitCode) << o.err.toStdString();
        for (const QString& part : c.expected)
            EXPECT_TRUE(QString::fromUtf8(o.err).contains(part)) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains("設定ファイルを読み込めません"));
        EXPECT_FALSE(o.out.contains("\"status\": \"ok\"")) << o.out.toStdString();
    }
}

// However few workers the descriptor limit lets start, the files go to those that run: every
// file is analysed, or, when none can start, every file fails with the reason.
TEST_F(RunnerTempTest, WorkersThatCannotStartLeaveTheirFilesToThoseThatRun)
{
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        files.append(QStringLiteral("f%1.c").arg(i));
        Write(files.last(), BadSource());
    }
    int analysedRuns = 0;
    for (int limit = 8; limit <= 24; limit += 2) {
        SCOPED_TRACE(limit);
        const Outcome o = Run(
            QStringList{QString("--nofile=%1").arg(limit), VELTRO_CHECK, "-j", "4", "--ng-only"} + files, "prlimit");
        const int scored = o.out.count(": score: ");
        const int failed = o.out.count(": error: 解析プロセスを動かせませんでした: ");
        // Never some files analysed while others fail for want of a worker. (At the lowest
        // limits the runner may not get as far as any file.)
        EXPECT_TRUE((scored == 8 && failed == 0 && o.exitCode == 1) ||
                    (scored == 0 && o.exitCode == 2 && (failed == 8 || failed == 0)))
            << o.out.toStdString() << o.err.toStdString();
        analysedRuns += scored == 8 ? 1 : 0;
    }
    EXPECT_GT(analysedRuns, 0);
}

TEST_F(RunnerTempTest, FoldersOfARunKilledOutrightAreSweptByTheNext)
{
    const pid_t deadPid = fork();  // a process certainly gone
    if (deadPid == 0)
        _exit(0);
    ASSERT_GT(deadPid, 0);
    ASSERT_EQ(deadPid, waitpid(deadPid, nullptr, 0));
    const QStringList left = {QString("veltro-check-%1-AbCdEf").arg(deadPid),
                              QString("veltro-check-%1-settings-AbCdEf").arg(deadPid)};
    const QStringList kept = {QString("veltro-check-%1-AbCdEf").arg(getpid()), "veltro-check-AbCdEf", "other"};
    for (const QString& name : left + kept)
        ASSERT_TRUE(QDir(tmp.path()).mkpath(name + "/src"));
    Write("ok.c", CleanSource());
    EXPECT_EQ(0, Run({"ok.c"}).exitCode);
    QStringList remaining = QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList expected = kept;
    remaining.sort();
    expected.sort();
    EXPECT_EQ(expected, remaining);
}

}  // namespace
