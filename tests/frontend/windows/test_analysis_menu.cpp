// The main window: the file lists, every message of a run, the summary after a successful
// run, the library that cannot be loaded, the menus and the exit cleanup.
#include "F_AnalysisMenu.h"
#include "F_AnalysisResult2.h"
#include "analysis_run.h"
#include "window_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>

// Lets QTest::addColumn and QFETCH carry MessageIcon values in data-driven rows.
Q_DECLARE_METATYPE(MessageIcon)

namespace {

// Makes the item whose text equals `name` exactly the current one in the "File1" list; returns
// false when the list does not show that name.
bool SelectFile(F_AnalysisMenu* window, const QString& name)
{
    auto* list = Child<QListWidget>(window, "File1");
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentItem(found.first());
    return true;
}

// A CRLF source whose gets call gives item 164 one finding (NG, count 1) in the summary test.
const char kSourceWithFinding[] = "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n";

}  // namespace

// Each test slot runs between init and cleanup. env records every message box, modal dialog, hook
// call and help page the window produces, and queues the answers the message boxes return.
class AnalysisMenuTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

    // A main window showing the test's source folder with `name` selected.
    std::unique_ptr<F_AnalysisMenu> WindowWith(const QString& name, const QByteArray& bytes)
    {
        // Writes the file into the test's source folder and returns that folder.
        const QString folder = env.Source(name, bytes);
        auto window = std::make_unique<F_AnalysisMenu>(ProgramSettings);
        window->ShowFolder(folder);
        // A warning rather than a failure, because the helper must still return a window; a
        // missing file then shows up as a failure in the test itself.
        if (!SelectFile(window.get(), name))
            qWarning("file not listed");
        return window;
    }

    // Checks the usual two-box shape of a run: the OK/Cancel question, then exactly one OK-only
    // result box with the given text and icon, shown with no busy pointer and with no override
    // cursor left over afterwards.
    void ExpectOneMessageAfterTheQuestion(const QString& text, MessageIcon icon)
    {
        QCOMPARE(env.messages.size(), size_t(2));
        QCOMPARE(env.messages[0].buttons, MessageButtons::OkCancel);
        QCOMPARE(env.messages[1].text, text);
        QCOMPARE(env.messages[1].title, QStringLiteral("メッセージ"));
        QCOMPARE(env.messages[1].icon, icon);
        QCOMPARE(env.messages[1].buttons, MessageButtons::Ok);
        QVERIFY(!env.messages[1].busyPointer);
        QVERIFY(!QApplication::overrideCursor());
    }

private slots:
    void init()
    {
        env.Begin();
        // Each test starts from the real analysis library; some tests switch to another path after
        // init.
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        // Names items 13 and 164, the ones the tests enable, so that the summary grid can show
        // their names.
        env.WriteSettings("[ANALYSISNAME]\nN00013=禁止関数\nN00164=gets関数の使用\n");
    }
    void cleanup() { env.End(); }

    void ControlsCaptionsAndMenus()
    {
        F_AnalysisMenu window(ProgramSettings);
        QCOMPARE(window.windowTitle(), QStringLiteral("Veltro"));
        // The tests find every control by these object names, so each must exist.
        for (const char* name : {"Drive1", "Dir1", "File1", "StatusBar1", "Picture1", "Picture2"})
            QVERIFY2(window.findChild<QWidget*>(QString::fromLatin1(name)), name);
        QCOMPARE(Child<QPushButton>(&window, "Command1")->text(), QStringLiteral("ソース解析"));
        QCOMPARE(Child<QPushButton>(&window, "Command3")->text(), QStringLiteral("　解析項目設定"));
        QCOMPARE(Child<QMenu>(&window, "ANA_CONFIG")->title(), QStringLiteral("設定(&C)"));
        QCOMPARE(Child<QAction>(&window, "ANALYSIS_CONFIG")->text(), QStringLiteral("解析項目設定(&A)"));
        QCOMPARE(Child<QAction>(&window, "SYUURYOU")->text(), QStringLiteral("終了(&X)"));
        QCOMPARE(Child<QMenu>(&window, "HELP")->title(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(Child<QAction>(&window, "HELPTOOL")->text(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(Child<QAction>(&window, "VERSION")->text(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
        // A first start opens on the user's home, not the program's (current) folder.
        QCOMPARE(window.FileFolder(), QDir::homePath());
    }

    void TheFileListShowsOnlyCFilesInAnyLetterCase()
    {
        for (const char* name : {"a.c", "B.C", "c.cc", "d.c_tmp", "e.h", "f.c.txt", "noext"})
            env.Source(QString::fromLatin1(name), "int x;\n");
        QDir(ProgramFolder + "/src").mkdir("sub.c");
        F_AnalysisMenu window(ProgramSettings);
        window.ShowFolder(ProgramFolder + "/src");
        QCOMPARE(window.FileFolder(), ProgramFolder + "/src");
        // Only names ending in ".c", in any letter case, are listed; the ".cc", ".c_tmp", ".h",
        // ".c.txt" and extensionless files are left out, and so is the folder "sub.c".
        QCOMPARE(ItemTexts(Child<QListWidget>(&window, "File1")), QStringList({"a.c", "B.C"}));
        // Showing a folder selects no file.
        QCOMPARE(window.SelectedFileName(), QString());
    }

    void NoFileSelected()
    {
        env.Source("a.c", "int x;\n");
        F_AnalysisMenu window(ProgramSettings);
        window.ShowFolder(ProgramFolder + "/src");
        Child<QPushButton>(&window, "Command1")->click();
        // With no selection there is no question, only this single message, and no copy is made.
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("ファイルを選択してください。"));
        QCOMPARE(env.messages[0].title, QStringLiteral("メッセージ"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Information);
        QVERIFY(!env.messages[0].busyPointer);
        QVERIFY(env.WorkFiles().isEmpty());
    }

    void CancelAtTheQuestion()
    {
        auto window = WindowWith("a.c", "int x;\n");
        // The queued answer is what the question box returns.
        env.answers.push_back(MessageAnswer::Cancel);
        Child<QPushButton>(window.get(), "Command1")->click();
        QCOMPARE(env.messages[0].text, QStringLiteral("a.cファイルの解析をおこないます。よろしいですか？"));
        QCOMPARE(env.messages[0].title, QStringLiteral("確認メッセージ"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Question);
        // The busy pointer is already shown while the question is asked, unlike the boxes that
        // follow it.
        QVERIFY(env.messages[0].busyPointer);
        ExpectOneMessageAfterTheQuestion(QStringLiteral("キャンセルしました。"), MessageIcon::Information);
        // Cancelling before any copy leaves the working folder empty and opens no summary.
        QVERIFY(env.WorkFiles().isEmpty());
        QVERIFY(env.dialogs.empty());
    }

    void EachStatusShowsItsMessageAndKeepsTheCopies_data()
    {
        QTest::addColumn<bool>("realLibrary");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("enableItems");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageIcon>("icon");
        // Rows 1 and 2 run the real library; the others use VELTRO_STATUS_LIBRARY, whose status is
        // the number the copied source starts with.
        QTest::newRow("1 unterminated literal")
            << true << QByteArray("int x;\nchar* s = \"open;\nint y;\n") << true
            << QStringLiteral("字句解析に失敗しました。\n2 行: 文字列または文字定数が行末で閉じられていない")
            << MessageIcon::Critical;
        // With item 13 left off no item is enabled, and the library reports that no items were
        // found.
        QTest::newRow("2 every item disabled")
            << true << QByteArray("int x;\n") << false << QStringLiteral("解析項目が見つかりません。")
            << MessageIcon::Information;
        QTest::newRow("3") << false << QByteArray("3\n") << true << QStringLiteral("解析に失敗しました。")
                           << MessageIcon::Critical;
        QTest::newRow("4") << false << QByteArray("4\n") << true << QStringLiteral("ファイルの検査に失敗しました。")
                           << MessageIcon::Critical;
        // Statuses without their own message, 5 and the largest 32-bit unsigned value, both get
        // the unknown-error text.
        QTest::newRow("5 unknown") << false << QByteArray("5\n") << true
                                   << QStringLiteral("予想外のエラーが見つかりました。") << MessageIcon::Critical;
        QTest::newRow("4294967295 unknown")
            << false << QByteArray("4294967295\n") << true << QStringLiteral("予想外のエラーが見つかりました。")
            << MessageIcon::Critical;
    }

    void EachStatusShowsItsMessageAndKeepsTheCopies()
    {
        QFETCH(bool, realLibrary);
        QFETCH(QByteArray, source);
        QFETCH(bool, enableItems);
        QFETCH(QString, text);
        QFETCH(MessageIcon, icon);
        if (!realLibrary)
            SetLibraryPath(VELTRO_STATUS_LIBRARY);
        // Turns item 13 on so that the run has an item to analyse; row 2 leaves it off.
        if (enableItems)
            ItemEnabled[13] = 1;
        auto window = WindowWith("a.c", source);
        Child<QPushButton>(window.get(), "Command1")->click();
        ExpectOneMessageAfterTheQuestion(text, icon);
        QCOMPARE(SourceFilePath, ProgramFolder + "/src/a.c");
        // On a failed run the copy stays in the working folder; with the real library the two
        // intermediate files stay as well.
        QVERIFY(env.WorkFiles().contains("a.c"));
        if (realLibrary)
            QCOMPARE(env.WorkFiles(), QStringList({"a.c", "a.c_tmp", "a.c_token"}));
        QVERIFY(env.dialogs.empty());
    }

    void ASuccessfulRunCleansUpAndOpensTheSummary()
    {
        ItemEnabled[13] = 1;
        ItemEnabled[164] = 1;
        const float weights[6] = {1, 2, 3, 4, 5, 6};
        // Gives item 164 a weight on each of the six axes so that its one finding lowers the
        // score.
        std::copy(weights, weights + 6, RaderWeight[164]);
        auto window = WindowWith("a.c", kSourceWithFinding);

        QStringList workAtSummary;
        QStringList rows;
        QString score, fileLabel;
        // Runs while the summary is open modally, so what it records is the state at the moment
        // the summary appeared.
        env.onModal = [&](QDialog* dialog) {
            workAtSummary = env.WorkFiles();
            auto* grid = dialog->findChild<QTableWidget*>("MSHFlexGrid1");
            for (int row = 0; row < grid->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < 5; ++column)
                    cells << grid->item(row, column)->text();
                // Also records the background colour of column 3, the OK/NG cell: #80ff80 for OK
                // and #ff80ff for NG.
                cells << grid->item(row, 3)->background().color().name();
                rows << cells.join('|');
            }
            score = dialog->findChild<QLabel*>("Label4")->text();
            fileLabel = dialog->findChild<QLabel*>("Label2")->text();
        };
        Child<QPushButton>(window.get(), "Command1")->click();

        QCOMPARE(env.messages.size(), size_t(1));  // the question only
        QCOMPARE(env.dialogs, std::vector<QString>({"F_AnalysisResult2"}));
        QVERIFY(workAtSummary.isEmpty());  // the copies were deleted before the summary opened
        // Each row holds its number, the item number, the item name from the settings, OK or NG,
        // and the finding count, which is left empty for OK.
        QCOMPARE(rows, QStringList({"1|13|禁止関数|OK||#80ff80", "2|164|gets関数の使用|NG|1|#ff80ff"}));
        QCOMPARE(score, QStringLiteral("96"));  // 99, 98, 97, 96, 95, 94
        // The file name label starts with a space.
        QCOMPARE(fileLabel, QStringLiteral(" a.c"));
        QVERIFY(QFile::exists(ResultFilePath()));
        QVERIFY(!QApplication::overrideCursor());
    }

    void CopyPhaseFailuresShowTheCopyMessage_data()
    {
        QTest::addColumn<QString>("failure");
        // Only the start is compared, because the rest of the line names a path or a loader error.
        QTest::addColumn<QString>("reason");  // the start of the message's second line
        QTest::newRow("library cannot be loaded") << "junk library"
                                                  << "解析ライブラリを読み込めません: ";
        QTest::newRow("library missing") << "no library"
                                         << "解析ライブラリを読み込めません: ";
        QTest::newRow("entry missing") << "no entry"
                                       << "解析ライブラリに VeltroProc がありません: ";
        QTest::newRow("working folder missing") << "no work folder"
                                                << "作業フォルダがありません: ";
        QTest::newRow("file vanished") << "vanished"
                                       << "ファイルが存在しません。";
        QTest::newRow("text not convertible") << "bad utf-16"
                                              << "2 行目が UTF-16LE として正しくありません。";
    }

    void CopyPhaseFailuresShowTheCopyMessage()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        ItemEnabled[13] = 1;
        // A status the library never sets; if it is still 77 afterwards, the library was not
        // called.
        Request.Status = 77;
        QByteArray source = "int x;\n";
        if (failure == "junk library") {
            WriteBytes(ProgramFolder + "/libveltro.so", "not a shared library");
            // An empty path falls back to libveltro.so in the program folder, which now holds text
            // rather than a library.
            SetLibraryPath(QString());  // <ProgramFolder>/libveltro.so
        } else if (failure == "no library") {
            SetLibraryPath(QString());
        } else if (failure == "no entry") {
            SetLibraryPath(VELTRO_NO_ENTRY_LIBRARY);
        } else if (failure == "no work folder") {
            // The folder init prepared is removed, so the copy has nowhere to go.
            QDir(WorkFolder()).removeRecursively();
        } else if (failure == "bad utf-16") {
            // A UTF-16LE byte order mark, "x" and a line end, then the high surrogate D800
            // followed by "y" instead of a low surrogate; the length is given because the bytes
            // contain zeros.
            source = QByteArray("\xFF\xFEx\0\n\0\x00\xD8y\0", 10);  // a lone surrogate on line 2
        }
        auto window = WindowWith("a.c", source);
        if (failure == "vanished")
            QFile::remove(ProgramFolder + "/src/a.c");
        Child<QPushButton>(window.get(), "Command1")->click();
        QCOMPARE(env.messages.size(), size_t(2));
        const QString base = QStringLiteral("ファイルのコピーに失敗しました。\n");
        QVERIFY2(env.messages[1].text.startsWith(base + reason), qPrintable(env.messages[1].text));
        QCOMPARE(env.messages[1].title, QStringLiteral("メッセージ"));
        QCOMPARE(env.messages[1].icon, MessageIcon::Critical);
        QCOMPARE(Request.Status, 77u);  // the library was never called
        QVERIFY(env.dialogs.empty());
    }

    void ReplacedCharactersAndNulAreSaidOnTheSummarysStatusLine()
    {
        ItemEnabled[13] = 1;
        QString line;
        env.onModal = [&line](QDialog* dialog) {
            line = dialog->findChild<QStatusBar*>("StatusBar1")->currentMessage();
        };
        const char source[] = "/* \xC2\xA9 J\xC3\xB6rg */\nint x; \0 gets(b);\n";
        // The explicit length keeps the embedded NUL and drops only the terminating one; a
        // constructor that stopped at the first NUL would cut the source short.
        auto window = WindowWith("a.c", QByteArray(source, sizeof source - 1));
        Child<QPushButton>(window.get(), "Command1")->click();
        QCOMPARE(env.dialogs, std::vector<QString>{"F_AnalysisResult2"});
        // Replacements and the NUL are reported only on the summary's status line, not in a
        // message box.
        QCOMPARE(env.messages.size(), size_t(1));  // only the question: nothing failed
        QVERIFY2(
            line.startsWith(
                "Shift_JIS (CP932) にない文字 2 個を「〓」に置き換えて解析しました (最初は 1 行目の U+00A9「©」)。"),
            qPrintable(line));
        QVERIFY2(line.contains("2 行目に NUL 文字があります。"), qPrintable(line));
    }

    void ACleanupFailureAfterStatusZeroShowsItsMessage()
    {
        // The stand-in library returns 0 without making the intermediate files.
        SetLibraryPath(VELTRO_STATUS_LIBRARY);
        ItemEnabled[13] = 1;
        // The source starting with "0" makes the run succeed, but no ".c_tmp" or ".c_token" file
        // exists, so the pattern deletion fails and the summary never opens.
        auto window = WindowWith("a.c", "0\n");
        Child<QPushButton>(window.get(), "Command1")->click();
        ExpectOneMessageAfterTheQuestion(QStringLiteral("テンポラリファイルの削除に失敗しました。"),
                                         MessageIcon::Critical);
        QVERIFY(env.dialogs.empty());
    }

    void ClosingCleansUp()
    {
        // A result file and analysis copies are left over, as after a run.
        WriteBytes(ResultFilePath(), "result");
        for (const char* name : {"a.c", "a.c_tmp", "a.c_token", "B.C"})
            WriteBytes(WorkFolder() + "/" + name, "x");
        F_AnalysisMenu window(ProgramSettings);
        env.ShowPlainly(&window);
        // The exit menu item closes the window and runs the exit cleanup: the result file and the
        // whole working folder go, while the source folder is left alone.
        Child<QAction>(&window, "SYUURYOU")->trigger();
        QVERIFY(!window.isVisible());
        QVERIFY(!QFile::exists(ResultFilePath()));
        QVERIFY(!QDir(WorkFolder()).exists());
        QVERIFY(QDir(ProgramFolder + "/src").exists());

        // A foreign file keeps the working folder; closing still goes on.
        QDir(ProgramFolder).mkdir("work");
        WriteBytes(WorkFolder() + "/notes.txt", "keep");
        // "b.c" matches a cleanup pattern and is removed; "notes.txt" does not, so the folder
        // stays.
        WriteBytes(WorkFolder() + "/b.c", "x");
        F_AnalysisMenu second(ProgramSettings);
        env.ShowPlainly(&second);
        // close() returns true: the folder that could not be removed neither stops the close nor
        // raises a message.
        QVERIFY(second.close());
        QCOMPARE(env.WorkFiles(), QStringList({"notes.txt"}));
        QVERIFY(env.messages.empty());
    }

    void MenusOpenTheOtherWindowsAndTheHelp()
    {
        F_AnalysisMenu window(ProgramSettings);
        Child<QPushButton>(&window, "Command3")->click();
        Child<QAction>(&window, "ANALYSIS_CONFIG")->trigger();
        Child<QAction>(&window, "VERSION")->trigger();
        // The button and the menu item open the same configuration dialog; the tests see the
        // dialogs only as recorded hook names.
        QCOMPARE(env.hooks, std::vector<QString>({"OpenConfigDialog", "OpenConfigDialog", "OpenVersionBox"}));

        // Without a help folder nothing is opened and no message is shown.
        Child<QAction>(&window, "HELPTOOL")->trigger();  // no help folder: nothing at all
        QVERIFY(env.helpPages.empty());
        env.WriteHelpPage();
        Child<QAction>(&window, "HELPTOOL")->trigger();
        QCOMPARE(env.helpPages, std::vector<QString>({ProgramFolder + "/help/index.html"}));
        QVERIFY(env.messages.empty());
    }

    // No browser, or one that will not run as root: the page shows in the program's own
    // window; a page that shows nothing there is named in a message.
    void HelpTheDesktopCannotTakeShowsInTheProgramOrNamesThePage()
    {
        F_AnalysisMenu window(ProgramSettings);
        // The desktop refuses the page, so the help must show in the program's own window.
        env.desktopTakesHelp = false;
        env.WriteHelpPage();
        QVERIFY(WriteBytes(ProgramFolder + "/help/index.html", "<html><body><h1>Veltro \xE3\x83\x98\xE3\x83\xAB"
                                                               "\xE3\x83\x97</h1></body></html>"));
        QString shown;
        env.onModal = [&shown](QDialog* dialog) {
            // Records which dialog opened and the plain text its browser shows.
            shown = dialog->objectName() + ":" + Child<QTextBrowser>(dialog, "HelpBrowser")->toPlainText();
        };
        Child<QAction>(&window, "HELPTOOL")->trigger();
        QCOMPARE(shown, QStringLiteral("HelpWindow:Veltro ヘルプ"));
        QVERIFY(env.messages.empty());

        // An empty page shows nothing, so this time no window opens (the dialog count stays at
        // one) and a message names the page instead.
        QVERIFY(WriteBytes(ProgramFolder + "/help/index.html", ""));
        Child<QAction>(&window, "HELPTOOL")->trigger();
        QCOMPARE(env.dialogs.size(), size_t(1));
        QCOMPARE(env.messages.size(), size_t(1));
        QVERIFY(env.messages[0].text.startsWith(QStringLiteral("ヘルプを表示できません。")));
        QVERIFY(env.messages[0].text.endsWith(ProgramFolder + "/help/index.html"));
    }

    void ADriveThatCannotBeReadFallsBackToTheRoot()
    {
        F_AnalysisMenu window(ProgramSettings);
        auto* drives = Child<QComboBox>(&window, "Drive1");
        QVERIFY(drives->findData(QStringLiteral("/")) >= 0);
        // A drive entry whose path does not exist; selecting it must fail.
        drives->addItem(QStringLiteral("/no-such-volume"), QStringLiteral("/no-such-volume"));
        drives->setCurrentIndex(drives->count() - 1);
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("ドライブが選択できません。"));
        QCOMPARE(env.messages[0].title, QStringLiteral("Veltro"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Information);
        // After the message the drive list goes back to the root and the file folder follows it.
        QCOMPARE(drives->currentData().toString(), QStringLiteral("/"));
        QCOMPARE(window.FileFolder(), QStringLiteral("/"));
    }
};

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(AnalysisMenuTest)
#include "test_analysis_menu.moc"
