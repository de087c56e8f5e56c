// The main window: pick one C file and run the analysis on it.
#ifndef VELTRO_F_ANALYSISMENU_H
#define VELTRO_F_ANALYSISMENU_H

#include <QMainWindow>

class QAction;
class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QFrame;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTreeView;
class Settings;

class F_AnalysisMenu : public QMainWindow {
    Q_OBJECT
public:
    // A run uses `settings` and hands them on to the windows it opens.
    explicit F_AnalysisMenu(Settings& settings, QWidget* parent = nullptr);

    // Points the three lists at `folder` as if the user had picked it (drive, then folder).
    void ShowFolder(const QString& folder);
    // The folder File1 lists, and its selected file name (empty when none is selected).
    QString FileFolder() const;
    QString SelectedFileName() const;
    // The selected file's name as the file system's bytes.
    QByteArray SelectedFileBytes() const;
    // A file from outside (drop, command line, a second start): its folder is shown, the
    // file selected and the run started with its question. A path that is not an existing
    // .c file gets a message instead.
    void AnalyseFile(const QString& path);
    void AnalyseFile(const QByteArray& path);

public slots:
    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void File1_DblClick();
    void Command3_Click();
    void Command4_Click();
    void FOLDER_ANALYSIS_Click();
    void ANALYSIS_CONFIG_Click();
    void SYUURYOU_Click();
    void HELPTOOL_Click();
    void VERSION_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillDrives();
    void SelectDrive(const QString& rootPath);
    void PointDirAt(const QString& folder);
    void FillFiles();
    void Form_QueryUnload();

    Settings& settings_;
    QComboBox* Drive1;
    QTreeView* Dir1;
    QFileSystemModel* dirModel;
    QListWidget* File1;
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command4;
    QStatusBar* StatusBar1;
    QFrame* Picture1;
    QFrame* Picture2;
    QFileSystemWatcher* watcher;
    QByteArray fileFolder;  // the file system's bytes
    bool changingDrive = false;
};

#endif
