#include "F_AnalysisResult.h"

#include "F_Source.h"
#include "message.h"
#include "resultfile.h"
#include "tables.h"
#include "window_help.h"
#include "window_twips.h"
#include "window_modal.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

F_AnalysisResult::F_AnalysisResult(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_AnalysisResult"));
    setWindowTitle(QStringLiteral("Veltro/解析結果"));

    auto* menuBar = new QMenuBar(this);
    QMenu* help = menuBar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("HELP"));
    QAction* helpTool = help->addAction(QStringLiteral("ヘルプ(&H)"));
    helpTool->setObjectName(QStringLiteral("HELPTOOL"));
    connect(helpTool, &QAction::triggered, this, &F_AnalysisResult::HELPTOOL_Click);

    auto* client = new QWidget(this);
    client->setFixedSize(TwipsToPixels(10200), TwipsToPixels(7200));

    auto* picture1 = new QFrame(client);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setFrameShape(QFrame::StyledPanel);
    picture1->setGeometry(TwipRect(120, 120, 9960, 480));

    auto* label1 = new QLabel(QStringLiteral("解析ファイル名"), picture1);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(TwipRect(120, 120, 1440, 255));

    label2_ = new QLabel(picture1);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setGeometry(TwipRect(1680, 90, 8160, 300));
    label2_->setFrameShape(QFrame::Panel);
    label2_->setFrameShadow(QFrame::Sunken);

    list1_ = new QListWidget(client);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setSelectionMode(QAbstractItemView::SingleSelection);
    list1_->setGeometry(TwipRect(120, 720, 9960, 5700));
    connect(list1_, &QListWidget::itemDoubleClicked, this, &F_AnalysisResult::List1_DblClick);

    auto* picture2 = new QFrame(client);
    picture2->setObjectName(QStringLiteral("Picture2"));
    picture2->setFrameShape(QFrame::StyledPanel);
    picture2->setGeometry(TwipRect(120, 6540, 9960, 540));

    auto* command2 = new QPushButton(QStringLiteral("編集"), picture2);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setGeometry(TwipRect(6960, 60, 1380, 420));
    connect(command2, &QPushButton::clicked, this, &F_AnalysisResult::Command2_Click);

    auto* command1 = new QPushButton(QStringLiteral("閉じる"), picture2);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(TwipRect(8460, 60, 1380, 420));
    connect(command1, &QPushButton::clicked, this, &F_AnalysisResult::Command1_Click);

    auto* statusBar1 = new QStatusBar(this);
    statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    layout->addWidget(statusBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Form_Load();
}

void F_AnalysisResult::Form_Load()
{
    // The main window's selected file is the one the run analysed.
    label2_->setText(QLatin1Char(' ') + QFileInfo(SourceFilePath).fileName());
    QStringList lines;
    const bool read = ReadResultLines(ResultFilePath(), DetailItemNo, &lines);
    list1_->addItems(lines);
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
    int lineNo;
    if (!FindingLineNumber(selected ? selected->text() : QString(), &lineNo))
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    F_Source viewer(this);
    if (!viewer.LoadSourceFile(SourceFilePath)) {
        // The file may have been moved or deleted since the run.
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("ソースファイルを開けませんでした。\n%1").arg(SourceFilePath), QStringLiteral("Veltro"),
                    MessageIcon::Critical);
        return;
    }
    viewer.HighlightLine(lineNo);
    QApplication::restoreOverrideCursor();
    RunModal(&viewer);
}
