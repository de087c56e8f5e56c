// Start-up: the working folder, the settings, the main window, and a second start refused.
#include "F_AnalysisConfig.h"
#include "F_AnalysisMenu.h"
#include "advice.h"
#include "layout.h"
#include "window_main.h"
#include "window_test_support.h"
#include "workfolder.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <algorithm>

class StartupTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    void init() { env.Begin(); }
    void cleanup()
    {
        ReleaseSingleInstanceLock();
        UseLayout(Layout{});
        env.End();
    }

    void StartUpEmptiesTheWorkingFolderAndOpensTheMainWindowNotModal()
    {
        for (const char* name : {"a.c", "a.c_tmp", "a.c_token", "notes.txt"})
            WriteBytes(WorkFolder() + "/" + name, "x");
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", ProgramFolder + "/inifile/Veltro.ini"));
        QDir::setCurrent(ProgramFolder + "/src");

        QPointer<F_AnalysisMenu> window = Main();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        QCOMPARE(QDir::currentPath(), QDir(ProgramFolder).canonicalPath());
        QCOMPARE(env.WorkFiles(), QStringList({"notes.txt"}));
        QVERIFY(env.messages.empty());
        QCOMPARE(ItemEnabled[62], 1);              // settings loaded
        QCOMPARE(Request.ItemNo[0], uint32_t(1));  // and the request built from them
        QVERIFY(!AdviceText(62).isEmpty());

        window->close();  // deletes itself and cleans up
        QTRY_VERIFY(!window);
        QCOMPARE(env.WorkFiles(), QStringList({"notes.txt"}));
    }

    void WithoutSettingsOrWorkingFolderOneWarningThenTheMainWindow()
    {
        QDir(ProgramFolder + "/inifile").removeRecursively();
        QDir(WorkFolder()).removeRecursively();
        QPointer<F_AnalysisMenu> window = Main();
        QVERIFY(window);
        QVERIFY(QDir(WorkFolder()).exists());
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("GetIniString Error"));
        window->close();
        QTRY_VERIFY(!window);
        QVERIFY(!QDir(WorkFolder()).exists());
    }

    void InstalledTheUsersCopyIsSeededAndTheDialogSavesThere()
    {
        const QString root = ProgramFolder;
        QVERIFY(QDir(root).mkpath("usr/bin") && QDir(root).mkpath("usr/share/veltro/inifile") &&
                QDir(root).mkpath("usr/lib/veltro"));
        const QString defaults = root + "/usr/share/veltro/inifile/Veltro.ini";
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", defaults));
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/libveltro.so", root + "/usr/lib/veltro/libveltro.so"));
        const QByteArray installed = ReadBytes(defaults);
        UseLayout(ResolveLayout(root + "/usr/bin", {root + "/home/config", QString(), root + "/home/cache"}, 99));
        const QString runFolder = root + "/home/cache/veltro/99";
        const QString userCopy = root + "/home/config/veltro/Veltro.ini";

        QPointer<F_AnalysisMenu> window = Main();
        QVERIFY(window);
        QCOMPARE(ReadBytes(userCopy), installed);
        QCOMPARE(QDir::currentPath(), QDir(runFolder).canonicalPath());  // where the library writes its result
        QVERIFY(QDir(runFolder + "/work").exists());
        QVERIFY(env.messages.empty());
        QCOMPARE(ItemEnabled[62], 1);

        // A run: the library from lib/veltro writes its result where the windows read it.
        window->ShowFolder(env.Source("a.c", "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n}\r\n"));
        auto* files = Child<QListWidget>(window, "File1");
        files->setCurrentItem(files->findItems("a.c", Qt::MatchExactly).value(0));
        Child<QPushButton>(window, "Command1")->click();
        QCOMPARE(env.dialogs, std::vector<QString>({"F_AnalysisResult2"}));
        QVERIFY(QFile::exists(runFolder + "/AnalysisResult.txt"));
        QVERIFY(env.WorkFiles().isEmpty());
        {
            F_AnalysisConfig dialog(ProgramSettings);
            Child<QCheckBox>(&dialog, "Check_62")->setChecked(false);
            Child<QPushButton>(&dialog, "Command17")->click();
        }
        QVERIFY(ReadBytes(userCopy).contains("\r\nC00062=0\r\n"));
        QCOMPARE(ReadBytes(defaults), installed);

        window->close();
        QTRY_VERIFY(!window);
        QVERIFY(!QDir(runFolder).exists());
        QVERIFY(QDir(root + "/usr/bin").isEmpty());  // nothing written beside the program
    }

    void ASecondStartOfTheProgramIsRefused()
    {
        QProcess first;
        QVERIFY(env.StartRunningProgram(&first));

        const QString elsewhere = ProgramFolder + "/src";
        QDir::setCurrent(elsewhere);
        QCOMPARE(Main(), nullptr);
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("Veltroは既に起動されています。"));
        QCOMPARE(env.messages[0].title, QStringLiteral("Veltro"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Information);
        QCOMPARE(env.messages[0].buttons, MessageButtons::Ok);
        QCOMPARE(QDir::currentPath(), elsewhere);  // nothing else happened
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                !std::any_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<F_AnalysisMenu*>(w) != nullptr; }));

        first.kill();
        first.waitForFinished();
        QPointer<F_AnalysisMenu> window = Main();  // the first one has gone
        QVERIFY(window);
        window->close();
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
