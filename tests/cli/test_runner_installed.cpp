// The runner installed under a prefix (bin/, lib/veltro/, share/veltro/): its settings come
// from --settings, else the user's copy, else the installed defaults, and it never writes any.
#include "runner_harness.h"

namespace {

class InstalledRunnerTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        for (const char* sub : {"usr/bin", "usr/lib/veltro", "usr/share/veltro/inifile", "config"})
            ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
        ASSERT_TRUE(QFile::copy(VELTRO_CHECK, Path("usr/bin/veltro-check")));
        ASSERT_TRUE(QFile::copy(VELTRO_APP_DIR "/libveltro.so", Path("usr/lib/veltro/libveltro.so")));
        ASSERT_TRUE(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", Path("usr/share/veltro/inifile/Veltro.ini")));
        Write("bad.c", BadSource());
    }

    // Which of the two findings of BadSource are reported: gets (item 164), no default (item 62).
    Outcome Check(const QStringList& options)
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
        process.setProcessEnvironment(env);
        process.start(Path("usr/bin/veltro-check"), options + QStringList{"--ng-only", "bad.c"});
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
};

TEST_F(InstalledRunnerTest, SettingsComeFromTheOptionThenTheUsersCopyThenTheDefaults)
{
    QFile defaults(Path("usr/share/veltro/inifile/Veltro.ini"));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    QByteArray withoutGets = defaults.readAll();
    withoutGets.replace("C00164=1", "C00164=0");
    Write("own.ini", withoutGets);

    struct Case {
        const char* userCopy;  // nullptr: the user has none
        bool option;           // --settings own.ini (item 164 off)
        bool gets;
        bool noDefault;
    } cases[] = {
        {nullptr, false, true, true},                      // the installed defaults
        {"[CONFIG]\r\nC00062=0\r\n", false, true, false},  // an older copy: the rest from the defaults
        {"[CONFIG]\r\nC00062=0\r\n", true, false, true},   // the option wins, unmixed
    };
    for (const Case& c : cases) {
        QFile::remove(Path("config/veltro/Veltro.ini"));
        if (c.userCopy)
            Write("config/veltro/Veltro.ini", c.userCopy);
        const QByteArray before = Read("config/veltro/Veltro.ini");
        const Outcome o = Check(c.option ? QStringList{"--settings", "own.ini"} : QStringList{});
        EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
        EXPECT_EQ(c.gets, o.out.contains("bad.c:4: [item 164]")) << o.out.toStdString();
        EXPECT_EQ(c.noDefault, o.out.contains("bad.c:5: [item 62]")) << o.out.toStdString();
        EXPECT_EQ(before, Read("config/veltro/Veltro.ini"));  // never seeded, never written
        EXPECT_EQ(c.userCopy != nullptr, QFileInfo::exists(Path("config/veltro")));
    }
}

// A veltro.ini holds only what it changes: the rest comes from the user's copy, then the
// defaults, each file's values checked as its own.
TEST_F(InstalledRunnerTest, AVeltroIniTakesWhatItLacksFromTheUsersCopyThenTheDefaults)
{
    struct Case {
        const char* project;   // veltro.ini beside bad.c
        const char* userCopy;  // nullptr: the user has none
        int exit;
        bool gets;
        bool noDefault;
    } cases[] = {
        {"[CONFIG]\r\nC00164=0\r\n", nullptr, 1, false, true},  // ASCII alone, the rest from the defaults
        {"[CONFIG]\r\nC00164=0\r\n", "[CONFIG]\r\nC00062=0\r\n", 1, false, false},         // the user's copy next
        {"[CONFIG]\nc00062=1\n", "[CONFIG]\r\nC00062=0\r\nC00164=0\r\n", 1, false, true},  // the nearest wins
        {"; only a comment\n", "[CONFIG]\r\nC00164=0\r\n", 1, false, true},
        {"[ANALYSISNO]\r\nA00001=5\r\n", nullptr, 2, false, false},                // its own value still checked
        {"[CONFIG]\r\nC00164=0\r\n", "[RADER]\r\nS00062=x\r\n", 2, false, false},  // so is the user's
    };
    for (const Case& c : cases) {
        QFile::remove(Path("config/veltro/Veltro.ini"));
        if (c.userCopy)
            Write("config/veltro/Veltro.ini", c.userCopy);
        Write("veltro.ini", c.project);
        const Outcome o = Check({});
        EXPECT_EQ(c.exit, o.exitCode) << c.project << "\n" << o.err.toStdString();
        EXPECT_EQ(c.gets, o.out.contains("bad.c:4: [item 164]")) << c.project << o.out.toStdString();
        EXPECT_EQ(c.noDefault, o.out.contains("bad.c:5: [item 62]")) << c.project << o.out.toStdString();
        if (c.exit == 2) {
            EXPECT_TRUE(o.err.contains(c.userCopy ? "S00062=x" : "A00001=5")) << o.err.toStdString();
        }
    }
    // The value at fault is named with the file it came from when that is not the veltro.ini.
    const Outcome o = Check({});
    EXPECT_TRUE(o.err.contains(Path("config/veltro/Veltro.ini").toUtf8())) << o.err.toStdString();
}

TEST_F(InstalledRunnerTest, AFileNamedOnTheCommandLineIsNotFilledUpFromTheDefaults)
{
    Write("partial.ini", "[CONFIG]\r\nC00062=1\r\n");
    const Outcome o = Check({"--settings", "partial.ini"});
    EXPECT_EQ(2, o.exitCode);
    EXPECT_TRUE(o.err.contains("partial.ini")) << o.err.toStdString();
}

}  // namespace
