// The detail window and the source viewer: which result lines are listed, the jump from a
// finding, HighlightLine, and a save that never loses the user's file.
#include "F_AnalysisResult.h"
#include "F_Source.h"
#include "analysis_run.h"
#include "resultfile.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <sys/stat.h>

namespace {

// Blocks for items 1, 62 and 63 as the library writes them (CP932, CR LF).
QStringList ResultLines()
{
    // Every block ends with a ruler of 107 hyphens; the listing tests compare whole lines, so the
    // ruler must match exactly what the window shows.
    const QString separator(107, QLatin1Char('-'));
    return {
        "",
        "【 解析番号: 1 】",
        "  関数の行数は制限内です [OK]",
        separator,
        "",
        "【 解析番号: 62 】",
        "    123 行: switch文にdefaultがありません:[NG]",
        separator,
        "",
        "【 解析番号: 63 】",
        "  switch文のcaseにbreak文があります [OK]",
        separator,
    };
}

// What HighlightLine picked out: the line under a line background, which lies over the text
// and never in it (no fragment of the document carries a colour).
QString HighlightedText(QTextEdit* box)
{
    // First pass: if any fragment carries its own foreground brush, the highlight was written into
    // the text. The sentinel returned then can never equal an expected line, so the comparison
    // fails.
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush))
                return QStringLiteral("(coloured in the text)");
    // Second pass: only extra selections flagged FullWidthSelection count, and each adds its
    // block's whole text. A highlight on the second line of "first/second/third" yields "second";
    // two such selections would be concatenated.
    QString highlighted;
    for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
        if (selection.format.property(QTextFormat::FullWidthSelection).toBool())
            highlighted += selection.cursor.block().text();
    return highlighted;
}

QStringList Entries(F_AnalysisResult& window)
{
    // The window's List1 read as plain strings, so each test can compare it with a QStringList of
    // expected lines.
    return ItemTexts(Child<QListWidget>(&window, "List1"));
}

// The mode given to the file before a save; the save test checks that the rewritten file carries
// exactly these bits again.
const QFileDevice::Permissions kOwnerWriteGroupRead =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
// All nine rwx bits, used as a mask so that the extra user flags QFile::permissions also reports
// stay out of the comparison.
const QFileDevice::Permissions kPermissionBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;

}  // namespace

// Each test starts from init, which writes the three-item result file and a 130-line sample.c and
// sends every modal dialog through RecordViewer; cleanup drops the viewer before ending the
// environment.
class DetailSourceTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

    // What the viewer showed while it was "open".
    QString selectedInViewer, colouredInViewer, viewerLabel;
    // Starts true so that a test expecting !busyWhileShown fails if RecordViewer never ran to
    // reset it.
    bool busyWhileShown = true;
    // The viewer built by LoadViewer, owned here so that cleanup can destroy it before env.End().
    std::unique_ptr<F_Source> viewer;

    // User files live under ProgramFolder/src; the save tests list that folder and expect exactly
    // sample.c and user.c.
    QString UserFile(const QString& name) const { return ProgramFolder + "/src/" + name; }

    // Runs as the modal hook while the viewer is open. It copies out the selection, the highlight,
    // the path label and the cursor state, so the checks can run after the modal call returns.
    void RecordViewer(QDialog* dialog)
    {
        auto* shown = qobject_cast<F_Source*>(dialog);
        // A dialog that is not an F_Source fails here. QVERIFY returns only from this helper, so
        // the recorded fields stay empty and the later comparisons fail as well.
        QVERIFY(shown);
        auto* box = shown->findChild<QTextEdit*>("RichTextBox1");
        selectedInViewer = box->textCursor().selectedText();
        colouredInViewer = HighlightedText(box);
        viewerLabel = shown->findChild<QLabel*>("Label2")->text();
        // Any override cursor still set while the viewer is shown counts as busy; the jump tests
        // expect none.
        busyWhileShown = QApplication::overrideCursor() != nullptr;
    }

    // A fresh viewer on the user's file holding `bytes`, loaded as a jump loads it.
    QTextEdit* LoadViewer(const QByteArray& bytes, const QString& name = "user.c")
    {
        // SourceFilePath is pointed at the new file before construction, because the viewer is
        // handed that path and the save writes to it.
        SourceFilePath = UserFile(name);
        WriteBytes(SourceFilePath, bytes);
        viewer.reset(new F_Source(ProgramSettings, SourceFilePath, SourcePathBytes()));
        // A load failure only warns rather than aborting, so the test carries on and fails on its
        // content comparisons.
        if (!viewer->LoadSourceFile(SourceFilePath))
            qWarning("viewer did not load");
        return viewer->findChild<QTextEdit*>("RichTextBox1");
    }
    // Command2 is the viewer's 保存 button, which asks before writing; tests queue env.answers
    // before calling this.
    void Save() { viewer->findChild<QPushButton*>("Command2")->click(); }

private slots:
    void init()
    {
        env.Begin();
        // CP932 with CR LF after every line, the last one included.
        WriteBytes(ResultFilePath(), Cp932(ResultLines().join("\r\n") + "\r\n"));
        // The run that wrote the file asked for these, in this order.
        Request.ItemNo[0] = 1;
        Request.ItemNo[1] = 62;
        Request.ItemNo[2] = 63;
        QByteArray source;
        for (int i = 1; i <= 130; ++i)
            source += "line " + QByteArray::number(i) + "\r\n";
        SourceFilePath = UserFile("sample.c");
        WriteBytes(SourceFilePath, source);
        selectedInViewer.clear();
        colouredInViewer.clear();
        viewerLabel.clear();
        busyWhileShown = true;
        // Every modal dialog a test opens is recorded rather than run, so the viewer's state is
        // captured while it is up.
        env.onModal = [this](QDialog* dialog) { RecordViewer(dialog); };
    }
    void cleanup()
    {
        // The viewer goes first, so it never outlives the environment it was built in.
        viewer.reset();
        env.End();
    }

    // ---- Detail window ----

    void ListsOneItemsBlockOrTheWholeFile_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("item 62") << 62
                                 << QStringList{"", "【 解析番号: 62 】",
                                                "    123 行: switch文にdefaultがありません:[NG]"};
        // Item 0 means every item: all twelve lines, unchanged.
        QTest::newRow("all items") << 0 << ResultLines();
        // An item number absent from the file lists nothing and, as checked below, raises no
        // message.
        QTest::newRow("item not in the file") << 173 << QStringList();
    }
    void ListsOneItemsBlockOrTheWholeFile()
    {
        QFETCH(int, item);
        QFETCH(QStringList, expected);
        DetailItemNo = static_cast<int16_t>(item);
        F_AnalysisResult window(ProgramSettings, DetailItemNo);
        QCOMPARE(Entries(window), expected);
        QCOMPARE(window.windowTitle(), QStringLiteral("Veltro/解析結果"));
        QCOMPARE(window.findChild<QLabel*>("Label1")->text(), QStringLiteral("解析ファイル名"));
        // The detail window shows the file name with a leading space, not the full path the viewer
        // shows.
        QCOMPARE(window.findChild<QLabel*>("Label2")->text(), QStringLiteral(" sample.c"));
        QCOMPARE(window.findChild<QPushButton*>("Command1")->text(), QStringLiteral("閉じる"));
        QCOMPARE(window.findChild<QPushButton*>("Command2")->text(), QStringLiteral("編集"));
        QVERIFY(env.messages.empty());
    }

    // Off at first: every block as the result file holds it; ticked: only the blocks of items that found something.
    void TheNgOnlyBoxKeepsTheBlocksOfNgItems_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("expected");
        // Item 62's block, the only NG one: the empty line, its header, the NG line and its ruler.
        const QStringList ng62 = ResultLines().mid(4, 4);
        QTest::newRow("all items") << 0 << ng62;
        // For one NG item, the ticked view is the same three lines as that item's plain listing,
        // with no ruler.
        QTest::newRow("an NG item") << 62
                                    << QStringList{"", "【 解析番号: 62 】",
                                                   "    123 行: switch文にdefaultがありません:[NG]"};
        // An OK item's lines all drop out when the box is ticked.
        QTest::newRow("an OK item") << 63 << QStringList();
    }
    void TheNgOnlyBoxKeepsTheBlocksOfNgItems()
    {
        QFETCH(int, item);
        QFETCH(QStringList, expected);
        DetailItemNo = static_cast<int16_t>(item);
        F_AnalysisResult window(ProgramSettings, DetailItemNo);
        auto* box = Child<QCheckBox>(&window, "CheckNgOnly");
        QVERIFY(!box->isChecked());
        ResultView view;
        // The unticked listing comes from ReadResultView rather than ResultLines, so the window
        // and the reader must agree for every row, including a single item's view without its
        // ruler.
        ReadResultView(ResultFilePath(), RequestedItems(Request), item, &view);
        const QStringList all = view.lines;
        QCOMPARE(Entries(window), all);
        box->setChecked(true);
        QCOMPARE(Entries(window), expected);
        // Unticking must bring back the full listing, so the filter can be undone.
        box->setChecked(false);
        QCOMPARE(Entries(window), all);
        QVERIFY(env.messages.empty());
    }

    void MissingResultFileShowsTheReadFailure()
    {
        // With the result file gone, the constructor raises exactly one critical message and
        // leaves the list empty.
        QFile::remove(ResultFilePath());
        F_AnalysisResult window(ProgramSettings, DetailItemNo);
        QVERIFY(Entries(window).isEmpty());
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("解析結果ファイルの読み込みに失敗しました。"));
        QCOMPARE(env.messages[0].title, QStringLiteral("Veltro"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Critical);
    }

    void DoubleClickOnAFindingOpensTheSourceAtItsLine()
    {
        DetailItemNo = 62;
        F_AnalysisResult window(ProgramSettings, DetailItemNo);
        // Shown, so that the mouse events land on a laid-out viewport.
        env.ShowPlainly(&window);
        auto* list = window.findChild<QListWidget*>("List1");
        const QRect rect = list->visualItemRect(list->item(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());

        QCOMPARE(env.dialogs, std::vector<QString>{"F_Source"});
        QCOMPARE(selectedInViewer, QStringLiteral("line 123"));
        QCOMPARE(colouredInViewer, QStringLiteral("line 123"));
        // The viewer's label holds the full path, unlike the detail window's name-only label.
        QCOMPARE(viewerLabel, SourceFilePath);
        QVERIFY(!busyWhileShown);
        QVERIFY(env.messages.empty());

        // "編集" does the same with the selected entry.
        selectedInViewer.clear();
        // 編集 acts on the row still selected, opening a second viewer on the same line.
        window.findChild<QPushButton*>("Command2")->click();
        QCOMPARE(env.dialogs.size(), size_t(2));
        QCOMPARE(selectedInViewer, QStringLiteral("line 123"));
    }

    // A verdict on the whole file (items 7, 26, 167) has no line of its own and opened nothing.
    // Listed by line, the findings alone come in line order, those verdicts first.
    void WholeFileFindingsOpenAtLineOneAndTheListGoesByLine()
    {
        const QString separator(107, QLatin1Char('-'));
        const QString rate = "  コメント率は   5 パーセントでした :[NG]";
        const QString malloc30 = "     30 行: malloc 関数が使用されています :[NG]";
        const QString malloc5 = "      5 行: malloc 関数が使用されています :[NG]";
        const QString default5 = "      5 行: switch文にdefaultがありません:[NG]";
        const QStringList lines = {
            "", "【 解析番号: 7 】",  rate,     separator, "", "【 解析番号: 13 】", malloc30, malloc5, separator,
            "", "【 解析番号: 62 】", default5, separator};
        WriteBytes(ResultFilePath(), Cp932(lines.join("\r\n") + "\r\n"));
        // One entry per block, in the same item order as the file just written.
        SetResult({{7, 1}, {13, 2}, {62, 1}});

        // Selects a row, presses 編集 and returns what the viewer selected. The field is cleared
        // first, so a jump that opens nothing returns an empty string.
        const auto jump = [this](F_AnalysisResult& window, int row) {
            selectedInViewer.clear();
            window.findChild<QListWidget*>("List1")->setCurrentRow(row);
            window.Command2_Click();
            return selectedInViewer;
        };
        {
            F_AnalysisResult window(ProgramSettings, 7);
            QCOMPARE(Entries(window), QStringList({"", "【 解析番号: 7 】", rate}));
            QCOMPARE(jump(window, 2), QStringLiteral("line 1"));
            QCOMPARE(env.dialogs.size(), size_t(1));
            QVERIFY(env.messages.empty());
        }

        F_AnalysisResult window(ProgramSettings, 0);
        auto* byLine = Child<QCheckBox>(&window, "CheckLineOrder");
        auto* ngOnly = Child<QCheckBox>(&window, "CheckNgOnly");
        QVERIFY(!byLine->isChecked());  // by item at first, as it always was
        QCOMPARE(Entries(window), lines);
        byLine->setChecked(true);
        QCOMPARE(Entries(window),
                 QStringList({"[  7]" + rate, "[ 13]" + malloc5, "[ 62]" + default5, "[ 13]" + malloc30}));
        // The NG-only box is disabled while line order is on and enabled again when it goes off.
        QVERIFY(!ngOnly->isEnabled());
        QCOMPARE(jump(window, 0), QStringLiteral("line 1"));
        QCOMPARE(jump(window, 2), QStringLiteral("line 5"));
        QCOMPARE(jump(window, 3), QStringLiteral("line 30"));
        byLine->setChecked(false);
        QCOMPARE(Entries(window), lines);
        QVERIFY(ngOnly->isEnabled());

        // One item's findings by line.
        F_AnalysisResult one(ProgramSettings, 13);
        Child<QCheckBox>(&one, "CheckLineOrder")->setChecked(true);
        QCOMPARE(Entries(one), QStringList({"[ 13]" + malloc5, "[ 13]" + malloc30}));
        QVERIFY(env.messages.empty());
    }

    // A double-click there stays quiet; "編集" says why nothing opens.
    void HeaderOkSeparatorEmptyAndNoSelectionOpenNothing()
    {
        DetailItemNo = 0;
        F_AnalysisResult window(ProgramSettings, DetailItemNo);
        auto* list = window.findChild<QListWidget*>("List1");
        // Rows 0 to 3 of the full listing are the empty line, item 1's header, its OK verdict and
        // the ruler.
        for (int row : {0, 1, 2, 3}) {  // empty entry, header, OK line, separator
            list->setCurrentRow(row);
            // A double-click on such a row is silent, while 編集 gives one information message. The
            // messages are cleared so that each row is counted on its own.
            window.List1_DblClick();
            QVERIFY(env.messages.empty());
            window.Command2_Click();
            QCOMPARE(env.messages.size(), size_t(1));
            QVERIFY2(env.messages[0].text.startsWith(QStringLiteral("選択した行には行番号がないため")),
                     qPrintable(env.messages[0].text));
            QCOMPARE(env.messages[0].icon, MessageIcon::Information);
            env.messages.clear();
        }
        // Row 6 is item 62's NG line. Clearing the selection leaves nothing to act on, even though
        // a current row was set.
        list->setCurrentRow(6);  // a finding, then nothing selected
        list->clearSelection();
        window.List1_DblClick();
        // Only 編集 speaks here: one message asking for a finding, and no dialog opened.
        window.Command2_Click();
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("ソースファイルを開く指摘の行を選んでください。"));
        QVERIFY(env.dialogs.empty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Decision: a source moved or deleted since the run gets a clear message and no viewer.
    void JumpToAVanishedSourceSaysSo()
    {
        // The source is removed after init wrote it, so the result names a file that no longer
        // exists.
        QFile::remove(SourceFilePath);
        DetailItemNo = 62;
        F_AnalysisResult window(ProgramSettings, DetailItemNo);
        window.findChild<QListWidget*>("List1")->setCurrentRow(2);
        window.Command2_Click();
        QVERIFY(env.dialogs.empty());
        QCOMPARE(env.messages.size(), size_t(1));
        QVERIFY(env.messages[0].text.startsWith(QStringLiteral("ソースファイルを開けませんでした。")));
        // The critical message names the missing path so the user can see which file moved.
        QVERIFY(env.messages[0].text.contains(SourceFilePath));
        QCOMPARE(env.messages[0].icon, MessageIcon::Critical);
        // That message was shown without a busy pointer.
        QVERIFY(!env.messages[0].busyPointer);
        QVERIFY(!QApplication::overrideCursor());
    }

    // ---- Source viewer ----

    void LoadsWithTenTabStopsAndTheFixedWidthFont()
    {
        QTextEdit* box = LoadViewer("int a;\r\n\tint b;\r\n");
        QCOMPARE(viewer->windowTitle(),
                 QStringLiteral("Veltro/ソースファイル - ") + QFileInfo(SourceFilePath).fileName());
        QCOMPARE(viewer->findChild<QLabel*>("Label1")->text(), QStringLiteral("解析ファイル名"));
        QCOMPARE(viewer->findChild<QLabel*>("Label2")->text(), SourceFilePath);
        QCOMPARE(viewer->findChild<QPushButton*>("Command1")->text(), QStringLiteral("閉じる"));
        QCOMPARE(viewer->findChild<QPushButton*>("Command2")->text(), QStringLiteral("保存"));
        // Each CR LF pair loads as a single newline.
        QCOMPARE(box->toPlainText(), QStringLiteral("int a;\n\tint b;\n"));
        QVERIFY(!box->textCursor().hasSelection());  // a keystroke cannot replace the whole text
        const QList<QTextOption::Tab> tabs = box->document()->begin().next().blockFormat().tabPositions();
        QCOMPARE(tabs.size(), 10);
        // Ten evenly spaced stops at 24, 48, … 240, the first one step from the margin.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(tabs[i].position, 24.0 * (i + 1));  // 360 twips apart
        // The first family must be the requested name, whatever font the system actually
        // substitutes, at 9 points.
        QCOMPARE(box->font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(box->font().pointSize(), 9);
        // Whatever stands in for it, columns line up.
        const QFontMetrics metrics(box->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    }

    void HighlightLinePicksOutExactlyTheLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("coloured");  // empty: nothing coloured, the text as loaded
        const QByteArray three = "first\r\nsecond\r\nthird\r\n";
        QTest::newRow("middle line") << three << 2 << "second";
        QTest::newRow("first line starts at 0") << three << 1 << "first";
        QTest::newRow("last line with its break") << three << 3 << "third";
        QTest::newRow("line 0") << three << 0 << "";
        // A final line without a break is not highlighted, even though its text is there.
        QTest::newRow("last line without a break") << QByteArray("first\r\nsecond\r\nthird") << 3 << "";
        QTest::newRow("empty rest after the last break") << three << 4 << "";
        QTest::newRow("beyond the end") << three << 40 << "";
        // Two double-byte characters highlight as two characters, so positions count characters,
        // not bytes.
        QTest::newRow("double-byte characters count once")
            << QByteArray("a\r\n\x82\xA0\x82\xA2\r\nb\r\n") << 2 << "あい";
        // A lone CR ends a line, as for a compiler and the analysis, whose line numbers these are.
        QTest::newRow("a lone CR ends a line") << QByteArray("a\rb\r\nc\r\n") << 2 << "b";
        QTest::newRow("the line after a lone CR") << QByteArray("a\rb\r\nc\r\n") << 3 << "c";
    }
    void HighlightLinePicksOutExactlyTheLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, coloured);
        QTextEdit* box = LoadViewer(file);
        // The loaded text is kept to prove that highlighting changes no character.
        const QString loaded = box->toPlainText();
        viewer->HighlightLine(line);
        QCOMPARE(HighlightedText(box), coloured);
        QCOMPARE(box->toPlainText(), loaded);
        // The highlighted line is also the cursor's selection; when nothing is highlighted, both
        // are empty.
        QCOMPARE(box->textCursor().selectedText(), coloured);
    }

    void CancelLeavesTheFileAlone()
    {
        const QByteArray original = "int a;\r\n";
        QTextEdit* box = LoadViewer(original);
        // The whole text is replaced, so a write would certainly differ from the file.
        box->setPlainText("changed\n");
        // The only queued answer declines the overwrite question.
        env.answers.push_back(MessageAnswer::Cancel);
        Save();
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("ファイルを上書きしてよろしいですか？\n") + SourceFilePath);
        QCOMPARE(env.messages[0].title, QStringLiteral("確認メッセージ"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Question);
        QCOMPARE(env.messages[0].buttons, MessageButtons::OkCancel);
        // The question is asked under a busy pointer, yet none is left once it is answered.
        QVERIFY(env.messages[0].busyPointer);
        QCOMPARE(ReadBytes(SourceFilePath), original);
        QVERIFY(!QApplication::overrideCursor());
    }

    void OkWritesTheEditInTheFilesOwnEncodingAndLineEnds_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");  // "// 済" typed as a new first line, line 2 highlighted
        QTest::addColumn<QString>("shown");     // the encoding the viewer names
        // A CP932 file that holds only ASCII is labelled ASCII; the typed line still goes out in
        // the file's CR LF.
        QTest::newRow("CP932, CR LF") << QByteArray("int a;\r\nint b;\r\n")
                                      << QByteArray("// \x8D\xCF\r\nint a;\r\nint b;\r\n") << "ASCII";
        // A file with LF endings gives the new line LF too.
        QTest::newRow("CP932, LF kept") << QByteArray("int a;\nint b;\n") << QByteArray("// \x8D\xCF\nint a;\nint b;\n")
                                        << "ASCII";
        // The row holds half-width katakana, and the viewer labels it Shift_JIS (CP932) and writes
        // the new line in that encoding.
        QTest::newRow("half-width katakana stay CP932")
            << QByteArray("// \xC3\xBD\n") << QByteArray("// \x8D\xCF\n// \xC3\xBD\n") << "Shift_JIS (CP932)";
        QTest::newRow("UTF-8 stays UTF-8") << QByteArray("// \xE3\x81\x82\nint b;\n")
                                           << QByteArray("// \xE6\xB8\x88\n// \xE3\x81\x82\nint b;\n") << "UTF-8";
        // The BOM stays at the very start, ahead of the inserted line.
        QTest::newRow("UTF-8 keeps its mark")
            << QByteArray("\xEF\xBB\xBF// \xE3\x81\x82\r\n")
            << QByteArray("\xEF\xBB\xBF// \xE6\xB8\x88\r\n// \xE3\x81\x82\r\n") << "UTF-8";
        // Explicit lengths, 8 and 20, because the data holds zero bytes at which a plain C string
        // would end.
        QTest::newRow("UTF-16LE keeps its mark")
            << QByteArray("\xFF\xFEx\0\r\0\n\0", 8) << QByteArray("\xFF\xFE/\0/\0 \0\x08\x6E\r\0\n\0x\0\r\0\n\0", 20)
            << "UTF-16LE";
        QTest::newRow("no-break space kept") << QByteArray("a\xC2\xA0=\xE3\x81\x82;\n")
                                             << QByteArray("// \xE6\xB8\x88\na\xC2\xA0=\xE3\x81\x82;\n") << "UTF-8";
        QTest::newRow("EUC-JP stays EUC-JP")
            << QByteArray("// \xA4\xA2\nint b;\n") << QByteArray("// \xBA\xD1\n// \xA4\xA2\nint b;\n") << "EUC-JP";
        // The escape sequences around each Japanese run are kept, and the inserted line gets its
        // own.
        QTest::newRow("ISO-2022-JP stays ISO-2022-JP")
            << QByteArray("// \x1B$B$\"\x1B(B\r\nint b;\r\n")
            << QByteArray("// \x1B$B:Q\x1B(B\r\n// \x1B$B$\"\x1B(B\r\nint b;\r\n") << "ISO-2022-JP";
        // The lone CR between a and b survives the rewrite; only the new line ends in CR LF.
        QTest::newRow("a lone CR stays one")
            << QByteArray("a\rb\r\n") << QByteArray("// \x8D\xCF\r\na\rb\r\n") << "ASCII";
    }
    void OkWritesTheEditInTheFilesOwnEncodingAndLineEnds()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, shown);
        QTextEdit* box = LoadViewer(before);
        // The label names the detected encoding before any edit.
        QCOMPARE(viewer->findChild<QLabel*>("EncodingLabel")->text(), QStringLiteral("文字コード: ") + shown);
        // The mode is narrowed before the save and checked again after it, so the rewrite must
        // carry the file's own mode over.
        QFile::setPermissions(SourceFilePath, kOwnerWriteGroupRead);
        // A cursor made on the document starts at position 0, so the text goes in as a new first
        // line.
        QTextCursor(box->document()).insertText(QStringLiteral("// 済\n"));
        // The highlight must not leak into the saved bytes; the expected output carries no trace
        // of it.
        viewer->HighlightLine(2);
        env.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};  // overwrite, then no new analysis
        Save();
        QCOMPARE(env.messages.size(), size_t(2));  // the question and the offer only
        QCOMPARE(env.messages[1].text, QStringLiteral("保存したファイルをもう一度解析しますか？"));
        QCOMPARE(ReadBytes(SourceFilePath), after);
        QCOMPARE(QFile::permissions(SourceFilePath) & kPermissionBits, kOwnerWriteGroupRead);
        QCOMPARE(QDir(ProgramFolder + "/src").entryList(QDir::Files),
                 QStringList({"sample.c", "user.c"}));  // no temporary left
        QVERIFY(!QApplication::overrideCursor());
    }

    // Nothing edited: the file is not written at all (a write replaces it, so its inode would
    // change), and codes with two forms keep theirs.
    void ASaveWithoutEditsLeavesTheFileAsItIs()
    {
        // The file also mixes a CR LF with a bare LF, so a rewrite that normalised line ends would
        // fail the byte comparison too.
        const QByteArray original = "/* \x87\x90 \xED\x40 */\r\nint a;\n";
        QTextEdit* box = LoadViewer(original);
        struct stat before {};
        // A non-zero return from stat fails the test, so the inodes compared below are real.
        QCOMPARE(::stat(QFile::encodeName(SourceFilePath).constData(), &before), 0);
        // Typed and taken back: the text is the file's again.
        QTextCursor(box->document()).insertText(QStringLiteral("x"));
        QTextCursor cursor(box->document());
        cursor.deleteChar();
        env.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};
        Save();
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(SourceFilePath).constData(), &after), 0);
        // The same inode shows the file was not replaced.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(ReadBytes(SourceFilePath), original);
    }

    void ReadOnlyFileStaysIntact()
    {
        const QByteArray original = "int a;\r\n";
        QTextEdit* box = LoadViewer(original);
        // Read-only for everyone, even for a user the system would let write.
        QFile::setPermissions(SourceFilePath, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        // The box is changed, but the file is read-only for every class of user.
        box->setPlainText("changed\n");
        Save();
        // No answer is queued, yet the save goes past the question: the failure is the second
        // message.
        QCOMPARE(env.messages.size(), size_t(2));
        QCOMPARE(env.messages[1].text, QStringLiteral("ファイルの保存に失敗しました"));
        QCOMPARE(env.messages[1].title, QStringLiteral("エラーメッセージ"));
        QCOMPARE(env.messages[1].icon, MessageIcon::Critical);
        // The failure is shown without a busy pointer.
        QVERIFY(!env.messages[1].busyPointer);
        QCOMPARE(ReadBytes(SourceFilePath), original);
        // The edit stays in the box, so the user loses nothing.
        QCOMPARE(box->toPlainText(), QStringLiteral("changed\n"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void UnencodableCharacterIsRefusedNotReplaced()
    {
        const QByteArray original = "int a;\r\n";
        QTextEdit* box = LoadViewer(original);
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("int 한 = 1;\n"));
        Save();
        QCOMPARE(env.messages.size(), size_t(2));
        QVERIFY2(env.messages[1].text.startsWith(QStringLiteral("ファイルの保存に失敗しました\n")),
                 qPrintable(env.messages[1].text));
        // The refusal names the line, 2, and the character, instead of writing a substitute.
        QVERIFY2(env.messages[1].text.contains(QStringLiteral("2行目の「한」")), qPrintable(env.messages[1].text));
        QCOMPARE(env.messages[1].title, QStringLiteral("エラーメッセージ"));
        QCOMPARE(ReadBytes(SourceFilePath), original);
        // No temporary file is left in src after the refusal.
        QCOMPARE(QDir(ProgramFolder + "/src").entryList(QDir::Files), QStringList({"sample.c", "user.c"}));
    }

    void AnEucJpFileRefusesWhatEucJpCannotHold()
    {
        const QByteArray original = "// \xA4\xA2\n";
        QTextEdit* box = LoadViewer(original);
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("int 한 = 1;\n"));
        Save();
        QCOMPARE(env.messages.size(), size_t(2));
        // The message ends by naming the encoding detected from the file, here EUC-JP.
        QVERIFY2(env.messages[1].text.endsWith(QStringLiteral("2行目の「한」は EUC-JP で保存できない文字です。")),
                 qPrintable(env.messages[1].text));
        QCOMPARE(ReadBytes(SourceFilePath), original);
    }

    // ---- From a run to the viewer and back ----

    void AFindingOpensHighlightedAndAnEditSavedIsSeenByTheNextRun()
    {
        // The built library is used, so this test runs a real analysis.
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        const QString folder =
            env.Source("a.c", "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n");
        ItemEnabled[164] = 1;
        QVERIFY(RunAnalysis(ProgramSettings, folder, "a.c"));
        QCOMPARE(Request.NgCount[0], 1);

        // The viewer opens on line 4; the user replaces the call and saves with OK.
        env.onModal = [this](QDialog* dialog) {
            RecordViewer(dialog);
            auto* box = dialog->findChild<QTextEdit*>("RichTextBox1");
            box->textCursor().insertText(QStringLiteral("    fgets(b, sizeof b, stdin);"));
            // The save runs inside the hook, while the viewer is still open.
            dialog->findChild<QPushButton*>("Command2")->click();
        };
        DetailItemNo = 164;
        {
            F_AnalysisResult window(ProgramSettings, DetailItemNo);
            // Row 2 is the finding's line in item 164's listing.
            window.findChild<QListWidget*>("List1")->setCurrentRow(2);
            window.List1_DblClick();
        }
        QCOMPARE(selectedInViewer, QStringLiteral("    gets(b);"));
        QCOMPARE(colouredInViewer, QStringLiteral("    gets(b);"));
        QCOMPARE(
            ReadBytes(folder + "/a.c"),
            QByteArray(
                "int main(void)\r\n{\r\n    char b[8];\r\n    fgets(b, sizeof b, stdin);\r\n    return 0;\r\n}\r\n"));

        QVERIFY(RunAnalysis(ProgramSettings, folder, "a.c"));
        // The next run reads the saved file and finds nothing.
        QCOMPARE(Request.NgCount[0], 0);
    }
};

QTEST_MAIN(DetailSourceTest)
#include "test_detail_source.moc"
