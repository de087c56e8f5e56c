// The item settings dialog (load, validation, tick/clear, save and its failure), the version
// box, the help entries and the hooks that open these windows.
#include "F_AnalysisConfig.h"
#include "F_AnalysisResult.h"
#include "F_Source.h"
#include "F_Version.h"
#include "analysis_run.h"
#include "inifile.h"
#include "item_catalog.h"
#include "resultfile.h"
#include "settings.h"
#include "window_hooks.h"
#include "window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace {

QString Ini(const char* section, const char* key)
{
    QByteArray value;
    ReadProfileString(SettingsFilePath(), section, key, &value);
    return QString::fromLatin1(value);
}

QCheckBox* Box(QWidget& window, int item)
{
    return Child<QCheckBox>(&window, QStringLiteral("Check_%1").arg(item));
}

}  // namespace

class ConfigVersionTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    // Every item enabled, limits 100 / 30 / 120, display names "項目<n>".
    void init()
    {
        env.Begin();
        QString ini = "[CONFIG]\r\n";
        for (int item : ItemOrder)
            ini += QStringLiteral("C%1=1\r\n").arg(item, 5, 10, QLatin1Char('0'));
        ini += "[ANALYSISNO]\r\nA00001=100\r\nA00007=30\r\nA00099=120\r\n[RADER]\r\n";
        for (int item : ItemOrder)
            for (int axis = 0; axis < AXIS_COUNT; ++axis)
                ini +=
                    QStringLiteral("%1%2=1\r\n").arg(QLatin1Char(AxisLetter(axis))).arg(item, 5, 10, QLatin1Char('0'));
        ini += "[ANALYSISNAME]\r\n";
        for (int item : ItemOrder)
            ini += QStringLiteral("N%1=項目%2\r\n").arg(item, 5, 10, QLatin1Char('0')).arg(item);
        env.WriteSettings(ini);
        QVERIFY(LoadSettings());
        env.messages.clear();
    }
    void cleanup()
    {
        F_Version::SetSysInfoPrograms({});
        F_Version::SetProgramStarter({});
        env.End();
    }

    void LoadShowsPagesNamesTicksAndLimits()
    {
        ItemEnabled[62] = 0;
        F_AnalysisConfig dialog(ProgramSettings);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Veltro/解析項目設定"));
        auto* tabs = Child<QTabWidget>(&dialog, "SSTab1");
        const QStringList captions = {"規約",           "条件式",   "演算子", "変数",
                                      "ライブラリ関数", "繰り返し", "その他", "コンパイル前"};
        QCOMPARE(tabs->count(), 8);
        for (int page = 0; page < 8; ++page) {
            QCOMPARE(tabs->tabText(page), captions[page]);
            for (int i = ItemGroupStart[page]; i < ItemGroupStart[page + 1]; ++i) {
                const int item = ItemOrder[i];
                auto* box = tabs->widget(page)->findChild<QCheckBox*>(QStringLiteral("Check_%1").arg(item));
                QVERIFY2(box, qPrintable(QString::number(item)));
                QCOMPARE(box->text(), QStringLiteral("項目%1").arg(item));
                QCOMPARE(box->isChecked(), item != 62);
            }
            QCOMPARE(Child<QPushButton>(&dialog, QStringLiteral("Command%1").arg(2 * page + 1))->text(),
                     QStringLiteral("　全選択"));
            QCOMPARE(Child<QPushButton>(&dialog, QStringLiteral("Command%1").arg(2 * page + 2))->text(),
                     QStringLiteral("　全選択解除"));
        }
        QCOMPARE(Child<QLineEdit>(&dialog, "Text_1")->text(), QStringLiteral("100"));
        QCOMPARE(Child<QLineEdit>(&dialog, "Text_99")->text(), QStringLiteral("120"));
        QCOMPARE(Child<QLabel>(&dialog, "Label10")->text(), QStringLiteral("(30～300以下)"));
        QCOMPARE(Child<QLabel>(&dialog, "Label_99")->text(), QStringLiteral("(1000 以下)"));
        auto* combo = Child<QComboBox>(&dialog, "Combo_7_Data");
        QCOMPARE(combo->currentText(), QStringLiteral("30"));
        QStringList rates;
        for (int i = 0; i < combo->count(); ++i)
            rates << combo->itemText(i);
        QCOMPARE(rates, QStringList({"10", "20", "30", "40", "50", "60", "70"}));
        QCOMPARE(Child<QPushButton>(&dialog, "Command17")->text(), QStringLiteral("　設　定"));
        QCOMPARE(Child<QPushButton>(&dialog, "Command18")->text(), QStringLiteral("閉じる"));
        QVERIFY(env.messages.empty());
    }

    void MissingNameWarnsAndLeavesTheCaptionEmpty()
    {
        QByteArray ini = ReadBytes(SettingsFilePath());
        ini.replace("N00062=", "X00062=");
        QVERIFY(WriteBytes(SettingsFilePath(), ini));
        F_AnalysisConfig dialog(ProgramSettings);
        QCOMPARE(Box(dialog, 62)->text(), QString());
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("GetIniString Error"));
    }

    void ValidatesInOrderWithItsMessages_data()
    {
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text99");
        QTest::addColumn<QString>("message");  // empty: accepted and saved
        QTest::addColumn<QString>("range");    // the line after it, naming the field and its range
        const QString bounds = "入力された数値は無効です。";
        const QString notNumber = "数字を入力してください。";
        const QString lines = "関数の行数は 30～300 の数字で指定してください。";
        const QString length = "1行の文字数は 1000 以下の数字で指定してください。";
        QTest::newRow("29") << "29"
                            << "100" << bounds << lines;
        QTest::newRow("30") << "30"
                            << "100"
                            << ""
                            << "";
        QTest::newRow("300") << "300"
                             << "100"
                             << ""
                             << "";
        QTest::newRow("301") << "301"
                             << "100" << bounds << lines;
        QTest::newRow("letters") << "abc"
                                 << "100" << notNumber << lines;
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "関数の行数を指定してください。" << lines;
        QTest::newRow("Text_99 empty") << "100"
                                       << ""
                                       << "1行の文字数を指定してください。" << length;
        QTest::newRow("Text_99 letters") << "100"
                                         << "x1" << notNumber << length;
        QTest::newRow("Text_99 0") << "100"
                                   << "0"
                                   << ""
                                   << "";
        QTest::newRow("Text_99 1000") << "100"
                                      << "1000"
                                      << ""
                                      << "";
        QTest::newRow("Text_99 1001") << "100"
                                      << "1001" << bounds << length;
        QTest::newRow("blanks, fraction, exponent") << " 150.5 "
                                                    << "1e2"
                                                    << ""
                                                    << "";
    }
    void ValidatesInOrderWithItsMessages()
    {
        QFETCH(QString, text1);
        QFETCH(QString, text99);
        QFETCH(QString, message);
        QFETCH(QString, range);
        const QByteArray before = ReadBytes(SettingsFilePath());
        F_AnalysisConfig dialog(ProgramSettings);
        dialog.show();
        Child<QLineEdit>(&dialog, "Text_1")->setText(text1);
        Child<QLineEdit>(&dialog, "Text_99")->setText(text99);
        Child<QPushButton>(&dialog, "Command17")->click();
        if (message.isEmpty()) {
            QVERIFY(env.messages.empty());
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            int32_t functionLines, lineLength;
            QVERIFY(ToInt32(text1, &functionLines) && ToInt32(text99, &lineLength));
            QCOMPARE(FunctionLineLimit, functionLines);  // 150.5 rounds to the even neighbour, 150
            QCOMPARE(LineLengthLimit, lineLength);
            QCOMPARE(Ini("ANALYSISNO", "A00001"), QString::number(functionLines));
            QCOMPARE(Ini("ANALYSISNO", "A00099"), QString::number(lineLength));
        } else {
            QCOMPARE(env.messages.size(), size_t(1));
            QCOMPARE(env.messages[0].text, message + "\n" + range);
            QCOMPARE(env.messages[0].title, QStringLiteral("エラーメッセージ"));
            QCOMPARE(env.messages[0].icon, MessageIcon::Critical);
            QVERIFY(dialog.isVisible());
            QCOMPARE(ReadBytes(SettingsFilePath()), before);
            QCOMPARE(FunctionLineLimit, 100);
            QCOMPARE(LineLengthLimit, 120);
        }
    }

    void TickAndClearTouchOnePageOnlyAndCloseSavesNothing()
    {
        const QByteArray before = ReadBytes(SettingsFilePath());
        F_AnalysisConfig dialog(ProgramSettings);
        dialog.show();
        Child<QPushButton>(&dialog, "Command10")->click();  // clear page 5
        for (int i = 0; i < kItemCount; ++i) {
            const bool libraryPage = i >= ItemGroupStart[4] && i < ItemGroupStart[5];
            QVERIFY2(Box(dialog, ItemOrder[i])->isChecked() != libraryPage, qPrintable(QString::number(ItemOrder[i])));
        }
        Child<QPushButton>(&dialog, "Command9")->click();   // tick page 5 again
        Child<QPushButton>(&dialog, "Command16")->click();  // clear page 8
        QVERIFY(Box(dialog, 13)->isChecked());
        QVERIFY(!Box(dialog, 158)->isChecked());
        QVERIFY(Box(dialog, 18)->isChecked());

        // Changes not stored are dropped only when the user says so: Cancel keeps them, and
        // Escape asks the same.
        const QString drop = QStringLiteral("変更した設定はまだ保存されていません。保存せずに閉じてよろしいですか？");
        env.answers = {MessageAnswer::Cancel, MessageAnswer::Cancel};
        Child<QPushButton>(&dialog, "Command18")->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(!Box(dialog, 158)->isChecked());
        Child<QPushButton>(&dialog, "Command18")->click();
        QVERIFY(!dialog.isVisible());
        for (int item : ItemOrder)
            QCOMPARE(ItemEnabled[item], 1);
        QCOMPARE(ReadBytes(SettingsFilePath()), before);
        QCOMPARE(env.messages.size(), size_t(3));
        for (const RecordedMessage& asked : env.messages) {
            QCOMPARE(asked.text, drop);
            QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        }

        // Nothing changed (a box cleared and ticked again): nothing to ask.
        env.messages.clear();
        F_AnalysisConfig again(ProgramSettings);
        again.show();
        Child<QPushButton>(&again, "Command10")->click();
        Child<QPushButton>(&again, "Command9")->click();
        Child<QPushButton>(&again, "Command18")->click();
        QVERIFY(!again.isVisible());
        QVERIFY(env.messages.empty());
    }

    // Return in a limit field once pressed page 1's "　全選択" (Qt's auto-default).
    void ReturnInALimitFieldPressesNoButton_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("Text_1") << "Text_1";
        QTest::newRow("Combo_7_Data") << "Combo_7_Data";
        QTest::newRow("Text_99") << "Text_99";
    }
    void ReturnInALimitFieldPressesNoButton()
    {
        QFETCH(QString, field);
        const QByteArray before = ReadBytes(SettingsFilePath());
        F_AnalysisConfig dialog(ProgramSettings);
        env.ShowPlainly(&dialog);
        Child<QPushButton>(&dialog, "Command2")->click();  // page 1 cleared
        auto* target = Child<QWidget>(&dialog, field);
        QWidget* edit = qobject_cast<QComboBox*>(target) ? static_cast<QComboBox*>(target)->lineEdit() : target;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        for (int i = ItemGroupStart[0]; i < ItemGroupStart[1]; ++i)
            QVERIFY2(!Box(dialog, ItemOrder[i])->isChecked(), qPrintable(QString::number(ItemOrder[i])));
        QVERIFY(dialog.isVisible());
        QVERIFY(env.messages.empty());
        QCOMPARE(ReadBytes(SettingsFilePath()), before);
    }

    void SavingWithEveryItemClearedWarnsFirst()
    {
        const QByteArray before = ReadBytes(SettingsFilePath());
        F_AnalysisConfig dialog(ProgramSettings);
        dialog.show();
        for (int clear = 2; clear <= 16; clear += 2)
            Child<QPushButton>(&dialog, QStringLiteral("Command%1").arg(clear))->click();
        env.answers.push_back(MessageAnswer::Cancel);
        Child<QPushButton>(&dialog, "Command17")->click();
        QCOMPARE(env.messages.size(), size_t(1));
        QVERIFY2(env.messages[0].text.contains(QStringLiteral("何も解析されません")), qPrintable(env.messages[0].text));
        QCOMPARE(env.messages[0].buttons, MessageButtons::OkCancel);
        QVERIFY(dialog.isVisible());
        QCOMPARE(ReadBytes(SettingsFilePath()), before);

        Child<QPushButton>(&dialog, "Command17")->click();  // OK: saved as asked
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Ini("CONFIG", "C00062"), QStringLiteral("0"));
        QCOMPARE(ItemEnabled[1], 0);

        // One box ticked: no warning.
        env.messages.clear();
        F_AnalysisConfig again(ProgramSettings);
        Box(again, 62)->setChecked(true);
        Child<QPushButton>(&again, "Command17")->click();
        QVERIFY(env.messages.empty());
    }

    // A comment rate that cannot be saved once closed the dialog with page 1 already written
    // and the other pages' changes lost; now every value is checked before anything is stored.
    void CommentRateIsCheckedBeforeAnythingIsStored_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");  // empty: accepted and saved
        const QString range = "\nコメント率は 0～100 の数字で指定してください。";
        QTest::newRow("letters") << "abc"
                                 << "数字を入力してください。" + range;
        QTest::newRow("empty") << ""
                               << "コメント率を指定してください。" + range;
        QTest::newRow("blanks") << "  "
                                << "コメント率を指定してください。" + range;
        QTest::newRow("101") << "101"
                             << "入力された数値は無効です。" + range;
        QTest::newRow("-1") << "-1"
                            << "入力された数値は無効です。" + range;
        QTest::newRow("too large for an integer") << "1e12"
                                                  << "入力された数値は無効です。" + range;
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("45 with blanks") << " 45 "
                                        << "";
    }
    void CommentRateIsCheckedBeforeAnythingIsStored()
    {
        QFETCH(QString, rate);
        QFETCH(QString, message);
        const QByteArray before = ReadBytes(SettingsFilePath());
        F_AnalysisConfig dialog(ProgramSettings);
        dialog.show();
        Box(dialog, 85)->setChecked(false);  // page 1
        Box(dialog, 62)->setChecked(false);  // page 2
        Child<QLineEdit>(&dialog, "Text_1")->setText("200");
        auto* combo = Child<QComboBox>(&dialog, "Combo_7_Data");
        combo->setEditText(rate);
        Child<QTabWidget>(&dialog, "SSTab1")->setCurrentIndex(4);
        Child<QPushButton>(&dialog, "Command17")->click();

        if (message.isEmpty()) {
            QVERIFY(env.messages.empty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(CommentRateLimit, rate.trimmed().toInt());
            QCOMPARE(Ini("ANALYSISNO", "A00007"), rate.trimmed());
            QCOMPARE(Ini("CONFIG", "C00062"), QStringLiteral("0"));
            return;
        }
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, message);
        QCOMPARE(env.messages[0].title, QStringLiteral("エラーメッセージ"));
        QCOMPARE(env.messages[0].icon, MessageIcon::Critical);
        // Open on the field's page, every change still there, nothing stored or written.
        QVERIFY(dialog.isVisible());
        QCOMPARE(Child<QTabWidget>(&dialog, "SSTab1")->currentIndex(), 0);
        QCOMPARE(combo->currentText(), rate);
        QVERIFY(!Box(dialog, 85)->isChecked());
        QVERIFY(!Box(dialog, 62)->isChecked());
        QCOMPARE(Child<QLineEdit>(&dialog, "Text_1")->text(), QStringLiteral("200"));
        QCOMPARE(ItemEnabled[85], 1);
        QCOMPARE(ItemEnabled[62], 1);
        QCOMPARE(FunctionLineLimit, 100);
        QCOMPARE(CommentRateLimit, 30);
        QCOMPARE(ReadBytes(SettingsFilePath()), before);

        // Mended, the same dialog saves every page's changes.
        env.messages.clear();
        combo->setEditText("40");
        Child<QPushButton>(&dialog, "Command17")->click();
        QVERIFY(env.messages.empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Ini("CONFIG", "C00085"), QStringLiteral("0"));
        QCOMPARE(Ini("CONFIG", "C00062"), QStringLiteral("0"));
        QCOMPARE(Ini("ANALYSISNO", "A00001"), QStringLiteral("200"));
        QCOMPARE(Ini("ANALYSISNO", "A00007"), QStringLiteral("40"));
    }

    void SavedSelectionIsShownAgainAndCarriedByTheNextRun()
    {
        {
            F_AnalysisConfig dialog(ProgramSettings);
            Box(dialog, 62)->setChecked(false);
            Child<QPushButton>(&dialog, "Command8")->click();  // clear page 4: 124 and 150
            Child<QLineEdit>(&dialog, "Text_99")->setText("80");
            Child<QComboBox>(&dialog, "Combo_7_Data")->setEditText("50");
            Child<QPushButton>(&dialog, "Command17")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QVERIFY(env.messages.empty());
        QCOMPARE(Ini("CONFIG", "C00062"), QStringLiteral("0"));
        QCOMPARE(Ini("CONFIG", "C00150"), QStringLiteral("0"));
        QCOMPARE(Ini("CONFIG", "C00063"), QStringLiteral("1"));
        QCOMPARE(Ini("ANALYSISNO", "A00007"), QStringLiteral("50"));
        {
            F_AnalysisConfig dialog(ProgramSettings);
            QVERIFY(!Box(dialog, 62)->isChecked());
            QVERIFY(Box(dialog, 63)->isChecked());
        }

        // The next run: the request lists none of the three and carries the new limits.
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        const QString folder = env.Source(
            "a.c", "int main(void)\r\n{\r\n    switch (1) {\r\n    case 1: break;\r\n    }\r\n    return 0;\r\n}\r\n");
        QVERIFY(RunAnalysis(ProgramSettings, folder, "a.c"));
        QCOMPARE(Request.Status, 0u);
        std::vector<uint32_t> listed;
        for (int i = 0; Request.ItemNo[i] != 0; ++i)
            listed.push_back(Request.ItemNo[i]);
        // Every catalogued item in request order but 62 and those of the page cleared.
        const int clearedPage = FindItem(150)->page;
        std::vector<uint32_t> expected;
        for (const ItemEntry& entry : kItemCatalog)
            if (entry.number != 62 && entry.page != clearedPage)
                expected.push_back(static_cast<uint32_t>(entry.number));
        QVERIFY(listed == expected);
        for (uint32_t item : {62u, 124u, 150u})
            QVERIFY(std::find(listed.begin(), listed.end(), item) == listed.end());
        QCOMPARE(Request.LineLengthLimit, 80);
        QCOMPARE(Request.CommentRateLimit, 50);
        ResultView block;
        QVERIFY(ReadResultView(ResultFilePath(), RequestedItems(Request), 63, &block));
        QVERIFY(!block.lines.isEmpty());
        block = ResultView();
        QVERIFY(ReadResultView(ResultFilePath(), RequestedItems(Request), 62, &block));
        QVERIFY(block.lines.isEmpty());
    }

    void VersionBoxStartsAViewerOrSaysThereIsNone()
    {
        F_Version box;
        box.show();
        QCOMPARE(box.windowTitle(), QStringLiteral("Veltro/バージョン"));
        QCOMPARE(Child<QLabel>(&box, "Label1")->text(), QStringLiteral("Veltro　V1.0.3"));
        QCOMPARE(Child<QLabel>(&box, "Label2")->text(), QString());
        QCOMPARE(Child<QPushButton>(&box, "cmdOK")->text(), QStringLiteral("OK"));
        QCOMPARE(Child<QPushButton>(&box, "cmdSysInfo")->text(), QStringLiteral("ｼｽﾃﾑ情報(&S)..."));

        QStringList started;
        F_Version::SetProgramStarter([&started](const QString& program) {
            started << program;
            return true;
        });
        F_Version::SetSysInfoPrograms({"veltro-no-such-viewer"});
        Child<QPushButton>(&box, "cmdSysInfo")->click();
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
        QCOMPARE(env.messages[0].title, QStringLiteral("Veltro"));
        QCOMPARE(env.messages[0].buttons, MessageButtons::Ok);
        QVERIFY(box.isVisible());
        QVERIFY(started.isEmpty());

        // The first installed program of the list is the one started.
        const QString viewer = ProgramFolder + "/sysinfo-viewer";
        QVERIFY(WriteBytes(viewer, "#!/bin/sh\n"));
        QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        F_Version::SetSysInfoPrograms({"veltro-no-such-viewer", viewer, "/bin/sh"});
        env.messages.clear();
        Child<QPushButton>(&box, "cmdSysInfo")->click();
        QVERIFY(env.messages.empty());
        QCOMPARE(started, QStringList{viewer});

        // One that is there but does not start is as good as none.
        F_Version::SetProgramStarter([](const QString&) { return false; });
        Child<QPushButton>(&box, "cmdSysInfo")->click();
        QCOMPARE(env.messages.size(), size_t(1));

        Child<QPushButton>(&box, "cmdOK")->click();
        QVERIFY(!box.isVisible());
    }

    void HelpEntriesOpenTheHelpPage()
    {
        env.WriteHelpPage();
        F_AnalysisResult detail(ProgramSettings, DetailItemNo);
        F_Source viewer(ProgramSettings, SourceFilePath, SourcePathBytes());
        F_AnalysisConfig dialog(ProgramSettings);
        env.messages.clear();  // the detail window's missing result file
        for (QWidget* window : std::vector<QWidget*>{&detail, &viewer, &dialog}) {
            auto* help = window->findChild<QAction*>("HELPTOOL");
            QVERIFY2(help, qPrintable(window->objectName()));
            QCOMPARE(help->text(), QStringLiteral("ヘルプ(&H)"));
            help->trigger();
        }
        QCOMPARE(env.helpPages.size(), size_t(3));
        QVERIFY(env.messages.empty());
    }

    void HooksOpenEachWindowModally()
    {
        OpenDetailWindow(nullptr, ProgramSettings, DetailItemNo);
        OpenConfigDialog(nullptr, ProgramSettings);
        OpenVersionBox(nullptr);
        QCOMPARE(env.dialogs, (std::vector<QString>{"F_AnalysisResult", "F_AnalysisConfig", "F_Version"}));
    }
};

QTEST_MAIN(ConfigVersionTest)
#include "test_config_version.moc"
