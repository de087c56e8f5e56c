#include "F_AnalysisMenu.h"

#include "F_Source.h"
#include "analysis_run.h"
#include "file_names.h"
#include "message.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_layout.h"
#include "window_rerun.h"
#include "window_twips.h"
#include "window_widgets.h"
#include "workfolder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QMimeData>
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

}  // namespace

F_AnalysisMenu::F_AnalysisMenu(Settings& settings, QWidget* parent) : QMainWindow(parent), settings_(settings)
{
    setObjectName(QStringLiteral("F_AnalysisMenu"));
    setWindowTitle(QStringLiteral("Veltro"));

    QMenu* config = AddMenu(menuBar(), "ANA_CONFIG", QStringLiteral("設定(&C)"));
    AddMenuAction(config, "ANALYSIS_CONFIG", QStringLiteral("解析項目設定(&A)"), this,
                  &F_AnalysisMenu::ANALYSIS_CONFIG_Click);
    AddMenuAction(config, "SYUURYOU", QStringLiteral("終了(&X)"), this, &F_AnalysisMenu::SYUURYOU_Click);
    QMenu* tools = AddMenu(menuBar(), "TOOLS", QStringLiteral("ツール(&T)"));
    AddMenuAction(tools, "FOLDER_ANALYSIS", QStringLiteral("フォルダ解析(&F)..."), this,
                  &F_AnalysisMenu::FOLDER_ANALYSIS_Click)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    QMenu* help = AddHelpMenu(menuBar(), this, &F_AnalysisMenu::HELPTOOL_Click);
    AddMenuAction(help, "VERSION", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"), this, &F_AnalysisMenu::VERSION_Click);

    QWidget* canvas = AddClientArea(this, 6600, 5280);
    setCentralWidget(canvas);

    Picture1 = AddFrame(canvas, "Picture1", TwipRect(0, 0, 6600, 600), QFrame::Panel, QFrame::Sunken);
    Picture1->setStyleSheet(QStringLiteral("QFrame#Picture1 { background: #003c78; }"));

    Drive1 = Place(new QComboBox(canvas), "Drive1", TwipRect(240, 780, 3000, 330));

    dirModel = new QFileSystemModel(this);
    dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel->setRootPath(kFallbackDrive);
    Dir1 = new QTreeView(canvas);
    Dir1->setModel(dirModel);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < dirModel->columnCount(); ++column)
        Dir1->hideColumn(column);
    Place(Dir1, "Dir1", TwipRect(240, 1200, 3000, 3000));

    File1 = Place(new QListWidget(canvas), "File1", TwipRect(3360, 780, 3000, 3420));
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(File1, &QListWidget::itemDoubleClicked, this, &F_AnalysisMenu::File1_DblClick);
    // The list follows files appearing in or vanishing from its folder.
    watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &F_AnalysisMenu::FillFiles);
    setAcceptDrops(true);

    Picture2 = AddFrame(canvas, "Picture2", TwipRect(0, 4380, 6600, 900), QFrame::StyledPanel, QFrame::Sunken);
    Command1 = AddButton(Picture2, "Command1", QStringLiteral("ソース解析"), TwipRect(3360, 180, 1455, 495), this,
                         &F_AnalysisMenu::Command1_Click);
    Command4 = AddButton(Picture2, "Command4", QStringLiteral("フォルダ解析"), TwipRect(1815, 180, 1455, 495), this,
                         &F_AnalysisMenu::Command4_Click);
    Command3 = AddButton(Picture2, "Command3", QStringLiteral("　解析項目設定"), TwipRect(4905, 180, 1455, 495), this,
                         &F_AnalysisMenu::Command3_Click);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    // The folder tree and the file list share the room.
    Follow(Picture1, 0, 1, 0, 0);
    Follow(Drive1, 0, 0.5, 0, 0);
    Follow(Dir1, 0, 0.5, 0, 1);
    Follow(File1, 0.5, 0.5, 0, 1);
    Follow(Picture2, 0, 1, 1, 0);
    Follow(Command1, 0.5, 0, 0, 0);
    Follow(Command3, 0.5, 0, 0, 0);
    Follow(Command4, 0.5, 0, 0, 0);
    MakeResizable(this, "F_AnalysisMenu");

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

    FillDrives();
    // The folder of the last session, where there was one and it is still there.
    const QString last = WindowState(QStringLiteral("lastFolder")).toString();
    // A first start (or a last folder gone since) opens on the user's home, not the program's folder.
    ShowFolder(!last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath());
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
    if (!watcher->directories().isEmpty())
        watcher->removePaths(watcher->directories());
    fileFolder = QFile::encodeName(folder);
    watcher->addPath(folder);
    SetWindowState(QStringLiteral("lastFolder"), folder);
    File1->clear();
    FillFiles();
}

void F_AnalysisMenu::FillFiles()
{
    // A refresh keeps the selected file selected while it is there.
    const QByteArray selected = SelectedFileBytes();
    File1->clear();
    // Names go by their bytes: Qt's own listing cannot open a name that is not UTF-8.
    for (const QByteArray& name : CFileNames(fileFolder)) {
        auto* item = new QListWidgetItem(DisplayName(name), File1);
        item->setData(Qt::UserRole, name);
        if (name == selected)
            File1->setCurrentItem(item);
    }
}

QString F_AnalysisMenu::FileFolder() const
{
    return DisplayName(fileFolder);
}

void F_AnalysisMenu::AnalyseFile(const QString& path)
{
    AnalyseFile(QFile::encodeName(path));
}

void F_AnalysisMenu::AnalyseFile(const QByteArray& path)
{
    if (!IsRegularFile(path) || !MatchesCleanupPattern(DisplayName(FileNamePart(path)), QStringLiteral("c"))) {
        ShowMessage(QStringLiteral("解析できるのは .c ファイルです。\n%1").arg(DisplayName(path)),
                    QStringLiteral("メッセージ"), MessageIcon::Information);
        return;
    }
    const QByteArray folder = FolderPart(AbsolutePath(path));
    ShowFolder(QFile::decodeName(folder));
    // A folder whose name is not UTF-8 is beyond the tree's reach: its files are listed anyway.
    if (fileFolder != folder) {
        fileFolder = folder;
        FillFiles();
    }
    for (int row = 0; row < File1->count(); ++row) {
        if (File1->item(row)->data(Qt::UserRole).toByteArray() == FileNamePart(path)) {
            File1->setCurrentRow(row);
            Command1_Click();
            return;
        }
    }
}

void F_AnalysisMenu::File1_DblClick()
{
    Command1_Click();
}

namespace {

// The first local .c file of a drag as the file system's bytes, or nothing. The URL's
// percent-encoding holds the name's bytes, whatever their encoding.
QByteArray DroppedCFile(const QMimeData* data)
{
    for (const QUrl& url : data->urls()) {
        QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (url.isLocalFile() && MatchesCleanupPattern(DisplayName(FileNamePart(path)), QStringLiteral("c")))
            return path;
    }
    return QByteArray();
}

}  // namespace

void F_AnalysisMenu::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedCFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void F_AnalysisMenu::dropEvent(QDropEvent* event)
{
    const QByteArray path = DroppedCFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has returned: the run's question must not hold the dragging program.
    QTimer::singleShot(0, this, [this, path] { AnalyseFile(path); });
}

QString F_AnalysisMenu::SelectedFileName() const
{
    const QList<QListWidgetItem*> selected = File1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

QByteArray F_AnalysisMenu::SelectedFileBytes() const
{
    const QList<QListWidgetItem*> selected = File1->selectedItems();
    return selected.isEmpty() ? QByteArray() : selected.first()->data(Qt::UserRole).toByteArray();
}

void F_AnalysisMenu::Command1_Click()
{
    const QString fileName = SelectedFileName();
    if (fileName.isEmpty()) {
        ShowMessage(QStringLiteral("ファイルを選択してください。"), QStringLiteral("メッセージ"),
                    MessageIcon::Information);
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

    try {
        if (!AnalyseAndReport(settings_, fileFolder, SelectedFileBytes(), busy))
            return;
        Hooks().summary(this, settings_, fileName, LastCopyReport().notices.join(QLatin1Char(' ')));
    } catch (...) {
        Show(CleanupFailedMessage());
    }
}

void F_AnalysisMenu::Command3_Click()
{
    Hooks().config(this, settings_);
}

// Every .c file under the folder the lists show.
void F_AnalysisMenu::Command4_Click()
{
    Hooks().folder(this, settings_, FileFolder());
}

void F_AnalysisMenu::FOLDER_ANALYSIS_Click()
{
    Command4_Click();
}

void F_AnalysisMenu::ANALYSIS_CONFIG_Click()
{
    Hooks().config(this, settings_);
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
    Hooks().version(this);
}

void F_AnalysisMenu::Form_QueryUnload()
{
    ExitCleanup();
}

void F_AnalysisMenu::closeEvent(QCloseEvent* event)
{
    // Closing is refused only to keep unsaved edits of a source the user chose to keep.
    if (!F_Source::AllMayClose()) {
        event->ignore();
        return;
    }
    Form_QueryUnload();
    event->accept();  // the cleanup's failures never keep the window open
}
