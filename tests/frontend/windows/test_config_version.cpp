// The item settings dialog (load, validation, tick/clear, save and its failure), the version
// box, the help entries and the hooks that open these windows.
#include "F_AnalysisConfig.h"
#include "F_AnalysisResult.h"
#include "F_Source.h"
#include "F_Version.h"
#include "analysis_run.h"
#include "inifile.h"
#include "message.h"
#include "resultfile.h"
#include "settings.h"
#include "sjis.h"
#include "tables.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_modal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace {

struct Shown {
    QString text;
    QString title;
    MessageIcon icon;
};

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private program folder with a settings file that enables every item, clean tables, and
// recorders for message boxes, modal windows and the help page.
class ConfigTest : public ::testing::Test {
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
        SetMessageBoxFunction([this](const QString& text, const QString& title, MessageIcon icon, MessageButtons) {
            messages.push_back({text, title, icon});
            return MessageAnswer::Ok;
        });
        SetModalRunner([this](QDialog* dialog) { modal << dialog->objectName(); });
        SetHelpOpener([this](const QString& page) { helpPages << page; });

        QDir(ProgramFolder).mkdir("inifile");
        QString ini = "[CONFIG]\r\n";
        for (int item : ItemOrder)
            ini += QStringLiteral("C%1=1\r\n").arg(item, 5, 10, QLatin1Char('0'));
        ini += "[ANALYSISNO]\r\nA00001=100\r\nA00007=30\r\nA00099=120\r\n[RADER]\r\n";
        for (int item : ItemOrder)
            for (const char* axis = RaderAxisLetters; *axis; ++axis)
                ini += QStringLiteral("%1%2=1\r\n").arg(QLatin1Char(*axis)).arg(item, 5, 10, QLatin1Char('0'));
        ini += "[ANALYSISNAME]\r\n";
        for (int item : ItemOrder)
            ini += QStringLiteral("N%1=項目%2\r\n").arg(item, 5, 10, QLatin1Char('0')).arg(item);
        QByteArray bytes;
        ASSERT_TRUE(ToCp932(ini, &bytes));
        QFile file(SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(LoadSettings());
        messages.clear();
    }
    void TearDown() override
    {
        SetHelpOpener({});
        SetModalRunner({});
        SetMessageBoxFunction({});
        F_Version::SetSysInfoPrograms({});
        F_Version::SetProgramStarter({});
        ProgramFolder.clear();
        ResetTables();
    }

    QString Ini(const QString& section, const QString& key)
    {
        QByteArray value;
        ReadProfileString(SettingsFilePath(), section.toLatin1(), key.toLatin1(), &value);
        return QString::fromLatin1(value);
    }
    template <typename T>
    T* Child(QWidget& window, const QString& name)
    {
        T* child = window.findChild<T*>(name);
        EXPECT_NE(nullptr, child) << name.toStdString();
        return child;
    }

    QTemporaryDir folder;
    std::vector<Shown> messages;
    QStringList modal;
    QStringList helpPages;
};

TEST_F(ConfigTest, LoadShowsPagesNamesTicksAndLimits)
{
    ItemEnabled[62] = 0;
    F_AnalysisConfig dialog;
    EXPECT_EQ("Veltro/解析項目設定", dialog.windowTitle());
    auto* tabs = Child<QTabWidget>(dialog, "SSTab1");
    const QStringList captions = {"規約", "条件式", "演算子", "変数", "ライブラリ関数", "繰り返し", "その他", "コンパイル前"};
    ASSERT_EQ(8, tabs->count());
    for (int page = 0; page < 8; ++page) {
        EXPECT_EQ(captions[page], tabs->tabText(page));
        for (int i = ItemGroupStart[page]; i < ItemGroupStart[page + 1]; ++i) {
            const int item = ItemOrder[i];
            auto* box = tabs->widget(page)->findChild<QCheckBox*>(QStringLiteral("Check_%1").arg(item));
            ASSERT_NE(nullptr, box) << item;
            EXPECT_EQ(QStringLiteral("項目%1").arg(item), box->text());
            EXPECT_EQ(item != 62, box->isChecked()) << item;
        }
        EXPECT_EQ("　全選択", Child<QPushButton>(dialog, QStringLiteral("Command%1").arg(2 * page + 1))->text());
        EXPECT_EQ("　全選択解除", Child<QPushButton>(dialog, QStringLiteral("Command%1").arg(2 * page + 2))->text());
    }
    EXPECT_EQ("100", Child<QLineEdit>(dialog, "Text_1")->text());
    EXPECT_EQ("120", Child<QLineEdit>(dialog, "Text_99")->text());
    auto* combo = Child<QComboBox>(dialog, "Combo_7_Data");
    EXPECT_EQ("30", combo->currentText());
    QStringList rates;
    for (int i = 0; i < combo->count(); ++i)
        rates << combo->itemText(i);
    EXPECT_EQ(QStringList({"10", "20", "30", "40", "50", "60", "70"}), rates);
    EXPECT_EQ("　設　定", Child<QPushButton>(dialog, "Command17")->text());
    EXPECT_EQ("閉じる", Child<QPushButton>(dialog, "Command18")->text());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, MissingNameWarnsAndLeavesTheCaptionEmpty)
{
    QByteArray ini = ReadBytes(SettingsFilePath());
    ini.replace("N00062=", "X00062=");
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    F_AnalysisConfig dialog;
    EXPECT_EQ("", Child<QCheckBox>(dialog, "Check_62")->text());
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("GetIniString Error", messages[0].text);
}

TEST_F(ConfigTest, ValidationInOrderWithItsMessages)
{
    const QString bounds = "入力された数値は無効です。";
    const QString notNumber = "数字を入力してください。";
    struct Case {
        QString text1, text99;
        QString message;  // empty: saved
    } cases[] = {
        {"29", "100", bounds},
        {"30", "100", ""},
        {"300", "100", ""},
        {"301", "100", bounds},
        {"abc", "100", notNumber},
        {"", "", "関数の行数を指定してください。"},
        {"100", "", "1行の文字数を指定してください。"},
        {"100", "x1", notNumber},
        {"100", "0", ""},
        {"100", "1000", ""},
        {"100", "1001", bounds},
        {" 150.5 ", "1e2", ""},  // blanks, a fraction and an exponent are numbers
    };
    for (const Case& c : cases) {
        const QByteArray before = ReadBytes(SettingsFilePath());
        const int32_t limitBefore = FunctionLineLimit;
        messages.clear();
        F_AnalysisConfig dialog;
        dialog.show();
        Child<QLineEdit>(dialog, "Text_1")->setText(c.text1);
        Child<QLineEdit>(dialog, "Text_99")->setText(c.text99);
        Child<QPushButton>(dialog, "Command17")->click();
        const std::string where = (c.text1 + "|" + c.text99).toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << where;
            EXPECT_FALSE(dialog.isVisible()) << where;
            EXPECT_EQ(QDialog::Accepted, dialog.result()) << where;
            int32_t expected;
            ASSERT_TRUE(ToInt32(c.text1, &expected));
            EXPECT_EQ(expected, FunctionLineLimit) << where;
            EXPECT_EQ(QString::number(expected), Ini("ANALYSISNO", "A00001")) << where;
            ASSERT_TRUE(ToInt32(c.text99, &expected));
            EXPECT_EQ(QString::number(expected), Ini("ANALYSISNO", "A00099")) << where;
        } else {
            ASSERT_EQ(1u, messages.size()) << where;
            EXPECT_EQ(c.message, messages[0].text) << where;
            EXPECT_EQ("エラーメッセージ", messages[0].title);
            EXPECT_EQ(MessageIcon::Critical, messages[0].icon);
            EXPECT_TRUE(dialog.isVisible()) << where;
            EXPECT_EQ(before, ReadBytes(SettingsFilePath())) << where;
            EXPECT_EQ(limitBefore, FunctionLineLimit) << where;
        }
    }
    EXPECT_EQ(150, FunctionLineLimit);  // 150.5 rounds to the even neighbour
    EXPECT_EQ("100", Ini("ANALYSISNO", "A00099"));
}

TEST_F(ConfigTest, TickAndClearTouchOnePageOnlyAndCloseSavesNothing)
{
    const QByteArray before = ReadBytes(SettingsFilePath());
    F_AnalysisConfig dialog;
    dialog.show();
    Child<QPushButton>(dialog, "Command10")->click();  // clear page 5
    for (int i = 0; i < ITEM_COUNT; ++i) {
        const bool libraryPage = i >= ItemGroupStart[4] && i < ItemGroupStart[5];
        EXPECT_EQ(!libraryPage, Child<QCheckBox>(dialog, QStringLiteral("Check_%1").arg(ItemOrder[i]))->isChecked())
            << ItemOrder[i];
    }
    Child<QPushButton>(dialog, "Command9")->click();  // tick page 5 again
    Child<QPushButton>(dialog, "Command16")->click();  // clear page 8
    EXPECT_TRUE(Child<QCheckBox>(dialog, "Check_13")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "Check_158")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "Check_18")->isChecked());

    Child<QPushButton>(dialog, "Command18")->click();
    EXPECT_FALSE(dialog.isVisible());
    for (int item : ItemOrder)
        EXPECT_EQ(1, ItemEnabled[item]) << item;
    EXPECT_EQ(before, ReadBytes(SettingsFilePath()));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, EmptyCommentRateFailsAfterPageOneAndCloses)
{
    F_AnalysisConfig dialog;
    dialog.show();
    Child<QCheckBox>(dialog, "Check_85")->setChecked(false);   // page 1
    Child<QCheckBox>(dialog, "Check_62")->setChecked(false);   // page 2
    Child<QLineEdit>(dialog, "Text_1")->setText("200");
    Child<QComboBox>(dialog, "Combo_7_Data")->setEditText("");
    Child<QPushButton>(dialog, "Command17")->click();

    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("解析項目の設定に失敗しました", messages[0].text);
    EXPECT_EQ("警告メッセージ", messages[0].title);
    EXPECT_EQ(MessageIcon::None, messages[0].icon);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(0, ItemEnabled[85]);
    EXPECT_EQ("0", Ini("CONFIG", "C00085"));
    EXPECT_EQ(200, FunctionLineLimit);  // stored before the failing conversion
    EXPECT_EQ(30, CommentRateLimit);
    EXPECT_EQ("100", Ini("ANALYSISNO", "A00001"));  // the limits are written only together
    EXPECT_EQ(1, ItemEnabled[62]);
    EXPECT_EQ("1", Ini("CONFIG", "C00062"));
}

TEST_F(ConfigTest, SavedSelectionIsShownAgainAndCarriedByTheNextRun)
{
    {
        F_AnalysisConfig dialog;
        Child<QCheckBox>(dialog, "Check_62")->setChecked(false);
        Child<QPushButton>(dialog, "Command8")->click();  // clear page 4: 124 and 150
        Child<QLineEdit>(dialog, "Text_99")->setText("80");
        Child<QComboBox>(dialog, "Combo_7_Data")->setEditText("50");
        Child<QPushButton>(dialog, "Command17")->click();
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ("0", Ini("CONFIG", "C00062"));
    EXPECT_EQ("0", Ini("CONFIG", "C00150"));
    EXPECT_EQ("1", Ini("CONFIG", "C00063"));
    EXPECT_EQ("50", Ini("ANALYSISNO", "A00007"));
    {
        F_AnalysisConfig dialog;
        EXPECT_FALSE(Child<QCheckBox>(dialog, "Check_62")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(dialog, "Check_63")->isChecked());
    }

    // The next run: the request lists neither item and carries the new limits.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(ProgramFolder);
    SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
    QDir(ProgramFolder).mkdir("work");
    QFile source(ProgramFolder + "/a.c");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("int main(void)\r\n{\r\n    switch (1) {\r\n    case 1: break;\r\n    }\r\n    return 0;\r\n}\r\n");
    source.close();
    ASSERT_TRUE(RunAnalysis(ProgramFolder, "a.c"));
    SetLibraryPath(QString());
    QDir::setCurrent(previous);

    EXPECT_EQ(0u, Request.Status);
    std::vector<uint32_t> listed;
    for (int i = 0; Request.ItemNo[i] != 0; ++i)
        listed.push_back(Request.ItemNo[i]);
    EXPECT_EQ(45u, listed.size());
    for (uint32_t item : {62u, 124u, 150u})
        EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), item)) << item;
    EXPECT_EQ(80, Request.LineLengthLimit);
    EXPECT_EQ(50, Request.CommentRateLimit);
    QStringList block;
    EXPECT_TRUE(ReadResultLines(ResultFilePath(), 63, &block));
    EXPECT_FALSE(block.isEmpty());
    block.clear();
    EXPECT_TRUE(ReadResultLines(ResultFilePath(), 62, &block));
    EXPECT_TRUE(block.isEmpty());
}

TEST_F(ConfigTest, VersionBoxShowsTheVersionAndStartsAViewerOrSaysThereIsNone)
{
    F_Version box;
    box.show();
    EXPECT_EQ("Veltro/バージョン", box.windowTitle());
    EXPECT_EQ("Veltro　V1.0.3", Child<QLabel>(box, "Label1")->text());
    EXPECT_EQ("", Child<QLabel>(box, "Label2")->text());
    EXPECT_EQ("OK", Child<QPushButton>(box, "cmdOK")->text());
    EXPECT_EQ("ｼｽﾃﾑ情報(&S)...", Child<QPushButton>(box, "cmdSysInfo")->text());

    QStringList started;
    F_Version::SetProgramStarter([&started](const QString& program) {
        started << program;
        return true;
    });

    F_Version::SetSysInfoPrograms({"veltro-no-such-viewer"});
    Child<QPushButton>(box, "cmdSysInfo")->click();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("現時点ではｼｽﾃﾑ情報を使用できません", messages[0].text);
    EXPECT_EQ("Veltro", messages[0].title);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(started.isEmpty());

    // The first of the list that is installed is the one started.
    const QString viewer = ProgramFolder + "/sysinfo-viewer";
    QFile file(viewer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    F_Version::SetSysInfoPrograms({"veltro-no-such-viewer", viewer, "/bin/sh"});
    messages.clear();
    Child<QPushButton>(box, "cmdSysInfo")->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(QStringList({viewer}), started);

    Child<QPushButton>(box, "cmdOK")->click();
    EXPECT_FALSE(box.isVisible());
}

TEST_F(ConfigTest, HelpEntriesOpenTheHelpPage)
{
    QDir(ProgramFolder).mkdir("help");
    QFile page(ProgramFolder + "/help/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    F_AnalysisResult detail;
    F_Source viewer;
    F_AnalysisConfig dialog;
    messages.clear();  // the detail window's missing result file
    for (QWidget* window : std::vector<QWidget*>{&detail, &viewer, &dialog}) {
        auto* help = window->findChild<QAction*>("HELPTOOL");
        ASSERT_NE(nullptr, help) << window->objectName().toStdString();
        EXPECT_EQ("ヘルプ(&H)", help->text());
        help->trigger();
    }
    EXPECT_EQ(3, helpPages.size());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ConfigTest, HooksOpenEachWindowModally)
{
    OpenDetailWindow(nullptr);
    OpenConfigDialog(nullptr);
    OpenVersionBox(nullptr);
    EXPECT_EQ(QStringList({"F_AnalysisResult", "F_AnalysisConfig", "F_Version"}), modal);
}

} // namespace
