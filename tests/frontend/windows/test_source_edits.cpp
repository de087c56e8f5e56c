// The source viewer as a working editor: no edit lost on any way of closing, the line
// background, the finding marks with F8 and Ctrl+F, and a save followed by a new analysis
// that refreshes the open result windows in place.
#include "F_AnalysisMenu.h"
#include "F_AnalysisResult.h"
#include "F_AnalysisResult2.h"
#include "F_Source.h"
#include "window_sourceedit.h"
#include "window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBlock>
#include <algorithm>

Q_DECLARE_METATYPE(MessageAnswer)

namespace {

const QByteArray kSource = "int a;\r\nint b;\r\nint c;\r\nint d;\r\nint e;\r\nint f;\r\nint g;\r\nint h;\r\n";

// Findings on lines 3 and 7 (two items on 7), as the library writes them.
QByteArray ResultWithFindings()
{
    const QString separator(107, QLatin1Char('-'));
    const QStringList lines = {
        "", "【 解析番号: 13 】", "      3 行: malloc 関数が使用されています :[NG]",       separator,
        "", "【 解析番号: 62 】", "      7 行: switch文にdefaultがありません:[NG]",        separator,
        "", "【 解析番号: 63 】", "      7 行: switch文のcaseにbreak文がありません:[NG]",  separator,
        "", "【 解析番号: 26 】", "  中カッコ(｛ )の数に異常は見つかりませんでした。[OK]", separator,
    };
    return Cp932(lines.join("\r\n") + "\r\n");
}

}  // namespace

class SourceEditsTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;
    std::unique_ptr<F_Source> viewer;

    SourceEdit* Open(const QByteArray& bytes = kSource)
    {
        SourceFilePath = ProgramFolder + "/src/user.c";
        WriteBytes(SourceFilePath, bytes);
        viewer.reset(new F_Source(ProgramSettings, SourceFilePath, SourcePathBytes()));
        if (!viewer->LoadSourceFile(SourceFilePath))
            qWarning("viewer did not load");
        viewer->ShowFindings();
        return viewer->findChild<SourceEdit*>("RichTextBox1");
    }

private slots:
    void init()
    {
        env.Begin();
        WriteBytes(ResultFilePath(), ResultWithFindings());
        // The reader takes blocks in the order the request lists the items.
        const uint32_t items[] = {13, 62, 63, 26, 0};
        std::copy(std::begin(items), std::end(items), Request.ItemNo);
    }
    void cleanup()
    {
        viewer.reset();
        env.End();
    }

    void EveryWayOfClosingAsksAboutUnsavedEdits_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<MessageAnswer>("answer");
        for (const char* way : {"閉じる", "Esc", "close box"}) {
            QTest::addRow("%s, save", way) << way << MessageAnswer::Save;
            QTest::addRow("%s, don't save", way) << way << MessageAnswer::Discard;
            QTest::addRow("%s, cancel", way) << way << MessageAnswer::Cancel;
        }
    }
    void EveryWayOfClosingAsksAboutUnsavedEdits()
    {
        QFETCH(QString, way);
        QFETCH(MessageAnswer, answer);
        SourceEdit* box = Open();
        env.ShowPlainly(viewer.get());
        viewer->HighlightLine(2);
        QTextCursor(box->document()->findBlockByNumber(1)).insertText("long ");
        env.answers = {answer, MessageAnswer::Cancel};  // the second: no new analysis
        if (way == "閉じる")
            viewer->findChild<QPushButton*>("Command1")->click();
        else if (way == "Esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            viewer->close();

        QVERIFY(!env.messages.empty());
        QCOMPARE(env.messages[0].buttons, MessageButtons::SaveDiscardCancel);
        QCOMPARE(env.messages[0].title, QStringLiteral("確認メッセージ"));
        QVERIFY(env.messages[0].text.contains(SourceFilePath));
        QCOMPARE(viewer->isVisible(), answer == MessageAnswer::Cancel);
        const QByteArray edited = "int a;\r\nlong int b;\r\n" + kSource.mid(16);
        QCOMPARE(ReadBytes(SourceFilePath), answer == MessageAnswer::Save ? edited : kSource);
        QCOMPARE(env.messages.size(), size_t(answer == MessageAnswer::Save ? 2 : 1));  // a save offers a new analysis
        QCOMPARE(box->toPlainText().contains("long int b;"), true);
    }

    void NothingEditedOrAllSavedClosesWithoutAQuestion()
    {
        SourceEdit* box = Open();
        env.ShowPlainly(viewer.get());
        viewer->HighlightLine(3);  // the highlight is no edit
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!viewer->isVisible());
        QVERIFY(env.messages.empty());

        Open();
        env.ShowPlainly(viewer.get());
        viewer->findChild<QTextEdit*>("RichTextBox1")->insertPlainText("// x\n");
        env.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};
        viewer->findChild<QPushButton*>("Command2")->click();
        viewer->findChild<QPushButton*>("Command1")->click();
        QVERIFY(!viewer->isVisible());
        QCOMPARE(env.messages.size(), size_t(2));  // the overwrite question and the offer only
    }

    // Decision: a save asked for at the exit writes at once; a failed write keeps the window and the program.
    void TheProgramsExitAsksForEveryViewerWithEdits()
    {
        F_AnalysisMenu menu(ProgramSettings);
        env.ShowPlainly(&menu);
        SourceEdit* box = Open();
        env.ShowPlainly(viewer.get());
        box->insertPlainText("// x\n");

        env.answers = {MessageAnswer::Cancel};
        QVERIFY(!menu.close());
        QVERIFY(menu.isVisible());
        QVERIFY(QDir(WorkFolder()).exists());  // no exit cleanup either

        QFile::setPermissions(SourceFilePath, QFileDevice::ReadOwner);
        env.answers = {MessageAnswer::Save};
        QVERIFY(!menu.close());
        QCOMPARE(env.messages.back().text, QStringLiteral("ファイルの保存に失敗しました"));

        env.messages.clear();
        env.answers = {MessageAnswer::Discard};
        QVERIFY(menu.close());
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(ReadBytes(SourceFilePath), kSource);
    }

    void TextTypedOnTheHighlightedLineStaysPlain()
    {
        SourceEdit* box = Open();
        viewer->HighlightLine(2);
        QVERIFY(!box->document()->isModified());
        QCOMPARE(box->LineWithBackground(), 2);
        QTextCursor end(box->document()->findBlockByNumber(1));
        end.movePosition(QTextCursor::EndOfBlock);
        end.insertText("x");
        for (auto it = box->document()->findBlockByNumber(1).begin(); !it.atEnd(); ++it) {
            QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
            QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::FontWeight));
        }
    }

    void MarksFindingLinesAndF8WalksThem()
    {
        SourceEdit* box = Open();
        QCOMPARE(box->Marks().keys(), QList<int>({3, 7}));
        QCOMPARE(box->MarkTip(3), QStringLiteral("[13] 3 行: malloc 関数が使用されています :[NG]"));
        QCOMPARE(box->MarkTip(7).split('\n').size(), 2);
        QCOMPARE(box->MarkTip(4), QString());
        QVERIFY(box->MarginWidth() > 0);

        env.ShowPlainly(viewer.get());
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        box->setFocus();
        const std::vector<std::pair<Qt::KeyboardModifiers, int>> steps = {{Qt::NoModifier, 3},
                                                                          {Qt::NoModifier, 7},
                                                                          {Qt::NoModifier, 3},  // round the end
                                                                          {Qt::ShiftModifier, 7},
                                                                          {Qt::ShiftModifier, 3}};
        for (const auto& step : steps) {
            QTest::keyClick(box, Qt::Key_F8, step.first);
            QCOMPARE(box->CurrentLine(), step.second);
            QCOMPARE(box->LineWithBackground(), step.second);
        }

        // A new result without findings takes the marks away, and F8 stays put.
        WriteBytes(ResultFilePath(), Cp932("\r\n【 解析番号: 13 】\r\n  なし [OK]\r\n"));
        viewer->ShowFindings();
        QVERIFY(box->Marks().isEmpty());
        QTest::keyClick(box, Qt::Key_F8);
        QCOMPARE(box->CurrentLine(), 3);
    }

    // F8 and an opening on a line put it in the middle of the view, not on the last, half-cut row.
    void F8AndOpeningCentreTheLine()
    {
        QByteArray source;
        for (int i = 1; i <= 300; ++i)
            source += "int v" + QByteArray::number(i) + ";\r\n";
        const QString separator(107, QLatin1Char('-'));
        WriteBytes(ResultFilePath(),
                   Cp932("\r\n【 解析番号: 13 】\r\n    150 行: malloc 関数が使用されています :[NG]\r\n" + separator +
                         "\r\n"));
        const auto centred = [](SourceEdit* box) {
            const int middle = box->viewport()->height() / 2;
            return std::abs(box->cursorRect().center().y() - middle) <= box->fontMetrics().height();
        };
        SourceEdit* box = Open(source);
        viewer->HighlightLine(220);  // as the detail window does, before the window shows
        env.ShowPlainly(viewer.get());
        QCOMPARE(box->CurrentLine(), 220);
        QTRY_VERIFY(centred(box));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F8);
        QCOMPARE(box->CurrentLine(), 150);
        QVERIFY(centred(box));
    }

    // Besides the margin mark: a wavy underline in the mark's colour from the first character
    // that is not a blank, and the caret's line says what was found there.
    void FindingLinesAreUnderlinedAndTheCaretsLineSaysWhy()
    {
        SourceEdit* box = Open("int a;\r\nint b;\r\n  int c;\r\nint d;\r\nint e;\r\nint f;\r\nint g;\r\n");
        QMap<int, QString> underlined;
        for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
            if (selection.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
                QCOMPARE(selection.format.underlineColor(), SourceEdit::MarkColor());
                underlined[selection.cursor.block().blockNumber() + 1] = selection.cursor.selectedText();
            }
        QCOMPARE(underlined, (QMap<int, QString>{{3, "int c;"}, {7, "int g;"}}));
        viewer->HighlightLine(3);  // the jump's background keeps the underlines
        int wavy = 0;
        for (const QTextEdit::ExtraSelection& selection : box->extraSelections())
            wavy += selection.format.underlineStyle() == QTextCharFormat::WaveUnderline;
        QCOMPARE(wavy, 2);

        auto* status = Child<QStatusBar>(viewer.get(), "StatusBar1");
        QCOMPARE(status->currentMessage(), QStringLiteral("[13] 3 行: malloc 関数が使用されています :[NG]"));
        box->GoToLine(4);
        QCOMPARE(status->currentMessage(), QString());
        box->GoToLine(7);  // two items on the line, both said
        QVERIFY(status->currentMessage().contains(QStringLiteral("[62]")));
        QVERIFY(status->currentMessage().contains(QStringLiteral("[63]")));
    }

    // Ctrl+S is the save button, with its overwrite question naming the file; the title names the
    // file and marks unsaved edits.
    void CtrlSSavesAfterTheQuestionAndTheTitleMarksEdits()
    {
        SourceEdit* box = Open();
        env.ShowPlainly(viewer.get());
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        box->setFocus();
        // The described caption, then the file; the overwrite question names it too.
        const QString title = QStringLiteral("Veltro/ソースファイル - ") + QFileInfo(SourceFilePath).fileName();
        const QString overwrite = QStringLiteral("ファイルを上書きしてよろしいですか？\n") + SourceFilePath;
        QCOMPARE(viewer->windowTitle(), title);
        QTest::keyClick(box, Qt::Key_X);
        QCOMPARE(viewer->windowTitle(), "*" + title);

        env.answers = {MessageAnswer::Cancel};
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, overwrite);
        QCOMPARE(env.messages[0].title, QStringLiteral("確認メッセージ"));
        QCOMPARE(env.messages[0].buttons, MessageButtons::OkCancel);
        QCOMPARE(ReadBytes(SourceFilePath), kSource);
        QCOMPARE(viewer->windowTitle(), "*" + title);

        env.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};  // overwrite; no new analysis
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadBytes(SourceFilePath), "x" + kSource);
        QCOMPARE(viewer->windowTitle(), title);
        QCOMPARE(env.messages.size(), size_t(3));
        QCOMPARE(box->toPlainText().count('x'), 1);  // the key went to the shortcut, not the text
    }

    void CtrlFFindsTextRoundTheEnd()
    {
        SourceEdit* box = Open();
        env.ShowPlainly(viewer.get());
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
        auto* find = viewer->findChild<QLineEdit*>("FindText");
        QVERIFY(find->hasFocus());
        QTest::keyClicks(find, "int g");
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(box->textCursor().selectedText(), QStringLiteral("int g"));
        QCOMPARE(box->CurrentLine(), 7);
        QTest::keyClick(find, Qt::Key_Return);  // round the end to the same one
        QCOMPARE(box->CurrentLine(), 7);
        find->setText("int c");
        QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(box->CurrentLine(), 3);
        find->setText("nowhere");
        QVERIFY(!viewer->FindText(true));
        QCOMPARE(viewer->findChild<QLabel*>("FindNote")->text(), QStringLiteral("見つかりません"));
        QCOMPARE(box->CurrentLine(), 3);
        QVERIFY(viewer->isVisible());  // Return pressed no button
        QVERIFY(env.messages.empty());
    }

    void ASaveOffersANewAnalysisThatRefreshesTheOpenWindows()
    {
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        env.WriteSettings("[ANALYSISNAME]\r\nN00164=gets関数の使用\r\n");
        const QString folder =
            env.Source("a.c", "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n");
        ItemEnabled[164] = 1;
        QVERIFY(RunAnalysis(ProgramSettings, folder, "a.c"));
        QCOMPARE(Request.NgCount[0], 1);
        DetailItemNo = 0;
        F_AnalysisResult2 summary(ProgramSettings, "a.c");
        F_AnalysisResult detail(ProgramSettings, DetailItemNo);
        auto* grid = summary.findChild<QTableWidget*>("MSHFlexGrid1");
        auto* list = detail.findChild<QListWidget*>("List1");
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("NG"));
        QVERIFY(ItemTexts(list).filter(":[NG]").size() == 1);

        F_Source editor(ProgramSettings, SourceFilePath, SourcePathBytes(), &detail);
        QVERIFY(editor.LoadSourceFile(SourceFilePath));
        editor.ShowFindings();
        auto* box = editor.findChild<SourceEdit*>("RichTextBox1");
        QCOMPARE(box->Marks().keys(), QList<int>({4}));
        QTextCursor line(box->document()->findBlockByNumber(3));
        line.select(QTextCursor::BlockUnderCursor);
        line.movePosition(QTextCursor::StartOfBlock);
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        line.insertText("    fgets(b, sizeof b, stdin);");
        env.answers = {MessageAnswer::Ok, MessageAnswer::Ok};
        editor.findChild<QPushButton*>("Command2")->click();

        QCOMPARE(env.messages.size(), size_t(2));
        QCOMPARE(env.messages[1].text, QStringLiteral("保存したファイルをもう一度解析しますか？"));
        QCOMPARE(Request.NgCount[0], 0);
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("OK"));
        QCOMPARE(summary.findChild<QLabel*>("Label4")->text(), QStringLiteral("100"));
        QVERIFY(ItemTexts(list).filter(":[NG]").isEmpty());
        QVERIFY(box->Marks().isEmpty());
        QVERIFY(env.WorkFiles().isEmpty());  // the copies went as after any run
    }
};

QTEST_MAIN(SourceEditsTest)
#include "test_source_edits.moc"
