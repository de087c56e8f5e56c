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

TEST_F(InstalledRunnerTest, AFileNamedOnTheCommandLineIsNotFilledUpFromTheDefaults)
{
    Write("partial.ini", "[CONFIG]\r\nC00062=1\r\n");
    const Outcome o = Check({"--settings", "partial.ini"});
    EXPECT_EQ(2, o.exitCode);
    EXPECT_TRUE(o.err.contains("partial.ini")) << o.err.toStdString();
}

}  // namespace
