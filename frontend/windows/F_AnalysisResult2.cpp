#include "F_AnalysisResult2.h"

#include "scoring.h"
#include "tables.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_layout.h"
#include "window_rerun.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>

namespace {

struct GridColumn {
    const char* header;
    int widthTwips;
    Qt::Alignment alignment;
};

// "^No|^解析番号|^解析内容|^判定|^NG数": every header centred.
const GridColumn kColumns[] = {
    {"No", 600, Qt::AlignCenter},
    {"解析番号", 900, Qt::AlignCenter},
    {"解析内容", 6500, Qt::AlignLeft | Qt::AlignVCenter},
    {"判定", 1000, Qt::AlignCenter},
    {"NG数", 700, Qt::AlignCenter},
};
const int kColumnCount = 5;

// Sorts by its key (numbers as numbers; an empty count is 0) rather than by its text.
class GridCell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(Qt::UserRole);
        const QVariant theirs = other.data(Qt::UserRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return text() < other.text();
    }
};

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment)
{
    auto* cell = new GridCell(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setTextAlignment(alignment);
    cell->setForeground(QColor(Qt::black));
    return cell;
}

}  // namespace

QColor F_AnalysisResult2::NgColor()
{
    return QColor(255, 128, 255);
}

QColor F_AnalysisResult2::OkColor()
{
    return QColor(128, 255, 128);
}

F_AnalysisResult2::F_AnalysisResult2(Settings& settings, const QString& fileName, QWidget* parent)
    : QDialog(parent),
      settings_(settings)
{
    setObjectName(QStringLiteral("F_AnalysisResult2"));
    setWindowTitle(QStringLiteral("Veltro/解析結果"));
    setModal(true);

    auto* menuBar = new QMenuBar(this);
    QMenu* tool = AddMenu(menuBar, "TOOL", QStringLiteral("ツール(&T)"));
    AddMenuAction(tool, "DETAIL", QStringLiteral("詳細(&D)"), this, &F_AnalysisResult2::DETAIL_Click);
    AddMenuAction(tool, "CHART", QStringLiteral("レーダーチャート(&R)"), this, &F_AnalysisResult2::CHART_Click);
    AddMenuAction(tool, "CLOSE", QStringLiteral("閉じる(&X)"), this, &F_AnalysisResult2::CLOSE_Click);
    AddHelpMenu(menuBar, this, &F_AnalysisResult2::HELPTOOL_Click);

    QWidget* canvas = AddClientArea(this, 10560, 6720);

    Picture1 = AddFrame(canvas, "Picture1", TwipRect(0, 0, 10560, 720), QFrame::StyledPanel, QFrame::Sunken);
    Label1 = AddLabel(Picture1, "Label1", QStringLiteral("解析ファイル名"), TwipRect(240, 225, 1560, 270));
    Label2 = AddValueBox(Picture1, "Label2", TwipRect(1920, 180, 8400, 360));

    MSHFlexGrid1 = Place(new QTableWidget(canvas), "MSHFlexGrid1", TwipRect(240, 900, 10080, 4260));
    MSHFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSHFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSHFlexGrid1->verticalHeader()->hide();
    MSHFlexGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MSHFlexGrid1->horizontalHeader()->setHighlightSections(false);
    connect(MSHFlexGrid1, &QTableWidget::cellDoubleClicked, this, &F_AnalysisResult2::MSHFlexGrid1_DblClick);
    // A click on a header sorts by that column, again the other way; the rows start in list order.
    MSHFlexGrid1->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    MSHFlexGrid1->horizontalHeader()->setSortIndicatorShown(true);
    // Sorting moves the rows but not which ones are hidden: the filter follows every new order.
    connect(MSHFlexGrid1->model(), &QAbstractItemModel::layoutChanged, this, &F_AnalysisResult2::ApplyNgFilter);

    Picture2 = AddFrame(canvas, "Picture2", TwipRect(240, 5280, 6000, 570), QFrame::StyledPanel, QFrame::Sunken);
    Label3 = AddLabel(Picture2, "Label3", QStringLiteral("あなたのソースの点数は"), TwipRect(120, 150, 2520, 270));
    Label4 = AddLabel(Picture2, "Label4", QStringLiteral("100"), TwipRect(2640, 45, 900, 480));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont scoreFont = Label4->font();
    scoreFont.setPointSizeF(scoreFont.pointSizeF() * 1.6);
    scoreFont.setBold(true);
    Label4->setFont(scoreFont);
    Label4->setStyleSheet(QStringLiteral("color: #c00000;"));
    Label5 = AddLabel(Picture2, "Label5", QStringLiteral("点です"), TwipRect(3660, 150, 900, 270));

    Picture3 = AddFrame(canvas, "Picture3", TwipRect(0, 5970, 10560, 750), QFrame::StyledPanel, QFrame::Sunken);
    Command2 = AddButton(Picture3, "Command2", QStringLiteral("　　　レーダーチャート"), TwipRect(3960, 135, 2535, 480),
                         this, &F_AnalysisResult2::Command2_Click);
    Command3 = AddButton(Picture3, "Command3", QStringLiteral("詳細"), TwipRect(6615, 135, 1695, 480), this,
                         &F_AnalysisResult2::Command3_Click);
    Command1 = AddButton(Picture3, "Command1", QStringLiteral("閉じる"), TwipRect(8430, 135, 1890, 480), this,
                         &F_AnalysisResult2::Command1_Click);
    for (QPushButton* button : {Command2, Command3, Command1})
        button->setAutoDefault(false);
    CheckNgOnly = Place(new QCheckBox(QStringLiteral("NGの項目だけ表示"), Picture3), "CheckNgOnly",
                        TwipRect(240, 210, 3600, 330));
    connect(CheckNgOnly, &QCheckBox::toggled, this, &F_AnalysisResult2::ApplyNgFilter);

    StatusBar1 = AddDialogStatusBar(this);
    StackDialog(this, menuBar, canvas, StatusBar1);
    // The grid takes the room: more rows, and the names' column the width.
    Follow(Picture1, 0, 1, 0, 0);
    Follow(Label2, 0, 1, 0, 0);
    FillRoom(MSHFlexGrid1);
    StretchColumn(MSHFlexGrid1, 2);
    Follow(Picture2, 0, 0, 1, 0);
    Follow(Picture3, 0, 1, 1, 0);
    for (QPushButton* button : {Command2, Command3, Command1})
        Follow(button, 1, 0, 0, 0);
    MakeResizable(this, "F_AnalysisResult2");

    Form_Load(fileName);
}

void F_AnalysisResult2::Form_Load(const QString& fileName)
{
    Label2->setText(QLatin1Char(' ') + fileName);
    FillGridAndScore();
    connect(ResultNotifier::Instance(), &ResultNotifier::ResultChanged, this, &F_AnalysisResult2::FillGridAndScore);
}

void F_AnalysisResult2::FillGridAndScore()
{
    MSHFlexGrid1->setSortingEnabled(false);  // filled in list order, then sorted as the user chose
    MSHFlexGrid1->clearContents();

    const AnalysisRequest& request = settings_.Request;
    int count = 0;
    while (count < VELTRO_MAX_ITEMS && request.ItemNo[count] != 0)
        ++count;
    const bool first = MSHFlexGrid1->columnCount() == 0;  // widths once: the window may have widened the names
    MSHFlexGrid1->setColumnCount(kColumnCount);
    MSHFlexGrid1->setRowCount(count);  // the header row is the grid's fixed header
    for (int column = 0; column < kColumnCount; ++column) {
        auto* header = new QTableWidgetItem(QString::fromUtf8(kColumns[column].header));
        header->setTextAlignment(Qt::AlignCenter);
        // The first click on the verdict or the count puts the worst first.
        header->setData(Qt::InitialSortOrderRole, column >= 3 ? Qt::DescendingOrder : Qt::AscendingOrder);
        MSHFlexGrid1->setHorizontalHeaderItem(column, header);
        if (first)
            MSHFlexGrid1->setColumnWidth(column, TwipsToPixels(kColumns[column].widthTwips));
    }

    for (int j = 0; j < count; ++j) {
        const uint32_t itemNo = request.ItemNo[j];
        const int32_t findings = request.NgCount[j];
        const QString name = settings_.GetString(kNamesSection, ItemKey('N', static_cast<int>(itemNo)));
        const QString texts[kColumnCount] = {
            QString::number(j + 1),
            QString::number(itemNo),
            name,
            findings != 0 ? QStringLiteral("NG") : QStringLiteral("OK"),
            findings != 0 ? QString::number(findings) : QString(),
        };
        // Sort keys; the name sorts by its text.
        const qlonglong keys[kColumnCount] = {j + 1, itemNo, 0, findings != 0 ? 1 : 0, findings};
        for (int column = 0; column < kColumnCount; ++column) {
            QTableWidgetItem* cell = Cell(texts[column], kColumns[column].alignment);
            if (column != 2)
                cell->setData(Qt::UserRole, keys[column]);
            if (column >= 3)
                cell->setBackground(findings != 0 ? NgColor() : OkColor());
            MSHFlexGrid1->setItem(j, column, cell);
        }
    }
    MSHFlexGrid1->setSortingEnabled(true);
    ApplyNgFilter();

    const ScoreResult score = ComputeScore(request, settings_.RaderWeight);
    std::memcpy(AxisScore, score.axisScore, sizeof AxisScore);
    Label4->setText(QString::number(score.score));
}

void F_AnalysisResult2::ApplyNgFilter()
{
    const bool ngOnly = CheckNgOnly && CheckNgOnly->isChecked();
    for (int row = 0; row < MSHFlexGrid1->rowCount(); ++row) {
        const QTableWidgetItem* verdict = MSHFlexGrid1->item(row, 3);
        MSHFlexGrid1->setRowHidden(row, ngOnly && verdict && verdict->data(Qt::UserRole).toInt() == 0);
    }
}

void F_AnalysisResult2::Command1_Click()
{
    close();
}

void F_AnalysisResult2::CLOSE_Click()
{
    close();
}

void F_AnalysisResult2::OpenChart()
{
    Hooks().chart(this, settings_, AxisScore);
}

void F_AnalysisResult2::OpenDetail()
{
    Hooks().detail(this, settings_, DetailItemNo);
}

void F_AnalysisResult2::Command2_Click()
{
    OpenChart();
}

void F_AnalysisResult2::CHART_Click()
{
    OpenChart();
}

void F_AnalysisResult2::Command3_Click()
{
    DetailItemNo = 0;
    OpenDetail();
}

void F_AnalysisResult2::DETAIL_Click()
{
    OpenDetail();
}

void F_AnalysisResult2::MSHFlexGrid1_DblClick()
{
    const int row = MSHFlexGrid1->currentRow();
    const QTableWidgetItem* itemCell = row >= 0 ? MSHFlexGrid1->item(row, 1) : nullptr;
    if (!itemCell)
        return;
    DetailItemNo = static_cast<int16_t>(itemCell->text().toInt());
    OpenDetail();
}

void F_AnalysisResult2::HELPTOOL_Click()
{
    ShowHelp();
}
