// Start-up: the working folder, the settings, the main window, and a second start refused.
#include "F_AnalysisMenu.h"
#include "advice.h"
#include "window_main.h"
#include "window_test_support.h"
#include "workfolder.h"

#include <QPointer>
#include <QProcess>
#include <algorithm>

class StartupTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    void init() { env.Begin(); }
    void cleanup()
    {
        ReleaseSingleInstanceLock();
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
