// Workers that crash, hang or finish late: each is reported for its file and the run goes on.
// The runner is copied into a program folder of its own whose library is a stand-in.
#include "runner_harness.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RunnerFaultTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(QDir(program.path()).mkdir("inifile"));
        ASSERT_TRUE(QFile::copy(VELTRO_CHECK, program.filePath("veltro-check")));
        ASSERT_TRUE(QFile::copy(VELTRO_FAULT_LIBRARY, program.filePath("libveltro.so")));
        ASSERT_TRUE(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", program.filePath("inifile/Veltro.ini")));
        QFile(program.filePath("veltro-check")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    Outcome RunFaulty(const QStringList& args) { return Run(args, program.filePath("veltro-check")); }

    QTemporaryDir program;
};

TEST_F(RunnerFaultTest, CrashAndHangAreReportedForTheirFileOnly)
{
    Write("a.c", BadSource());
    Write("b.c", "/* VELTRO_TEST_CRASH */\nint x;\n");
    Write("c.c", "/* VELTRO_TEST_HANG */\nint y;\n");
    Write("d.c", CleanSource());
    Write("e.c", "/* VELTRO_TEST_CRASH */\nint z;\n");
    for (const char* jobs : {"1", "3"}) {
        const Outcome o =
            RunFaulty({"--format", "json", "--timeout", "1", "-j", jobs, "a.c", "b.c", "c.c", "d.c", "e.c"});
        EXPECT_EQ(2, o.exitCode) << o.err.toStdString();
        const QJsonArray files = QJsonDocument::fromJson(o.out).object()["files"].toArray();
        ASSERT_EQ(5, files.size()) << o.out.toStdString();
        const char* expected[][2] = {
            {"a.c", "ok"}, {"b.c", "crashed"}, {"c.c", "timeout"}, {"d.c", "ok"}, {"e.c", "crashed"}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(expected[i][0], files[i]["path"].toString());
            EXPECT_EQ(expected[i][1], files[i]["status"].toString()) << expected[i][0];
        }
        EXPECT_TRUE(files[1]["message"].toString().contains("SEGV"));
        EXPECT_EQ(0, files[3]["findings"].toInt());
        EXPECT_GT(files[0]["findings"].toInt(), 0);
        EXPECT_TRUE(o.err.contains("b.c: 解析プロセスが異常終了しました")) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains("c.c: 解析が制限時間を超えたため中止しました。")) << o.err.toStdString();
        ExpectNoTemporaryFolders();
    }
}

// One worker analyses file after file; a crash or a timeout hands the rest to a fresh one. Every
// file analysed must show exactly what it shows when checked alone: nothing of an earlier file
// (same name in another folder, longer source, dead worker's result file, a request the library
// scribbled over) may carry over.
TEST_F(RunnerFaultTest, FilesAfterACrashOrATimeoutGetTheirOwnResults)
{
    QByteArray longer = BadSource();
    longer.insert(longer.indexOf("int main"), "/* more */\nint g;\nint h(void) { char s[2]; gets(s); return 0; }\n");
    const struct {
        const char* name;
        QByteArray source;
        const char* status;
    } cases[] = {
        {"a.c", longer, "ok"},
        {"sub/a.c", CleanSource(), "ok"},
        {"b.c", "/* VELTRO_TEST_CRASH */\nint x;\n", "crashed"},
        {"c.c", BadSource(), "ok"},
        {"d.c", "/* VELTRO_TEST_HANG */\nint y;\n", "timeout"},
        {"e.c", CleanSource(), "ok"},
        {"f.c", "/* VELTRO_TEST_SCRIBBLE */\nint z;\n", "item-failed"},
        {"g.c", longer, "ok"},
    };
    QStringList args{"--format", "json", "--timeout", "1", "-j", "1", "--stats"};
    for (const auto& c : cases) {
        Write(c.name, c.source);
        args << c.name;
    }
    const Outcome o = RunFaulty(args);
    EXPECT_EQ(2, o.exitCode) << o.err.toStdString();
    const QJsonArray files = QJsonDocument::fromJson(o.out).object()["files"].toArray();
    ASSERT_EQ(8, files.size()) << o.out.toStdString();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cases[i].name, files[i]["path"].toString());
        EXPECT_EQ(cases[i].status, files[i]["status"].toString()) << cases[i].name;
        if (QLatin1String(cases[i].status) != QLatin1String("ok"))
            continue;
        const Outcome single = Run({"--format", "json", cases[i].name});
        const QJsonValue alone = QJsonDocument::fromJson(single.out).object()["files"][0];
        EXPECT_EQ(alone["items"], files[i]["items"]) << cases[i].name;
        EXPECT_EQ(alone["score"], files[i]["score"]) << cases[i].name;
    }
    EXPECT_NE(files[0]["items"], files[1]["items"]);
    // A long-lived worker stays small.
    const QRegularExpression peak(QStringLiteral("peak worker memory (\\d+) KiB"));
    const QRegularExpressionMatch match = peak.match(QString::fromUtf8(o.err));
    ASSERT_TRUE(match.hasMatch()) << o.err.toStdString();
    EXPECT_GT(match.captured(1).toInt(), 0);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory makes every worker large
    EXPECT_LT(match.captured(1).toInt(), 16 * 1024);
#endif
    ExpectNoTemporaryFolders();
}

TEST_F(RunnerFaultTest, ASlowFirstFileIsStillReportedFirst)
{
    Write("a.c", "/* VELTRO_TEST_SLOW */\nvoid f(void) { char s[4]; gets(s); }\n/* end */\n");
    for (const char* name : {"b.c", "c.c", "d.c"})
        Write(name, BadSource());
    const Outcome o = RunFaulty({"--ng-only", "-j", "3", "a.c", "b.c", "c.c", "d.c"});
    EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    QList<QByteArray> files;
    for (const QByteArray& line : lines)
        if (line.contains(": score: "))
            files << line.left(line.indexOf(':'));
    EXPECT_EQ((QList<QByteArray>{"a.c", "b.c", "c.c", "d.c"}), files) << o.out.toStdString();
    EXPECT_TRUE(lines.first().startsWith("a.c:2: [item ")) << o.out.toStdString();
}

// A signal to the runner alone ends it with 128 + that signal; SIGKILL, which the runner
// cannot see, too. Either way its scheduler stops the hanging workers and removes their
// folders, which carry the scheduler's pid.
TEST_F(RunnerFaultTest, AnInterruptedOrKilledRunStopsItsWorkersAndLeavesNothing)
{
    Write("a.c", CleanSource());
    Write("b.c", "/* VELTRO_TEST_HANG */\nint x;\n");
    Write("c.c", "/* VELTRO_TEST_HANG */\nint y;\n");
    QDir temporary(tmp.path());
    auto folders = [&] { return temporary.entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.setWorkingDirectory(folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        env.insert("XDG_CACHE_HOME", cache.path());
        process.setProcessEnvironment(env);
        process.start(program.filePath("veltro-check"), {"--timeout", "0", "-j", "2", "a.c", "b.c", "c.c"});
        ASSERT_TRUE(process.waitForStarted());
        for (int i = 0; i < 600 && folders().size() < 2; ++i)
            QThread::msleep(50);
        ASSERT_EQ(2, folders().size());
        static const QRegularExpression owned("^veltro-check-(\\d+)-");
        for (const QString& name : folders()) {
            const QRegularExpressionMatch match = owned.match(name);
            ASSERT_TRUE(match.hasMatch()) << name.toStdString();
            EXPECT_EQ(0, ::kill(match.captured(1).toInt(), 0)) << "the owner runs";
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(30000));
        if (signal != SIGKILL) {
            EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
            EXPECT_EQ(128 + signal, process.exitCode());
            EXPECT_TRUE(process.readAllStandardError().contains("中断しました。"));
        }
        // The runner's own exit does not wait for the cleanup after a SIGKILL.
        for (int i = 0; i < 200 && !folders().isEmpty(); ++i)
            QThread::msleep(50);
        ExpectNoTemporaryFolders();
    }
}

// SIGKILL of the runner and its scheduler together: nothing is left to clean up, so the
// worker's folder stays until the next run sweeps it.
TEST_F(RunnerFaultTest, TheNextRunSweepsTheFolderOfARunKilledWithItsScheduler)
{
    Write("a.c", CleanSource());
    Write("b.c", "/* VELTRO_TEST_HANG */\nint x;\n");
    QDir temporary(tmp.path());
    auto folders = [&] { return temporary.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    QProcess process;
    process.setWorkingDirectory(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    process.setProcessEnvironment(env);
    process.start(program.filePath("veltro-check"), {"--timeout", "0", "-j", "1", "b.c"});
    ASSERT_TRUE(process.waitForStarted());
    for (int i = 0; i < 600 && folders() < 1; ++i)
        QThread::msleep(50);
    ASSERT_EQ(1, folders());
    const QString runner = QString::number(process.processId());
    QFile children("/proc/" + runner + "/task/" + runner + "/children");
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    const QList<QByteArray> pids = children.readAll().simplified().split(' ');
    ASSERT_FALSE(pids.isEmpty());
    ::kill(pids.first().toInt(), SIGKILL);  // the scheduler, forked first
    process.kill();
    ASSERT_TRUE(process.waitForFinished(30000));
    QThread::msleep(200);
    EXPECT_EQ(1, folders()) << "left behind";

    EXPECT_EQ(0, RunFaulty({"a.c"}).exitCode);
    for (int i = 0; i < 200 && folders() > 0; ++i)
        QThread::msleep(50);
    ExpectNoTemporaryFolders();
}

// A runner killed outright leaves its report's temporary file; the next write of that report
// removes it, and of the other leftovers only those of dead writers that are our regular files.
TEST_F(RunnerFaultTest, TemporaryFilesOfDeadWritersAreRemovedByTheNextWrite)
{
    Write("a.c", BadSource());
    Write("hang.c", "/* VELTRO_TEST_HANG */\nint y;\n");
    QProcess runner;
    runner.setWorkingDirectory(folder.path());
    runner.start(program.filePath("veltro-check"), {"--format", "json", "--timeout", "0", "-o", "k.json", "hang.c"});
    ASSERT_TRUE(runner.waitForStarted());
    const auto temporaries = [this] {
        return QDir(folder.path()).entryList({".k.json.*"}, QDir::Files | QDir::Hidden);
    };
    for (int i = 0; i < 600 && temporaries().isEmpty(); ++i)
        QThread::msleep(50);
    const QStringList leftover = temporaries();
    ASSERT_EQ(1, leftover.size());
    const pid_t runnerPid = static_cast<pid_t>(runner.processId());
    kill(runnerPid, SIGKILL);
    ASSERT_TRUE(runner.waitForFinished(10000));
    ASSERT_EQ(leftover, temporaries()) << "the reproduction: kill -9 leaves the file";

    const pid_t dead = fork();  // a process certainly gone
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(dead, waitpid(dead, nullptr, 0));
    const QString stale = QString(".k.json.%1.AbCdEf").arg(dead);
    const QString live = QString(".k.json.%1.AbCdEf").arg(getpid());
    const QString otherTarget = QString(".o.json.%1.AbCdEf").arg(dead);
    const QString notOurs = QString(".k.json.%1.GhIjKl").arg(dead);
    const QString link = QString(".k.json.%1.MnOpQr").arg(dead);
    const QString folderName = QString(".k.json.%1.StUvWx").arg(dead);
    const QString oldStyle = ".k.json.AbCdEf";  // names no process: never guessed at
    for (const QString& name : {stale, live, otherTarget, notOurs, oldStyle})
        Write(name, "");
    ASSERT_EQ(0, symlink("a.c", QFile::encodeName(Path(link)).constData()));
    ASSERT_TRUE(QDir().mkpath(Path(folderName)));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(QFile::encodeName(Path(notOurs)).constData(), 65534, 65534));
    }
    EXPECT_EQ(1, RunFaulty({"--format", "json", "-o", "k.json", "a.c"}).exitCode);
    QStringList expected = {live, otherTarget, link, folderName, oldStyle};
    if (root)
        expected << notOurs;
    expected.sort();
    QStringList left =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeIf([](const QString& name) { return !name.startsWith('.'); });
    EXPECT_EQ(expected, left);
}

}  // namespace
