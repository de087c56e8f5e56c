#include "F_AnalysisMenu.h"

#include "F_AnalysisResult2.h"
#include "analysis_run.h"
#include "message.h"
#include "tables.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_modal.h"
#include "window_twips.h"
#include "workfolder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>

namespace {

const QString kFallbackDrive = QStringLiteral("/");

void Show(const RunMessage& message)
{
    ShowMessage(message.text, message.title, message.icon);
}

// The busy pointer of a run; restored before every message that ends the run.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { Restore(); }
    void Restore()
    {
        if (active) {
            QApplication::restoreOverrideCursor();
            active = false;
        }
    }

private:
    bool active = true;
};

QFrame* Panel(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(shape);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

} // namespace

F_AnalysisMenu::F_AnalysisMenu(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("F_AnalysisMenu"));
    setWindowTitle(QStringLiteral("Veltro"));

    QMenu* config = menuBar()->addMenu(QStringLiteral("設定(&C)"));
    config->setObjectName(QStringLiteral("ANA_CONFIG"));
    QAction* analysisConfig = config->addAction(QStringLiteral("解析項目設定(&A)"));
    analysisConfig->setObjectName(QStringLiteral("ANALYSIS_CONFIG"));
    QAction* quit = config->addAction(QStringLiteral("終了(&X)"));
    quit->setObjectName(QStringLiteral("SYUURYOU"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("HELP"));
    QAction* helpTool = help->addAction(QStringLiteral("ヘルプ(&H)"));
    helpTool->setObjectName(QStringLiteral("HELPTOOL"));
    QAction* version = help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    version->setObjectName(QStringLiteral("VERSION"));

    auto* canvas = new QWidget(this);
    canvas->setFixedSize(TwipsToPixels(6600), TwipsToPixels(5280));
    setCentralWidget(canvas);

    Picture1 = Panel(canvas, "Picture1", QFrame::Panel);
    Picture1->setStyleSheet(QStringLiteral("QFrame#Picture1 { background: #003c78; }"));
    PlaceInTwips(Picture1, 0, 0, 6600, 600);

    Drive1 = new QComboBox(canvas);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    PlaceInTwips(Drive1, 240, 780, 3000, 330);

    dirModel = new QFileSystemModel(this);
    dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel->setRootPath(kFallbackDrive);
    Dir1 = new QTreeView(canvas);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(dirModel);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < dirModel->columnCount(); ++column)
        Dir1->hideColumn(column);
    PlaceInTwips(Dir1, 240, 1200, 3000, 3000);

    File1 = new QListWidget(canvas);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceInTwips(File1, 3360, 780, 3000, 3420);

    Picture2 = Panel(canvas, "Picture2", QFrame::StyledPanel);
    PlaceInTwips(Picture2, 0, 4380, 6600, 900);
    Command1 = new QPushButton(QStringLiteral("ソース解析"), Picture2);
    Command1->setObjectName(QStringLiteral("Command1"));
    PlaceInTwips(Command1, 3360, 180, 1455, 495);
    Command3 = new QPushButton(QStringLiteral("　解析項目設定"), Picture2);
    Command3->setObjectName(QStringLiteral("Command3"));
    PlaceInTwips(Command3, 4905, 180, 1455, 495);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] {
        if (!changingDrive)
            Drive1_Change();
    });
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, &F_AnalysisMenu::Dir1_Change);
    // The model reads folders in the background: bring the chosen folder into view once loaded.
    // The model sorts rows in after this signal, so the scroll waits for the loading to settle.
    auto* scrollLater = new QTimer(this);
    scrollLater->setSingleShot(true);
    scrollLater->setInterval(100);
    connect(scrollLater, &QTimer::timeout, this, [this] {
        if (Dir1->currentIndex().isValid())
            Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    connect(dirModel, &QFileSystemModel::directoryLoaded, scrollLater, qOverload<>(&QTimer::start));
    connect(Command1, &QPushButton::clicked, this, &F_AnalysisMenu::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &F_AnalysisMenu::Command3_Click);
    connect(analysisConfig, &QAction::triggered, this, &F_AnalysisMenu::ANALYSIS_CONFIG_Click);
    connect(quit, &QAction::triggered, this, &F_AnalysisMenu::SYUURYOU_Click);
    connect(helpTool, &QAction::triggered, this, &F_AnalysisMenu::HELPTOOL_Click);
    connect(version, &QAction::triggered, this, &F_AnalysisMenu::VERSION_Click);

    FillDrives();
    ShowFolder(QDir::currentPath());
}

void F_AnalysisMenu::FillDrives()
{
    changingDrive = true;
    Drive1->clear();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    if (!roots.contains(kFallbackDrive))
        roots << kFallbackDrive;
    roots.sort();
    for (const QString& root : roots)
        Drive1->addItem(root, root);
    changingDrive = false;
}

void F_AnalysisMenu::SelectDrive(const QString& rootPath)
{
    changingDrive = true;
    int index = Drive1->findData(rootPath);
    if (index < 0) {
        Drive1->addItem(rootPath, rootPath);
        index = Drive1->count() - 1;
    }
    Drive1->setCurrentIndex(index);
    changingDrive = false;
}

void F_AnalysisMenu::PointDirAt(const QString& folder)
{
    const QModelIndex index = dirModel->index(folder);
    {
        QSignalBlocker block(Dir1->selectionModel());
        Dir1->setCurrentIndex(index);
    }
    if (index.isValid()) {
        Dir1->scrollTo(index);
        Dir1->expand(index);
    }
    Dir1_Change();
}

void F_AnalysisMenu::ShowFolder(const QString& folder)
{
    const QString path = QDir(folder).absolutePath();
    QStorageInfo volume(path);
    SelectDrive(volume.isValid() ? volume.rootPath() : kFallbackDrive);
    PointDirAt(path);
}

void F_AnalysisMenu::Drive1_Change()
{
    const QString root = Drive1->currentData().toString();
    QStorageInfo volume(root);
    if (volume.isValid() && volume.isReady() && QFileInfo(root).isDir() && QFileInfo(root).isReadable()) {
        PointDirAt(root);
        return;
    }
    ShowMessage(QStringLiteral("ドライブが選択できません。"), QStringLiteral("Veltro"), MessageIcon::Information);
    SelectDrive(kFallbackDrive);
    PointDirAt(kFallbackDrive);
}

void F_AnalysisMenu::Dir1_Change()
{
    const QModelIndex index = Dir1->currentIndex();
    const QString folder = index.isValid() ? dirModel->filePath(index) : QString();
    if (folder.isEmpty())
        return;
    fileFolder = folder;
    FillFiles();
}

void F_AnalysisMenu::FillFiles()
{
    File1->clear();
    const QStringList names = QDir(fileFolder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (MatchesCleanupPattern(name, QStringLiteral("c")))
            File1->addItem(name);
    }
}

QString F_AnalysisMenu::SelectedFileName() const
{
    const QList<QListWidgetItem*> selected = File1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void F_AnalysisMenu::Command1_Click()
{
    const QString fileName = SelectedFileName();
    if (fileName.isEmpty()) {
        ShowMessage(QStringLiteral("ファイルを選択してください。"), QStringLiteral("メッセージ"), MessageIcon::Information);
        return;
    }

    BusyPointer busy;
    if (ShowMessage(fileName + QStringLiteral("ファイルの解析をおこないます。よろしいですか？"),
                    QStringLiteral("確認メッセージ"), MessageIcon::Question,
                    MessageButtons::OkCancel) != MessageAnswer::Ok) {
        busy.Restore();
        ShowMessage(QStringLiteral("キャンセルしました。"), QStringLiteral("メッセージ"), MessageIcon::Information);
        return;
    }

    bool called = false;
    try {
        called = RunAnalysis(fileFolder, fileName);
    } catch (...) {
        called = false;
    }
    busy.Restore();
    if (!called) {
        Show(CopyFailedMessage());
        return;
    }
    if (Request.Status != VELTRO_STATUS_OK) {
        Show(StatusMessage(Request.Status));
        return;
    }

    try {
        if (!DeleteAnalysisCopies(WorkFolder())) {
            Show(CleanupFailedMessage());
            return;
        }
        F_AnalysisResult2 summary(fileName, this);
        RunModal(&summary);
    } catch (...) {
        Show(CleanupFailedMessage());
    }
}

void F_AnalysisMenu::Command3_Click()
{
    CallWindowHook("OpenConfigDialog", &OpenConfigDialog, this);
}

void F_AnalysisMenu::ANALYSIS_CONFIG_Click()
{
    CallWindowHook("OpenConfigDialog", &OpenConfigDialog, this);
}

void F_AnalysisMenu::SYUURYOU_Click()
{
    close();
}

void F_AnalysisMenu::HELPTOOL_Click()
{
    ShowHelp();
}

void F_AnalysisMenu::VERSION_Click()
{
    CallWindowHook("OpenVersionBox", &OpenVersionBox, this);
}

void F_AnalysisMenu::Form_QueryUnload()
{
    ExitCleanup();
}

void F_AnalysisMenu::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    event->accept();  // closing is never refused
}
