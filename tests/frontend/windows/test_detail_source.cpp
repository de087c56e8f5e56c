// The detail window and the source viewer: which result lines are listed, the jump from a
// finding, HighlightLine, and a save that never loses the user's file.
#include "F_AnalysisResult.h"
#include "F_Source.h"
#include "analysis_run.h"
#include "message.h"
#include "resultfile.h"
#include "sjis.h"
#include "tables.h"
#include "window_modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <vector>

namespace {

struct Shown {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
};

QByteArray Cp932(const QString& text)
{
    QByteArray bytes;
    EXPECT_TRUE(ToCp932(text, &bytes));
    return bytes;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What HighlightLine coloured: the text of every fragment that is blue and bold.
QString BlueBoldText(QTextEdit* box)
{
    QString coloured;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.foreground().color() == QColor(0, 0, 255) && format.fontWeight() == QFont::Bold)
                coloured += it.fragment().text();
        }
    return coloured;
}

// A private program folder, clean tables, a message recorder that answers, and a modal
// runner that hands over the window instead of running it.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "veltro_window_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        ASSERT_TRUE(folder.isValid());
        ProgramFolder = folder.path();
        ResetTables();
        SetMessageBoxFunction([this](const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) {
            messages.push_back({text, title, icon, buttons});
            return answer;
        });
        SetModalRunner([this](QDialog* dialog) { OnModal(dialog); });
    }
    void TearDown() override
    {
        SetModalRunner({});
        SetMessageBoxFunction({});
        ProgramFolder.clear();
        ResetTables();
    }

    virtual void OnModal(QDialog* dialog) { modal.push_back(dialog->objectName()); }

    QString Path(const QString& name) const { return folder.path() + "/" + name; }

    QTemporaryDir folder;
    std::vector<Shown> messages;
    MessageAnswer answer = MessageAnswer::Ok;
    QStringList modal;
};

// ---- Detail window ----

const QString kSeparator(107, QLatin1Char('-'));

// Blocks for items 1, 62 and 63 as the library writes them (CP932, CR LF).
const QStringList kResultLines = {
    "",
    "【 解析番号: 1 】",
    "  関数の行数は制限内です [OK]",
    kSeparator,
    "",
    "【 解析番号: 62 】",
    "    123 行: switch文にdefaultがありません:[NG]",
    kSeparator,
    "",
    "【 解析番号: 63 】",
    "  switch文のcaseにbreak文があります [OK]",
    kSeparator,
};

class DetailTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteBytes(ResultFilePath(), Cp932(kResultLines.join("\r\n") + "\r\n"));
        QString source;
        for (int i = 1; i <= 130; ++i)
            source += QStringLiteral("line %1\r\n").arg(i);
        WriteBytes(Path("sample.c"), source.toLatin1());
        SourceFilePath = Path("sample.c");
    }

    void OnModal(QDialog* dialog) override
    {
        WindowTest::OnModal(dialog);
        auto* viewer = qobject_cast<F_Source*>(dialog);
        ASSERT_NE(nullptr, viewer);
        auto* box = viewer->findChild<QTextEdit*>("RichTextBox1");
        selectedInViewer = box->textCursor().selectedText();
        colouredInViewer = BlueBoldText(box);
        viewerLabel = viewer->findChild<QLabel*>("Label2")->text();
        busyWhileShown = QApplication::overrideCursor() != nullptr;
    }

    QStringList Entries(F_AnalysisResult& window)
    {
        QStringList entries;
        auto* list = window.findChild<QListWidget*>("List1");
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        return entries;
    }

    QString selectedInViewer, colouredInViewer, viewerLabel;
    bool busyWhileShown = true;
};

TEST_F(DetailTest, ListsOneItemsBlockOrTheWholeFile)
{
    struct Case {
        int16_t item;
        QStringList expected;
    } cases[] = {
        {62, {"", "【 解析番号: 62 】", "    123 行: switch文にdefaultがありません:[NG]"}},
        {0, kResultLines},
        {173, {}},
    };
    for (const Case& c : cases) {
        DetailItemNo = c.item;
        F_AnalysisResult window;
        EXPECT_EQ(c.expected, Entries(window)) << c.item;
        EXPECT_EQ(" sample.c", window.findChild<QLabel*>("Label2")->text());
        EXPECT_EQ("Veltro/解析結果", window.windowTitle());
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DetailTest, MissingResultFileShowsTheReadFailure)
{
    QFile::remove(ResultFilePath());
    F_AnalysisResult window;
    EXPECT_TRUE(Entries(window).isEmpty());
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("解析結果ファイルの読み込みに失敗しました。", messages[0].text);
    EXPECT_EQ("Veltro", messages[0].title);
    EXPECT_EQ(MessageIcon::Critical, messages[0].icon);
}

TEST_F(DetailTest, DoubleClickOnAFindingOpensTheSourceAtItsLine)
{
    DetailItemNo = 62;
    F_AnalysisResult window;
    window.show();
    auto* list = window.findChild<QListWidget*>("List1");
    list->setCurrentRow(2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect rect = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());

    ASSERT_EQ(QStringList({"F_Source"}), modal);
    EXPECT_EQ("line 123", selectedInViewer);
    EXPECT_EQ("line 123", colouredInViewer);
    EXPECT_EQ(SourceFilePath, viewerLabel);
    EXPECT_FALSE(busyWhileShown);
    EXPECT_TRUE(messages.empty());

    // "編集" does the same with the selected entry.
    window.findChild<QPushButton*>("Command2")->click();
    EXPECT_EQ(2, modal.size());
    EXPECT_EQ("line 123", selectedInViewer);
}

TEST_F(DetailTest, HeaderOkSeparatorEmptyAndNoSelectionDoNothing)
{
    DetailItemNo = 0;
    F_AnalysisResult window;
    auto* list = window.findChild<QListWidget*>("List1");
    for (int row : {0, 1, 2, 3}) {  // empty, header, OK line, separator
        list->setCurrentRow(row);
        window.List1_DblClick();
        window.Command2_Click();
    }
    list->clearSelection();
    window.Command2_Click();
    EXPECT_TRUE(modal.isEmpty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

// Decision: a source moved or deleted since the run gets a clear message and no viewer.
TEST_F(DetailTest, JumpToAVanishedSourceSaysSo)
{
    QFile::remove(SourceFilePath);
    DetailItemNo = 62;
    F_AnalysisResult window;
    window.findChild<QListWidget*>("List1")->setCurrentRow(2);
    window.Command2_Click();
    EXPECT_TRUE(modal.isEmpty());
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].text.startsWith("ソースファイルを開けませんでした。"));
    EXPECT_TRUE(messages[0].text.contains(SourceFilePath));
    EXPECT_EQ(MessageIcon::Critical, messages[0].icon);
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

// ---- Source viewer ----

class SourceTest : public WindowTest {
protected:
    // Loads bytes as the user's file into a fresh viewer.
    F_Source* Viewer(const QByteArray& bytes, const QString& name = "user.c")
    {
        SourceFilePath = Path(name);
        WriteBytes(SourceFilePath, bytes);
        viewer.reset(new F_Source);
        EXPECT_TRUE(viewer->LoadSourceFile(SourceFilePath));
        return viewer.get();
    }
    QTextEdit* Box() { return viewer->findChild<QTextEdit*>("RichTextBox1"); }
    void Save() { viewer->findChild<QPushButton*>("Command2")->click(); }

    std::unique_ptr<F_Source> viewer;
};

TEST_F(SourceTest, LoadsWithTenTabStopsAndTheFixedWidthFont)
{
    Viewer("int a;\r\n\tint b;\r\n");
    EXPECT_EQ("Veltro/ソースファイル", viewer->windowTitle());
    EXPECT_EQ("int a;\n\tint b;\n", Box()->toPlainText());
    const QList<QTextOption::Tab> tabs = Box()->document()->begin().next().blockFormat().tabPositions();
    ASSERT_EQ(10, tabs.size());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(24.0 * (i + 1), tabs[i].position);  // 360 twips
    EXPECT_EQ("ＭＳ ゴシック", Box()->font().families().value(0));
    EXPECT_EQ(9, Box()->font().pointSize());
}

TEST_F(SourceTest, HighlightLinePicksOutExactlyTheLine)
{
    struct Case {
        QByteArray file;
        int line;
        QString coloured;  // empty: nothing coloured, the text as loaded
    } cases[] = {
        {"first\r\nsecond\r\nthird\r\n", 2, "second"},
        {"first\r\nsecond\r\nthird\r\n", 1, "first"},
        {"first\r\nsecond\r\nthird\r\n", 3, "third"},
        {"first\r\nsecond\r\nthird\r\n", 0, ""},
        {"first\r\nsecond\r\nthird", 3, ""},           // last line without a line break
        {"first\r\nsecond\r\nthird\r\n", 4, ""},       // the empty rest after the last break
        {"first\r\nsecond\r\nthird\r\n", 40, ""},      // beyond the end (file changed since the run)
        {"a\r\n\x82\xA0\x82\xA2\r\nb\r\n", 2, "あい"},  // double-byte characters count once
        {"a\rb\r\nc\r\n", 2, "c"},                     // a lone CR breaks no line
    };
    for (const Case& c : cases) {
        Viewer(c.file);
        viewer->HighlightLine(c.line);
        EXPECT_EQ(c.coloured, BlueBoldText(Box())) << c.line;
        if (!c.coloured.isEmpty())
            EXPECT_EQ(c.coloured, Box()->textCursor().selectedText()) << c.line;
    }
}

TEST_F(SourceTest, CancelLeavesTheFileAlone)
{
    const QByteArray original = "int a;\r\n";
    Viewer(original);
    Box()->setPlainText("changed\n");
    answer = MessageAnswer::Cancel;
    Save();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("ファイルを上書きしてよろしいですか？", messages[0].text);
    EXPECT_EQ("確認メッセージ", messages[0].title);
    EXPECT_EQ(MessageIcon::Question, messages[0].icon);
    EXPECT_EQ(MessageButtons::OkCancel, messages[0].buttons);
    EXPECT_EQ(original, ReadBytes(SourceFilePath));
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST_F(SourceTest, OkWritesTheEditedTextInTheFilesOwnEncodingAndLineEnds)
{
    struct Case {
        QByteArray before;
        QByteArray after;  // "// 済\n" typed at the start, line 2 highlighted
    } cases[] = {
        {"int a;\r\nint b;\r\n", "// \x8D\xCF\r\nint a;\r\nint b;\r\n"},                 // CP932, CR LF
        {"int a;\nint b;\n", "// \x8D\xCF\nint a;\nint b;\n"},                            // CP932, LF kept
        {"// \xE3\x81\x82\nint b;\n", "// \xE6\xB8\x88\n// \xE3\x81\x82\nint b;\n"},      // UTF-8 stays UTF-8
        {"\xEF\xBB\xBF// \xE3\x81\x82\r\n", "\xEF\xBB\xBF// \xE6\xB8\x88\r\n// \xE3\x81\x82\r\n"},  // with its mark
        {"a\rb\r\n", "// \x8D\xCF\r\na\rb\r\n"},                                       // a lone CR stays one
    };
    for (const Case& c : cases) {
        Viewer(c.before);
        QFile::setPermissions(SourceFilePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QTextCursor cursor(Box()->document());
        cursor.insertText("// 済\n");
        viewer->HighlightLine(2);
        messages.clear();
        Save();
        EXPECT_EQ(1u, messages.size());  // the question only
        EXPECT_EQ(c.after, ReadBytes(SourceFilePath)) << c.before.toStdString();
        EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup,
                  QFile::permissions(SourceFilePath) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser));
        EXPECT_EQ(QStringList({"user.c"}), QDir(folder.path()).entryList(QDir::Files));  // no temporary left
    }
}

TEST_F(SourceTest, FailedSavesLeaveTheOriginalIntact)
{
    const QByteArray original = "int a;\r\n";

    // A read-only file, even for a user the system would let write.
    Viewer(original);
    QFile::setPermissions(SourceFilePath, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    Box()->setPlainText("changed\n");
    messages.clear();
    Save();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("ファイルの保存に失敗しました", messages[1].text);
    EXPECT_EQ("エラーメッセージ", messages[1].title);
    EXPECT_EQ(MessageIcon::Critical, messages[1].icon);
    EXPECT_EQ(original, ReadBytes(SourceFilePath));
    EXPECT_EQ("changed\n", Box()->toPlainText());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());

    // A character Shift_JIS cannot hold is refused, never written as "?".
    Viewer(original, "other.c");
    QTextCursor cursor(Box()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("int 한 = 1;\n");
    messages.clear();
    Save();
    ASSERT_EQ(2u, messages.size());
    EXPECT_TRUE(messages[1].text.startsWith("ファイルの保存に失敗しました\n")) << messages[1].text.toStdString();
    EXPECT_TRUE(messages[1].text.contains("2行目の「한」")) << messages[1].text.toStdString();
    EXPECT_EQ(original, ReadBytes(SourceFilePath));
    EXPECT_EQ(QStringList({"other.c", "user.c"}), QDir(folder.path()).entryList(QDir::Files));
}

// ---- From a run to the viewer and back ----

TEST_F(DetailTest, AFindingOpensHighlightedAndAnEditSavedIsSeenByTheNextRun)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(ProgramFolder);
    SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
    QDir(ProgramFolder).mkdir("work");
    QDir(ProgramFolder).mkdir("src");
    WriteBytes(Path("src/a.c"), "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n");
    ItemEnabled[164] = 1;
    ASSERT_TRUE(RunAnalysis(Path("src"), "a.c"));
    ASSERT_EQ(1, Request.NgCount[0]);

    // The viewer opens on line 4; the user replaces the call and saves with OK.
    SetModalRunner([this](QDialog* dialog) {
        DetailTest::OnModal(dialog);
        auto* box = dialog->findChild<QTextEdit*>("RichTextBox1");
        box->textCursor().insertText("    fgets(b, sizeof b, stdin);");
        dialog->findChild<QPushButton*>("Command2")->click();
    });
    DetailItemNo = 164;
    {
        F_AnalysisResult window;
        auto* list = window.findChild<QListWidget*>("List1");
        list->setCurrentRow(2);
        window.List1_DblClick();
    }
    EXPECT_EQ("    gets(b);", selectedInViewer);
    EXPECT_EQ("    gets(b);", colouredInViewer);
    EXPECT_EQ(QByteArray("int main(void)\r\n{\r\n    char b[8];\r\n    fgets(b, sizeof b, stdin);\r\n    return 0;\r\n}\r\n"),
              ReadBytes(Path("src/a.c")));

    ASSERT_TRUE(RunAnalysis(Path("src"), "a.c"));
    EXPECT_EQ(0, Request.NgCount[0]);
    SetLibraryPath(QString());
    QDir::setCurrent(previous);
}

} // namespace
