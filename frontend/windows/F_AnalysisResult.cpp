#include "F_AnalysisResult.h"

#include "message.h"
#include "resultfile.h"
#include "tables.h"
#include "window_findings.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_layout.h"
#include "window_rerun.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSignalBlocker>

F_AnalysisResult::F_AnalysisResult(Settings& settings, int16_t itemNo, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      itemNo_(itemNo)
{
    setObjectName(QStringLiteral("F_AnalysisResult"));
    setWindowTitle(QStringLiteral("Veltro/解析結果"));

    auto* menuBar = new QMenuBar(this);
    AddHelpMenu(menuBar, this, &F_AnalysisResult::HELPTOOL_Click);

    QWidget* client = AddClientArea(this, 10200, 7200);
    label2_ = AddFileNameStrip(client);

    list1_ = Place(new QListWidget(client), "List1", TwipRect(120, 720, 9960, 5700));
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list1_, &QListWidget::itemDoubleClicked, this, &F_AnalysisResult::List1_DblClick);

    QFrame* picture2 = AddFrame(client, "Picture2", TwipRect(120, 6540, 9960, 540));
    AddButton(picture2, "Command2", QStringLiteral("編集"), TwipRect(6960, 60, 1380, 420), this,
              &F_AnalysisResult::Command2_Click);
    AddButton(picture2, "Command1", QStringLiteral("閉じる"), TwipRect(8460, 60, 1380, 420), this,
              &F_AnalysisResult::Command1_Click);

    // Both off at first, so the list opens as it always has.
    ngOnly_ = Place(new QCheckBox(QStringLiteral("NGの項目だけ表示"), picture2), "CheckNgOnly",
                    TwipRect(120, 105, 3000, 330));
    connect(ngOnly_, &QCheckBox::toggled, this, &F_AnalysisResult::FillList);
    // The findings alone, line by line, as a problems list shows them.
    lineOrder_ = Place(new QCheckBox(QStringLiteral("行番号順に表示"), picture2), "CheckLineOrder",
                       TwipRect(3240, 105, 3000, 330));
    connect(lineOrder_, &QCheckBox::toggled, this, &F_AnalysisResult::FillList);
    connect(ResultNotifier::Instance(), &ResultNotifier::ResultChanged, this, &F_AnalysisResult::FillList);

    StackDialog(this, menuBar, client, AddDialogStatusBar(this));
    FollowFileNameStrip(label2_);
    FillRoom(list1_);
    Follow(picture2, 0, 1, 1, 0);
    for (QPushButton* button : picture2->findChildren<QPushButton*>())
        Follow(button, 1, 0, 0, 0);
    MakeResizable(this, "F_AnalysisResult");

    // Opened from the summary: the list follows its "NGの項目だけ表示".
    if (parent && parent->objectName() == QLatin1String("F_AnalysisResult2"))
        if (auto* summaryNgOnly = parent->findChild<QCheckBox*>(QStringLiteral("CheckNgOnly"))) {
            const QSignalBlocker quiet(ngOnly_);
            ngOnly_->setChecked(summaryNgOnly->isChecked());
        }

    Form_Load();
}

void F_AnalysisResult::Form_Load()
{
    // The main window's selected file is the one the run analysed.
    label2_->setText(QLatin1Char(' ') + QFileInfo(SourceFilePath).fileName());
    FillList();
}

void F_AnalysisResult::FillList()
{
    list1_->clear();
    lineNumbers_.clear();
    wholeFile_.clear();
    bool read;
    // Only findings are listed by line, so there is nothing for the NG filter to leave out.
    ngOnly_->setEnabled(!lineOrder_->isChecked());
    if (lineOrder_->isChecked()) {
        QList<SourceFinding> findings;
        read = FindingsByLine(settings_.Request, itemNo_, &findings);
        for (const SourceFinding& finding : findings) {
            list1_->addItem(QStringLiteral("[%1]%2").arg(finding.item, 3).arg(finding.raw));
            lineNumbers_.append(finding.line);
            wholeFile_.append(finding.line == 0);
        }
    } else {
        ResultView view;
        read =
            ReadResultView(ResultFilePath(), RequestedItems(settings_.Request), itemNo_, &view, ngOnly_->isChecked());
        list1_->addItems(view.lines);
        lineNumbers_ = view.lineNumbers;
        wholeFile_ = view.wholeFile;
    }
    if (!read)
        ShowMessage(QStringLiteral("解析結果ファイルの読み込みに失敗しました。"), QStringLiteral("Veltro"),
                    MessageIcon::Critical);
}

void F_AnalysisResult::Command1_Click()
{
    close();
}

void F_AnalysisResult::Command2_Click()
{
    JumpToSource(true);
}

void F_AnalysisResult::List1_DblClick()
{
    JumpToSource(false);
}

void F_AnalysisResult::HELPTOOL_Click()
{
    ShowHelp();
}

void F_AnalysisResult::JumpToSource(bool explain)
{
    QListWidgetItem* selected = list1_->currentItem();
    if (selected && !selected->isSelected())
        selected = nullptr;
    // Only a finding the result reader found jumps; its line keeps every digit.
    const int row = selected ? list1_->row(selected) : -1;
    int lineNo = lineNumbers_.value(row);
    // A verdict on the whole file (comment rate, brace and parenthesis counts) opens at the top.
    if (lineNo <= 0 && wholeFile_.value(row))
        lineNo = 1;
    if (lineNo <= 0) {
        // A double-click on a header stays quiet; the button says why nothing opens.
        if (explain)
            ShowMessage(selected ? QStringLiteral("選択した行には行番号がないため、ソースファイルを開けません。\n"
                                                  "行番号のある指摘の行を選んでください。")
                                 : QStringLiteral("ソースファイルを開く指摘の行を選んでください。"),
                        QStringLiteral("メッセージ"), MessageIcon::Information);
        return;
    }
    Hooks().source(this, settings_, lineNo);
}
