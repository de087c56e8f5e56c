// The result summary: grid rows, colours, score, and the ways on to the chart and the detail.
#include "F_AnalysisResult2.h"
#include "window_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

class SummaryTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    void init()
    {
        env.Begin();
        env.WriteSettings(
            "[ANALYSISNAME]\nN00001=関数の行数が多すぎる\nN00007=コメントが少なすぎる\nN00062=switch文にdefaultがない\n");
    }
    void cleanup() { env.End(); }

    void RowsColoursAndScore()
    {
        SetResult({{1, 0}, {7, 0}, {62, 3}});
        const float weights[6] = {5, 0, 2.5f, 0, 1.5f, 0};
        std::copy(weights, weights + 6, RaderWeight[62]);
        F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("sample.c"));

        QCOMPARE(summary.windowTitle(), QStringLiteral("Veltro/解析結果"));
        QCOMPARE(Child<QLabel>(&summary, "Label1")->text(), QStringLiteral("解析ファイル名"));
        QCOMPARE(Child<QLabel>(&summary, "Label2")->text(), QStringLiteral(" sample.c"));
        QCOMPARE(Child<QLabel>(&summary, "Label3")->text(), QStringLiteral("あなたのソースの点数は"));
        QCOMPARE(Child<QLabel>(&summary, "Label5")->text(), QStringLiteral("点です"));
        // 95, 100, 97.5 -> 98, 100, 98.5 -> 98, 100: sum 591.
        QCOMPARE(Child<QLabel>(&summary, "Label4")->text(), QStringLiteral("98"));
        const int16_t axes[6] = {95, 100, 98, 100, 98, 100};
        for (int axis = 0; axis < 6; ++axis)
            QCOMPARE(AxisScore[axis], axes[axis]);

        auto* grid = Child<QTableWidget>(&summary, "MSHFlexGrid1");
        QCOMPARE(grid->columnCount(), 5);
        QCOMPARE(grid->rowCount(), 3);  // plus the fixed header row
        const char* headers[5] = {"No", "解析番号", "解析内容", "判定", "NG数"};
        const int widths[5] = {40, 60, 433, 67, 47};  // 600, 900, 6500, 1000, 700 twips
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(grid->horizontalHeaderItem(column)->text(), QString::fromUtf8(headers[column]));
            QCOMPARE(grid->horizontalHeaderItem(column)->textAlignment(), int(Qt::AlignCenter));
            QCOMPARE(grid->columnWidth(column), widths[column]);
        }
        const char* cells[3][5] = {{"1", "1", "関数の行数が多すぎる", "OK", ""},
                                   {"2", "7", "コメントが少なすぎる", "OK", ""},
                                   {"3", "62", "switch文にdefaultがない", "NG", "3"}};
        const QColor pink(255, 128, 255), green(128, 255, 128);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 5; ++column) {
                QTableWidgetItem* cell = grid->item(row, column);
                QCOMPARE(cell->text(), QString::fromUtf8(cells[row][column]));
                QCOMPARE(cell->textAlignment(),
                         column == 2 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter));
                if (column < 3)
                    QCOMPARE(cell->foreground().color(), QColor(Qt::black));
                else
                    QCOMPARE(cell->background().color(), row == 2 ? pink : green);
            }
        }
        QVERIFY(env.messages.empty());
    }

    void AMissingNameWarnsAndLeavesTheCellEmpty()
    {
        SetResult({{1, 0}, {99, 2}});
        F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("a.c"));
        auto* grid = Child<QTableWidget>(&summary, "MSHFlexGrid1");
        QCOMPARE(grid->item(1, 2)->text(), QString());
        QCOMPARE(grid->item(1, 4)->text(), QStringLiteral("2"));
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("GetIniString Error"));
        QCOMPARE(env.messages[0].title, QStringLiteral("警告メッセージ"));
    }

    void AFullListGivesOneRowPerItemAndAScoreOfAHundredWithoutFindings()
    {
        for (int position = 0; position < kItemCount; ++position)
            Request.ItemNo[position] = 1 + position, Request.NgCount[position] = 0;
        F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("a.c"));
        QCOMPARE(Child<QTableWidget>(&summary, "MSHFlexGrid1")->rowCount(), kItemCount);
        QCOMPARE(Child<QLabel>(&summary, "Label4")->text(), QStringLiteral("100"));
    }

    void DetailItemFollowsTheDoubleClickedRowTheMenuAndTheButton()
    {
        SetResult({{1, 0}, {7, 0}, {62, 3}});
        F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("a.c"));
        env.ShowPlainly(&summary);
        auto* grid = Child<QTableWidget>(&summary, "MSHFlexGrid1");

        const QRect cell = grid->visualItemRect(grid->item(2, 2));
        // A double-click is a click followed by the double-click event.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(DetailItemNo, int16_t(62));
        QCOMPARE(env.hooks, std::vector<QString>({"OpenDetailWindow"}));

        Child<QAction>(&summary, "DETAIL")->trigger();
        QCOMPARE(DetailItemNo, int16_t(62));  // the menu keeps the last row's item
        QCOMPARE(env.hooks.size(), size_t(2));

        Child<QPushButton>(&summary, "Command3")->click();
        QCOMPARE(DetailItemNo, int16_t(0));
        QCOMPARE(env.hooks.size(), size_t(3));

        // A double-click on the header opens nothing.
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
        QCOMPARE(env.hooks.size(), size_t(3));
        QCOMPARE(DetailItemNo, int16_t(0));
    }

    // A header click sorts by its column (numbers as numbers, the empty count as 0), again the
    // other way; the NG box hides the OK rows whatever the order.
    void SortsByAnyColumnAndFiltersToNgItems()
    {
        SetResult({{1, 0}, {7, 0}, {62, 3}, {13, 12}, {99, 2}});
        F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("a.c"));
        env.ShowPlainly(&summary);
        auto* grid = Child<QTableWidget>(&summary, "MSHFlexGrid1");
        QHeaderView* header = grid->horizontalHeader();
        const auto column = [grid](int c) {
            QStringList texts;
            for (int row = 0; row < grid->rowCount(); ++row)
                if (!grid->isRowHidden(row))
                    texts << grid->item(row, c)->text();
            return texts;
        };
        const auto clickHeader = [header](int c) {
            const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        QCOMPARE(column(1), QStringList({"1", "7", "62", "13", "99"}));  // list order at first

        clickHeader(4);  // worst first
        QCOMPARE(column(4), QStringList({"12", "3", "2", "", ""}));
        clickHeader(4);
        QCOMPARE(column(4), QStringList({"", "", "2", "3", "12"}));
        clickHeader(1);
        QCOMPARE(column(1), QStringList({"1", "7", "13", "62", "99"}));
        clickHeader(1);
        QCOMPARE(column(1), QStringList({"99", "62", "13", "7", "1"}));
        clickHeader(3);
        QCOMPARE(column(3).mid(0, 3), QStringList({"NG", "NG", "NG"}));

        auto* ngOnly = Child<QCheckBox>(&summary, "CheckNgOnly");
        QCOMPARE(ngOnly->text(), QStringLiteral("NGの項目だけ表示"));
        QVERIFY(!ngOnly->isChecked());
        ngOnly->setChecked(true);
        clickHeader(0);
        QCOMPARE(column(1), QStringList({"62", "13", "99"}));
        clickHeader(0);
        QCOMPARE(column(1), QStringList({"99", "13", "62"}));
        QCOMPARE(Child<QLabel>(&summary, "Label4")->text().isEmpty(), false);

        // The double-clicked row's item, whatever the order.
        int row = 0;
        while (grid->isRowHidden(row) || grid->item(row, 1)->text() != "13")
            ++row;
        const QRect cell = grid->visualItemRect(grid->item(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(DetailItemNo, int16_t(13));

        // The detail list opened from here follows the box.
        bool detailNgOnly = false;
        Hooks().detail = OpenDetailWindow;
        env.onModal = [&detailNgOnly](QDialog* detail) {
            detailNgOnly = Child<QCheckBox>(detail, "CheckNgOnly")->isChecked();
        };
        Child<QPushButton>(&summary, "Command3")->click();
        QVERIFY(detailNgOnly);

        ngOnly->setChecked(false);
        QCOMPARE(column(1).size(), 5);
        Child<QPushButton>(&summary, "Command3")->click();
        QVERIFY(!detailNgOnly);
    }

    // A summary of any settings object hands that object, the item and the scores on to the
    // windows that show them.
    void TheDetailAndTheChartAreHandedWhatTheyShow()
    {
        auto own = std::make_unique<Settings>();
        const uint32_t items[3] = {1, 7, 62};
        for (int position = 0; position < 3; ++position)
            own->Request.ItemNo[position] = items[position];
        own->Request.NgCount[2] = 3;
        const float weights[6] = {5, 0, 2.5f, 0, 1.5f, 0};
        std::copy(weights, weights + 6, own->RaderWeight[62]);
        std::vector<int> details;
        std::vector<std::vector<int16_t>> charts;
        const Settings* handed = nullptr;
        Hooks().detail = [&](QWidget*, Settings& settings, int16_t itemNo) {
            handed = &settings;
            details.push_back(itemNo);
        };
        Hooks().chart = [&](QWidget*, Settings& settings, const int16_t* axisScore) {
            handed = &settings;
            charts.emplace_back(axisScore, axisScore + 6);
        };
        F_AnalysisResult2 summary(*own, QStringLiteral("a.c"));
        QCOMPARE(Child<QLabel>(&summary, "Label4")->text(), QStringLiteral("98"));
        Child<QPushButton>(&summary, "Command2")->click();
        QCOMPARE(charts, (std::vector<std::vector<int16_t>>{{95, 100, 98, 100, 98, 100}}));
        QCOMPARE(handed, own.get());

        auto* grid = Child<QTableWidget>(&summary, "MSHFlexGrid1");
        grid->setCurrentCell(2, 2);
        summary.MSHFlexGrid1_DblClick();
        Child<QPushButton>(&summary, "Command3")->click();
        QCOMPARE(details, std::vector<int>({62, 0}));
        QCOMPARE(handed, own.get());
    }

    void ChartOpensModallyFromButtonAndMenuAndCloseEndsTheWindow()
    {
        SetResult({{62, 3}});
        F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("a.c"));
        env.ShowPlainly(&summary);
        QCOMPARE(Child<QPushButton>(&summary, "Command2")->text(), QStringLiteral("　　　レーダーチャート"));
        QCOMPARE(Child<QPushButton>(&summary, "Command3")->text(), QStringLiteral("詳細"));
        QCOMPARE(Child<QPushButton>(&summary, "Command1")->text(), QStringLiteral("閉じる"));
        Child<QPushButton>(&summary, "Command2")->click();
        Child<QAction>(&summary, "CHART")->trigger();
        QCOMPARE(env.dialogs, std::vector<QString>({"F_Chart", "F_Chart"}));

        QCOMPARE(Child<QMenu>(&summary, "TOOL")->title(), QStringLiteral("ツール(&T)"));
        QCOMPARE(Child<QAction>(&summary, "DETAIL")->text(), QStringLiteral("詳細(&D)"));
        QCOMPARE(Child<QAction>(&summary, "CHART")->text(), QStringLiteral("レーダーチャート(&R)"));
        QCOMPARE(Child<QAction>(&summary, "CLOSE")->text(), QStringLiteral("閉じる(&X)"));
        QCOMPARE(Child<QMenu>(&summary, "HELP")->title(), QStringLiteral("ヘルプ(&H)"));

        env.WriteHelpPage();
        Child<QAction>(&summary, "HELPTOOL")->trigger();
        QCOMPARE(env.helpPages, std::vector<QString>({ProgramFolder + "/help/index.html"}));

        Child<QAction>(&summary, "CLOSE")->trigger();
        QVERIFY(!summary.isVisible());
        env.ShowPlainly(&summary);
        Child<QPushButton>(&summary, "Command1")->click();
        QVERIFY(!summary.isVisible());
    }
};

QTEST_MAIN(SummaryTest)
#include "test_summary.moc"
