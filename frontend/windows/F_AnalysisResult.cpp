#include "F_AnalysisResult.h"

#include "F_Source.h"
#include "message.h"
#include "resultfile.h"
#include "tables.h"
#include "window_help.h"
#include "window_twips.h"
#include "window_modal.h"
#include "window_widgets.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>

F_AnalysisResult::F_AnalysisResult(QWidget* parent) : QDialog(parent)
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

    StackDialog(this, menuBar, client, AddDialogStatusBar(this));

    Form_Load();
}

void F_AnalysisResult::Form_Load()
{
    // The main window's selected file is the one the run analysed.
    label2_->setText(QLatin1Char(' ') + QFileInfo(SourceFilePath).fileName());
    ResultView view;
    const bool read = ReadResultView(ResultFilePath(), RequestedItems(Request), DetailItemNo, &view);
    list1_->addItems(view.lines);
    lineNumbers_ = view.lineNumbers;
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
    JumpToSource();
}

void F_AnalysisResult::List1_DblClick()
{
    JumpToSource();
}

void F_AnalysisResult::HELPTOOL_Click()
{
    ShowHelp();
}

void F_AnalysisResult::JumpToSource()
{
    QListWidgetItem* selected = list1_->currentItem();
    if (selected && !selected->isSelected())
        selected = nullptr;
    // Only a finding the result reader found jumps; its line keeps every digit.
    const int lineNo = selected ? lineNumbers_.value(list1_->row(selected)) : 0;
    if (lineNo <= 0)
        return;

    BusyPointer busy;
    F_Source viewer(this);
    if (!viewer.LoadSourceFile(SourceFilePath)) {
        // The file may have been moved or deleted since the run.
        busy.Restore();
        ShowMessage(QStringLiteral("ソースファイルを開けませんでした。\n%1").arg(SourceFilePath), QStringLiteral("Veltro"),
                    MessageIcon::Critical);
        return;
    }
    viewer.HighlightLine(lineNo);
    busy.Restore();
    RunModal(&viewer);
}
