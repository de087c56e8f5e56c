// The repository's .pre-commit-hooks.yaml as a project uses it, through Debian's pre-commit.
#include "runner_harness.h"

namespace {

class PreCommitTest : public RunnerTest {
public:
    // Runs a program in `dir` of the test folder; veltro-check on PATH, pre-commit's own
    // folders inside the test's.
    Outcome In(const QString& dir, const QString& program, const QStringList& args)
    {
        QProcess process;
        process.setWorkingDirectory(Path(dir));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QStringLiteral(VELTRO_APP_DIR ":") + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("PRE_COMMIT_HOME"), Path(QStringLiteral("pre-commit-home")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        process.setProcessEnvironment(env);
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(300000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    void Git(const QString& dir, const QStringList& args)
    {
        const Outcome o =
            In(dir, QStringLiteral("git"),
               QStringList{"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false"} + args);
        ASSERT_EQ(0, o.exitCode) << o.err.toStdString();
    }

    // A project with a finding, a clean file and a text file, committed with `config`.
    void ExpectHookFailsOnAFindingAndPassesWithout(const QByteArray& config)
    {
        Write("project/.pre-commit-config.yaml", config);
        Write("project/bad.c", BadSource());
        Write("project/ok.c", CleanSource());
        Write("project/notes.txt", "gets\n");
        Git("project", {"init", "-q"});
        Git("project", {"add", "."});

        const Outcome pass = In("project", "pre-commit", {"run", "--files", "ok.c", "notes.txt"});
        EXPECT_EQ(0, pass.exitCode) << pass.out.toStdString() << pass.err.toStdString();
        const Outcome fail = In("project", "pre-commit", {"run", "--files", "ok.c", "bad.c"});
        EXPECT_EQ(1, fail.exitCode) << fail.out.toStdString() << fail.err.toStdString();
        EXPECT_TRUE(fail.out.contains("bad.c:4:1: warning: gets")) << fail.out.toStdString();
        EXPECT_FALSE(fail.out.contains("ok.c:")) << fail.out.toStdString();
    }
};

TEST_F(PreCommitTest, HooksFileFailsOnAFindingAndPassesWithout)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pre-commit")).isEmpty())
        GTEST_SKIP() << "pre-commit is not installed";
    // The hooks file as committed in a repository of its own, which pre-commit clones locally.
    QFile hooks(QStringLiteral(VELTRO_SOURCE_DIR "/.pre-commit-hooks.yaml"));
    ASSERT_TRUE(hooks.open(QIODevice::ReadOnly));
    Write("hooks/.pre-commit-hooks.yaml", hooks.readAll());
    Git("hooks", {"init", "-q"});
    Git("hooks", {"add", "."});
    Git("hooks", {"commit", "-q", "-m", "hooks"});
    const QByteArray rev = In("hooks", "git", {"rev-parse", "HEAD"}).out.trimmed();
    ExpectHookFailsOnAFindingAndPassesWithout("repos:\n- repo: " + QFile::encodeName(Path("hooks")) +
                                              "\n  rev: " + rev + "\n  hooks:\n  - id: veltro-check\n");
}

// The local hook exactly as the editors page shows it.
TEST_F(PreCommitTest, DocumentedLocalHookFailsOnAFindingAndPassesWithout)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pre-commit")).isEmpty())
        GTEST_SKIP() << "pre-commit is not installed";
    QFile page(QStringLiteral(VELTRO_SOURCE_DIR "/docs/editors.md"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll();
    const QByteArray open = "```yaml\nrepos:\n- repo: local\n";
    const qsizetype from = text.indexOf(open);
    ASSERT_GE(from, 0) << "docs/editors.md shows no local pre-commit hook";
    const qsizetype to = text.indexOf("```\n", from + open.size());
    ASSERT_GT(to, from);
    ExpectHookFailsOnAFindingAndPassesWithout(text.mid(from + 8, to - from - 8));
}

}  // namespace
