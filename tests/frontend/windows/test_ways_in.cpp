// The ways into a run besides the button: a double-click and a drop on the main window, the
// file named on the command line, and that file handed to the program already running; the
// file list that follows its folder and the folder remembered for the next session.
#include "F_AnalysisMenu.h"
#include "F_AnalysisResult.h"
#include "file_names.h"
#include "window_instance.h"
#include "window_main.h"
#include "window_test_support.h"
#include "workfolder.h"

#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <unistd.h>

Q_DECLARE_METATYPE(MessageAnswer)

namespace {

const char kSource[] = "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n";

// Drags `url` onto `window` and drops it there; whether the window took the drag.
bool Drop(QWidget* window, const QUrl& url)
{
    QMimeData data;
    data.setUrls({url});
    const QPoint centre = window->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return true;
}

bool Drop(QWidget* window, const QString& path)
{
    return Drop(window, QUrl::fromLocalFile(path));
}

// Whether a program takes files on this program folder's socket.
bool Listening()
{
    QLocalSocket probe;
    probe.connectToServer(InstanceServerName());
    return probe.waitForConnected(100);
}

}  // namespace

class WaysInTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;
    QString folder;

    void ExpectRunOf(const QString& name)
    {
        // A one-element vector built in place trips a false -Wfree-nonheap-object in GCC 12.
        QTRY_COMPARE(env.dialogs.size(), size_t(1));
        QCOMPARE(env.dialogs[0], QStringLiteral("F_AnalysisResult2"));
        QCOMPARE(env.messages.size(), size_t(1));  // the question only
        QCOMPARE(env.messages[0].text, name + QStringLiteral("ファイルの解析をおこないます。よろしいですか？"));
        QCOMPARE(SourceFilePath, folder + "/" + name);
    }

    // Main() loads the settings itself: the shipped file, so that no name is missing.
    void UseShippedSettings()
    {
        QFile::remove(ProgramFolder + "/inifile/Veltro.ini");
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", ProgramFolder + "/inifile/Veltro.ini"));
    }

private slots:
    void init()
    {
        env.Begin();
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        env.WriteSettings("[CONFIG]\r\nC00164=1\r\n[ANALYSISNAME]\r\nN00164=gets関数の使用\r\n");
        ItemEnabled[164] = 1;
        folder = env.Source("a.c", kSource);
    }
    void cleanup()
    {
        ReleaseSingleInstanceLock();
        env.End();
    }

    // Names are the file system's bytes: a Shift_JIS name is listed readably, dropped,
    // analysed, opened in the viewer and saved, each by its real bytes.
    void AShiftJisNamedFileGoesThroughEveryStep()
    {
        const QByteArray name = "\x83\x65\x83\x58\x83\x67.c";  // テスト.c
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        std::FILE* file = std::fopen(path.constData(), "wb");
        QVERIFY(file);
        std::fputs(kSource, file);
        std::fclose(file);
        auto readReal = [&] {
            QFile real;
            std::FILE* in = std::fopen(path.constData(), "rb");
            return in && real.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? real.readAll()
                                                                                          : QByteArray();
        };

        F_AnalysisMenu window(ProgramSettings);
        env.ShowPlainly(&window);
        QVERIFY(Drop(&window, QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))));
        ExpectRunOf(QStringLiteral("テスト.c"));
        auto* list = Child<QListWidget>(&window, "File1");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("a.c"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("テスト.c"));
        QCOMPARE(window.SelectedFileBytes(), name);
        QCOMPARE(Request.NgCount[0], 1);
        QCOMPARE(env.WorkFiles(), QStringList());  // the copy, too, went by its bytes

        // The detail opens the viewer on the file; an edit saved there lands in it.
        QString viewerLabel;
        QString viewerText;
        env.onModal = [&](QDialog* dialog) {
            viewerLabel = dialog->findChild<QLabel*>("Label2")->text();
            auto* box = dialog->findChild<QTextEdit*>("RichTextBox1");
            viewerText = box->toPlainText();
            box->textCursor().insertText(QStringLiteral("    fgets(b, sizeof b, stdin);"));
            dialog->findChild<QPushButton*>("Command2")->click();
        };
        env.messages.clear();
        DetailItemNo = 164;
        {
            F_AnalysisResult detail(ProgramSettings, DetailItemNo);
            detail.findChild<QListWidget*>("List1")->setCurrentRow(2);
            detail.List1_DblClick();
        }
        QCOMPARE(viewerLabel, folder + QStringLiteral("/テスト.c"));
        QVERIFY(viewerText.contains("gets(b);"));
        QCOMPARE(readReal(), QByteArray(kSource).replace("    gets(b);", "    fgets(b, sizeof b, stdin);"));
        QCOMPARE(CFileNames(QFile::encodeName(folder)), QList<QByteArray>({"a.c", name}));  // no stray file
        QCOMPARE(Request.NgCount[0], 0);  // the offered second run took the saved file
        unlink(path.constData());
    }

    void DoubleClickAndDropRunAfterTheQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<MessageAnswer>("answer");
        for (const char* way : {"double-click", "drop"}) {
            QTest::addRow("%s, OK", way) << way << MessageAnswer::Ok;
            QTest::addRow("%s, cancel", way) << way << MessageAnswer::Cancel;
        }
    }
    void DoubleClickAndDropRunAfterTheQuestion()
    {
        QFETCH(QString, way);
        QFETCH(MessageAnswer, answer);
        F_AnalysisMenu window(ProgramSettings);
        env.ShowPlainly(&window);
        env.answers.push_back(answer);
        if (way == "double-click") {
            window.ShowFolder(folder);
            auto* list = Child<QListWidget>(&window, "File1");
            const QPoint at = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            QVERIFY(Drop(&window, folder + "/a.c"));
            QTRY_COMPARE(window.FileFolder(), folder);
            QCOMPARE(window.SelectedFileName(), QStringLiteral("a.c"));
        }
        if (answer == MessageAnswer::Ok) {
            ExpectRunOf("a.c");
        } else {
            QTRY_COMPARE(env.messages.size(), size_t(2));
            QCOMPARE(env.messages[1].text, QStringLiteral("キャンセルしました。"));
            QVERIFY(env.dialogs.empty());
        }
    }

    void OnlyCFilesMayBeDropped()
    {
        env.Source("notes.txt", "x");
        F_AnalysisMenu window(ProgramSettings);
        QVERIFY(!Drop(&window, folder + "/notes.txt"));
        QVERIFY(env.messages.empty());
        QVERIFY(Drop(&window, folder + "/gone.c"));  // taken, then found missing
        QTRY_COMPARE(env.messages.size(), size_t(1));
        QVERIFY(env.messages[0].text.startsWith(QStringLiteral("解析できるのは .c ファイルです。")));
        QVERIFY(env.dialogs.empty());
    }

    void TheFileListFollowsItsFolderAndKeepsTheSelection()
    {
        F_AnalysisMenu window(ProgramSettings);
        window.ShowFolder(folder);
        auto* list = Child<QListWidget>(&window, "File1");
        list->setCurrentRow(0);
        env.Source("b.c", "int b;\n");
        QTRY_COMPARE(ItemTexts(list), QStringList({"a.c", "b.c"}));
        QCOMPARE(window.SelectedFileName(), QStringLiteral("a.c"));
        QFile::remove(folder + "/a.c");
        QTRY_COMPARE(ItemTexts(list), QStringList({"b.c"}));
        QCOMPARE(window.SelectedFileName(), QString());
    }

    void TheNextSessionOpensInTheLastFolder()
    {
        {
            F_AnalysisMenu first(ProgramSettings);
            first.ShowFolder(folder);
        }
        F_AnalysisMenu second(ProgramSettings);
        QCOMPARE(second.FileFolder(), folder);
        QDir(folder).removeRecursively();  // gone since: the home folder, as on a first run
        F_AnalysisMenu third(ProgramSettings);
        QCOMPARE(third.FileFolder(), QDir::homePath());
        QVERIFY(third.FileFolder() != QDir::currentPath());  // never the program's folder
    }

    void TheFileOnTheCommandLineIsAnalysedAtOnce()
    {
        UseShippedSettings();
        QDir::setCurrent(folder);  // a relative name is the starting folder's
        QPointer<F_AnalysisMenu> window = Main("a.c");
        QVERIFY(window);
        ExpectRunOf("a.c");
        window->close();
        QTRY_VERIFY(!window);
    }

    void ANameThatIsNoCFileSaysSo()
    {
        UseShippedSettings();
        QPointer<F_AnalysisMenu> window = Main(folder + "/missing.c");
        QVERIFY(window);
        QTRY_COMPARE(env.messages.size(), size_t(1));
        QVERIFY(env.messages[0].text.startsWith(QStringLiteral("解析できるのは .c ファイルです。")));
        QVERIFY(env.dialogs.empty());
        window->close();
        QTRY_VERIFY(!window);
    }

    void WithTheProgramRunningTheFileGoesToIt()
    {
        UseShippedSettings();
        // The running program holds the lock; its part is played here, where the run can be
        // watched: this window takes over the program's socket.
        QProcess running;
        QVERIFY(env.StartRunningProgram(&running));
        QTRY_VERIFY(Listening());  // before its socket is taken over
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);

        // A second start with a file: no window, no refusal; the running one runs it.
        QCOMPARE(Main(folder + "/a.c"), nullptr);
        ExpectRunOf("a.c");

        // Without a file the running one comes forward, and nothing is said.
        receiver.showMinimized();
        env.messages.clear();
        QCOMPARE(Main(), nullptr);
        QVERIFY(env.messages.empty());
        QTRY_VERIFY(!receiver.isMinimized());
        QVERIFY(receiver.isVisible());
        running.kill();
        running.waitForFinished();
    }

    // A run under another open window would stack a second summary on it: the file waits
    // until the windows are closed, and is asked about then.
    void AFileHandedOverWhileAnotherWindowIsOpenWaitsForIt()
    {
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);
        auto other = std::make_unique<QDialog>();
        other->setModal(true);
        env.guard.allowed << other.get();
        other->show();
        QCOMPARE(HandOffFile(folder + "/a.c"), HandOffAnswer::Taken);
        auto* line = Child<QStatusBar>(&receiver, "StatusBar1");
        QTRY_COMPARE(line->currentMessage(), QStringLiteral("開いている画面を閉じると解析します: a.c"));
        QVERIFY(env.messages.empty());
        QVERIFY(env.dialogs.empty());
        other->hide();
        ExpectRunOf("a.c");
        QVERIFY(line->currentMessage().isEmpty());
    }

    // The second start says what the running program refused, and runs nothing there.
    void ANameTheRunningProgramRefusesIsSaidByTheSecondStart()
    {
        UseShippedSettings();
        QProcess running;
        QVERIFY(env.StartRunningProgram(&running));
        QTRY_VERIFY(Listening());
        F_AnalysisMenu receiver(ProgramSettings);
        ListenForFiles(&receiver);
        QCOMPARE(Main(folder + "/missing.c"), nullptr);
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("解析できるのは .c ファイルです。\n") + folder + "/missing.c");
        QTest::qWait(50);
        QVERIFY(env.dialogs.empty());
        QCOMPARE(env.messages.size(), size_t(1));
        running.kill();
        running.waitForFinished();
    }

    void WithNobodyListeningTheSecondStartRefuses()
    {
        UseShippedSettings();
        QProcess running;
        QVERIFY(env.StartRunningProgram(&running));
        QTRY_VERIFY(Listening());
        QLocalServer::removeServer(InstanceServerName());  // a program that takes no files
        QCOMPARE(HandOffFile(folder + "/a.c"), HandOffAnswer::NoAnswer);
        QCOMPARE(Main(folder + "/a.c"), nullptr);
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("Veltroは既に起動されています。"));
        running.kill();
        running.waitForFinished();
    }
};

QTEST_MAIN(WaysInTest)
#include "test_ways_in.moc"
