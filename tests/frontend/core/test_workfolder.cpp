/*
 * Tests the working-folder helpers: matching a file name against a cleanup extension, preparing
 * the folder at start-up, deleting the analysis copies after a run, the exit cleanup, and the
 * single-instance lock. The fixture derives from CoreTest and adds two helpers, one that drops a
 * one-byte file into the working folder and one that lists what the folder holds. Each fixture
 * test calls PrepareWorkFolder first so that the folder exists before files are written into it.
 * The lock test uses a forked process, so a second holder of the lock is a real separate process.
 */
#include "core_test_support.h"
#include "workfolder.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class WorkFolderTest : public CoreTest {
protected:
    // Only the name matters to the cleanup, so every file gets the same single byte.
    void Touch(const QString& name) { WriteBytes(WorkFolder() + "/" + name, "x"); }
    QStringList WorkEntries()
    {
        // Hidden and system entries are listed too, and folders as well, sorted by name, so
        // expected lists are written alphabetically and a leftover dot-file would show up.
        return QDir(WorkFolder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The cases show that the file name's letter case is ignored, that the whole text after the last
// dot must equal the extension ("b.tar.c" matches, "a.c.txt" does not), and that a name with no
// dot never matches.
TEST(CleanupPatternTest, MatchesOnTheTextAfterTheLastDot)
{
    struct Case {
        const char* name;
        const char* extension;
        bool matches;
    } cases[] = {
        {"a.c", "c", true},
        {"A.C", "c", true},
        {"b.tar.c", "c", true},
        {"a.cc", "c", false},
        {"a.c_tmp", "c", false},
        {"c", "c", false},
        {"a.c.txt", "c", false},
        {"a.c_tmp", "c_tmp", true},
        {"A.C_TOKEN", "c_token", true},
        {"a.c_token", "c_tmp", false},
        {"notes.txt", "c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, MatchesCleanupPattern(c.name, c.extension)) << c.name << " " << c.extension;
}

TEST_F(WorkFolderTest, StartUpCreatesAndEmptiesOfTheThreePatternsOnly)
{
    PrepareWorkFolder();
    ASSERT_TRUE(QDir(WorkFolder()).exists());
    for (const char* name : {"a.c", "A.C", "a.cc", "a.c_tmp", "B.C_TOKEN", "notes.txt", "x.h"})
        Touch(name);
    QDir(WorkFolder()).mkdir("sub.c");
    // The second call empties a folder that already exists; the folder "sub.c" survives although
    // its name ends in ".c", so only files are removed.
    PrepareWorkFolder();
    EXPECT_EQ(QStringList({"a.cc", "notes.txt", "sub.c", "x.h"}), WorkEntries());
}

TEST_F(WorkFolderTest, AfterASuccessfulRunEveryPatternMustMatch)
{
    PrepareWorkFolder();
    for (const char* name : {"a.c", "a.c_tmp", "a.c_token"})
        Touch(name);
    EXPECT_TRUE(DeleteAnalysisCopies(WorkFolder()));
    EXPECT_TRUE(WorkEntries().isEmpty());

    // A pattern that matches nothing is a failure and stops the cleanup there.
    Touch("a.c_tmp");
    Touch("a.c_token");
    EXPECT_FALSE(DeleteAnalysisCopies(WorkFolder()));
    // Both files are still there because the "c" pattern matched nothing and ran before the other
    // two patterns.
    EXPECT_EQ(QStringList({"a.c_tmp", "a.c_token"}), WorkEntries());
    int deleted = -1;
    EXPECT_FALSE(DeletePattern(WorkFolder(), "c", &deleted));
    // The count comes back through the pointer even when the call fails; it is zero here.
    EXPECT_EQ(0, deleted);
}

TEST_F(WorkFolderTest, ExitCleanupRemovesResultCopiesAndFolder)
{
    PrepareWorkFolder();
    WriteBytes(ResultFilePath(), "r");
    for (const char* name : {"a.c", "a.c_tmp", "a.c_token"})
        Touch(name);
    ExitCleanup();
    EXPECT_FALSE(QFile::exists(ResultFilePath()));
    EXPECT_FALSE(QDir(WorkFolder()).exists());
    // With the folder and the result file already gone, a second call must not fail or throw.
    ExitCleanup();  // nothing left to delete: no harm
}

TEST_F(WorkFolderTest, NothingOutsideTheWorkingFolderIsDeleted)
{
    PrepareWorkFolder();
    WriteBytes(ProgramFolder + "/outside.c", "keep");
    // A symbolic link inside the folder points at a file outside it; deleting "link.c" must remove
    // the link, not its target.
    ASSERT_TRUE(QFile::link(ProgramFolder + "/outside.c", WorkFolder() + "/link.c"));
    Touch("notes.txt");
    ExitCleanup();
    EXPECT_EQ(QByteArray("keep"), ReadBytes(ProgramFolder + "/outside.c"));
    EXPECT_EQ(QStringList({"notes.txt"}), WorkEntries());  // the link went, the folder stays
}

TEST_F(WorkFolderTest, SingleInstanceLockHoldsAgainstASecondProcessAndDiesWithItsHolder)
{
    const QString lockFolder = ProgramFolder;
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes the lock, reports 'y' or 'n' through the pipe, and then sleeps in
        // pause() so that it keeps holding the lock until it is killed.
        char ok = AcquireSingleInstanceLock(lockFolder) ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried the lock, so the parent's own attempt below cannot run
    // before the child's.
    ASSERT_EQ(1, read(ready[0], &ok, 1));
    EXPECT_EQ('y', ok);

    EXPECT_FALSE(AcquireSingleInstanceLock(lockFolder));  // the first one runs

    // SIGKILL cannot be caught, so no release code runs in the child; the lock must free itself
    // when its holder dies.
    kill(child, SIGKILL);  // dies without any cleanup
    // Waits until the child has fully exited; without this the next acquire could race the child's
    // death.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(AcquireSingleInstanceLock(lockFolder));
    ReleaseSingleInstanceLock();
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
