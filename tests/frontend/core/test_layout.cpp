// Where an installed program keeps its files: per user, seeded from the installed defaults,
// while a writable ready-to-run folder keeps everything beside the program.
#include "analysis_run.h"
#include "core_test_support.h"
#include "inifile.h"
#include "layout.h"
#include "workfolder.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// <tmp>/usr/{bin,lib/veltro,share/veltro/inifile} and the user's folders <tmp>/home/...
class LayoutTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        root = folder.path();
        for (const char* sub :
             {"usr/bin", "usr/lib/veltro", "usr/share/veltro/inifile", "home/config", "home/cache", "run"})
            ASSERT_TRUE(QDir(root).mkpath(sub));
        WriteBytes(root + "/usr/share/veltro/inifile/Veltro.ini", Cp932("[CONFIG]\r\nC00001=1\r\nC00007=1\r\n"
                                                                        "[ANALYSISNAME]\r\nN00001=既定の名前\r\n"));
        user = {root + "/home/config", root + "/run", root + "/home/cache"};
    }
    void TearDown() override
    {
        UseLayout(Layout{});
        SetLibraryPath(QString());
        CoreTest::TearDown();
    }
    void Install(qint64 pid = 4242) { UseLayout(ResolveLayout(root + "/usr/bin", user, pid)); }

    QString root;
    UserFolders user;
};

TEST_F(LayoutTest, InstalledPathsGoToTheUsersFoldersAndTheReadOnlyParts)
{
    struct Case {
        bool runtime;
        const char* state;
    } cases[] = {{true, "/run/veltro"}, {false, "/home/cache/veltro"}};
    for (const Case& c : cases) {
        UserFolders folders = user;
        if (!c.runtime)
            folders.runtime.clear();
        UseLayout(ResolveLayout(root + "/usr/bin", folders, 4242));
        const QString state = root + c.state;
        EXPECT_TRUE(ActiveLayout().perUser);
        EXPECT_EQ(root + "/home/config/veltro/Veltro.ini", SettingsFilePath());
        EXPECT_EQ(root + "/usr/share/veltro/inifile/Veltro.ini", DefaultSettingsFilePath());
        EXPECT_EQ(state + "/4242", RunFolder());
        EXPECT_EQ(state + "/4242/work", WorkFolder());
        EXPECT_EQ(state + "/4242/AnalysisResult.txt", ResultFilePath());
        EXPECT_EQ(state, ActiveLayout().lockFolder);
        EXPECT_EQ(root + "/usr/share/veltro/help", HelpFolder());
        EXPECT_EQ(root + "/usr/lib/veltro/libveltro.so", LibraryPath());
    }
}

TEST_F(LayoutTest, AWritableReadyToRunFolderKeepsEverythingBesideTheProgram)
{
    // A build's app/ folder, and a bin/ with no installed data beside it.
    for (const QString& program : {ProgramFolder, root + "/home/bin"}) {
        ASSERT_TRUE(QDir().mkpath(program));
        const Layout layout = ResolveLayout(program, user, 4242);
        EXPECT_FALSE(layout.perUser) << program.toStdString();
        EXPECT_TRUE(layout.settingsFile.isEmpty() && layout.runFolder.isEmpty() && layout.libraryFolder.isEmpty());
    }
    UseLayout(ResolveLayout(ProgramFolder, user, 4242));
    EXPECT_EQ(ProgramFolder + "/inifile/Veltro.ini", SettingsFilePath());
    EXPECT_EQ(ProgramFolder, RunFolder());
    EXPECT_TRUE(DefaultSettingsFilePath().isEmpty());
    EXPECT_TRUE(PrepareUserFolders());
    EXPECT_FALSE(QDir(root + "/home/config/veltro").exists());
}

// The runner and the language server keep a placed layout instead of the program's globals:
// it must name the very files the program's path functions name.
TEST_F(LayoutTest, APlacedLayoutNamesWhatTheProgramsPathsName)
{
    for (const QString& program : {ProgramFolder, root + "/usr/bin"}) {
        const Layout placed = PlacedLayout(ResolveLayout(program, user, 4242), program);
        ProgramFolder = program;
        UseLayout(ResolveLayout(program, user, 4242));
        EXPECT_EQ(SettingsFilePath(), placed.settingsFile) << program.toStdString();
        EXPECT_EQ(DefaultSettingsFilePath(), placed.defaultsFile) << program.toStdString();
        EXPECT_EQ(RunFolder(), placed.runFolder) << program.toStdString();
        EXPECT_EQ(LibraryPath(), LibraryFile(placed)) << program.toStdString();
        EXPECT_EQ(HelpFolder(), HelpFolder(placed)) << program.toStdString();
    }
}

TEST_F(LayoutTest, AProgramFolderTheUserCannotWriteIsUsedPerUserWithItsOwnDefaults)
{
    const QString program = root + "/readonly";
    ASSERT_TRUE(QDir().mkpath(program + "/inifile"));
    ASSERT_TRUE(
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Root may write anywhere: the layout is then resolved as "nobody", in a child process.
    auto resolve = [&] {
        const Layout layout = ResolveLayout(program, user, 7);
        return layout.perUser && layout.defaultsFile == program + "/inifile/Veltro.ini" &&
               layout.libraryFolder == program && layout.runFolder == root + "/run/veltro/7";
    };
    bool resolved = false;
    if (geteuid() != 0) {
        resolved = resolve();
    } else {
        // "nobody" must reach the folder, so that only its own permissions decide.
        ASSERT_TRUE(QFile::setPermissions(root, QFile::permissions(root) | QFile::ReadOther | QFile::ExeOther));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0 && resolve() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        resolved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(resolved);
}

TEST_F(LayoutTest, TheUsersCopyIsSeededOnceAndNeverOverwritten)
{
    Install();
    ASSERT_TRUE(PrepareUserFolders());
    const QByteArray defaults = ReadBytes(DefaultSettingsFilePath());
    EXPECT_EQ(defaults, ReadBytes(SettingsFilePath()));
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner,
              QFile::permissions(RunFolder()) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));

    WriteIniString("CONFIG", "C00007", "0");
    const QByteArray changed = ReadBytes(SettingsFilePath());
    EXPECT_TRUE(changed.contains("C00007=0"));
    EXPECT_EQ(defaults, ReadBytes(DefaultSettingsFilePath()));  // the installed file stays as it was
    ASSERT_TRUE(PrepareUserFolders());
    EXPECT_EQ(changed, ReadBytes(SettingsFilePath()));

    // Without defaults to copy the seeding fails; start-up skips that silently.
    QFile::remove(SettingsFilePath());
    QFile::remove(DefaultSettingsFilePath());
    EXPECT_FALSE(PrepareUserFolders());
}

TEST_F(LayoutTest, KeysTheUsersCopyLacksTakeTheDefaults)
{
    Install();
    QDir().mkpath(root + "/home/config/veltro");
    // An older version's copy: no C00007, no ANALYSISNAME, an empty value of its own.
    WriteBytes(SettingsFilePath(), Cp932("[CONFIG]\r\nC00001=0\r\nC00062=\r\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
        bool warned;
    } cases[] = {
        {"CONFIG", "C00001", "0", false},                 // the user's value wins
        {"config", "c00007", "1", false},                 // missing here, from the defaults
        {"ANALYSISNAME", "N00001", "既定の名前", false},  // a whole section from the defaults
        {"CONFIG", "C00062", "", true},                   // the user emptied it: as ever, a warning
        {"CONFIG", "C00099", "", true},                   // in neither file
    };
    for (const Case& c : cases) {
        recorder.messages.clear();
        EXPECT_EQ(QString::fromUtf8(c.expected), GetIniString(c.section, c.key)) << c.key;
        EXPECT_EQ(c.warned ? 1u : 0u, recorder.messages.size()) << c.key;
    }

    // Beside the program there are no defaults to ask.
    UseLayout(Layout{});
    WriteSettings("[CONFIG]\r\nC00001=0\r\n");
    recorder.messages.clear();
    EXPECT_EQ(QString(), GetIniString("CONFIG", "C00007"));
    EXPECT_EQ(1u, recorder.messages.size());
}

TEST_F(LayoutTest, ExitRemovesTheRunFolderButNeverAUsersFile)
{
    Install();
    ASSERT_TRUE(PrepareUserFolders());
    PrepareWorkFolder();
    WriteBytes(ResultFilePath(), "r");
    WriteBytes(WorkFolder() + "/a.c", "x");
    ExitCleanup();
    EXPECT_FALSE(QDir(RunFolder()).exists());
    EXPECT_TRUE(QFile::exists(SettingsFilePath()));

    ASSERT_TRUE(PrepareUserFolders());
    PrepareWorkFolder();
    WriteBytes(WorkFolder() + "/notes.txt", "keep");
    ExitCleanup();
    EXPECT_EQ(QByteArray("keep"), ReadBytes(WorkFolder() + "/notes.txt"));
}

TEST_F(LayoutTest, RunFoldersOfProgramsThatDiedAreCleanedOnlyUnderTheLock)
{
    const QString state = root + "/run/veltro";
    auto leave = [&](const char* run, std::initializer_list<const char*> names) {
        QDir().mkpath(state + "/" + run + "/work");
        for (const char* name : names)
            WriteBytes(state + "/" + run + "/" + name, "x");
    };
    auto entries = [&](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    };
    leave("555", {"AnalysisResult.txt", "work/a.c", "work/a.c_tmp", "work/a.c_token"});
    leave("1234", {"work/b.c", "work/notes.txt"});
    QDir().mkpath(state + "/keep");
    Install(4242);
    ASSERT_TRUE(PrepareUserFolders());

    PrepareWorkFolder();  // the lock is not held: nothing of the others is touched
    EXPECT_EQ(QStringList({"1234", "4242", "555", "keep"}), entries(state));

    ASSERT_TRUE(AcquireSingleInstanceLock());
    PrepareWorkFolder();
    EXPECT_EQ(QStringList({"1234", "4242", "keep", "veltro.lock"}), entries(state));
    EXPECT_EQ(QStringList({"notes.txt"}), entries(state + "/1234/work"));  // a user's own file stays
    ReleaseSingleInstanceLock();
}

TEST_F(LayoutTest, InstalledTheLockBelongsToTheUserNotToTheProgramFolder)
{
    // Two installations (two prefixes) started by one user: the second start is refused.
    ASSERT_TRUE(QDir(root).mkpath("opt/bin") && QDir(root).mkpath("opt/share/veltro"));
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UseLayout(ResolveLayout(root + "/opt/bin", user, getpid()));
        char ok = AcquireSingleInstanceLock() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(1, read(ready[0], &ok, 1));
    EXPECT_EQ('y', ok);
    Install();
    EXPECT_FALSE(AcquireSingleInstanceLock());
    // Another user (other runtime folder) starts freely.
    user.runtime = root + "/home/cache";
    Install();
    EXPECT_TRUE(AcquireSingleInstanceLock());
    ReleaseSingleInstanceLock();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
