// Every .c file under a folder at once: veltro-check does the work in a process of its own
// (its workers, settings order, suppressions and encodings, so the table says what CI says),
// the window shows its progress and a row per file as each finishes, worst first. The rows stay
// after a cancel and, for the program's run, until the window opens again.
#ifndef VELTRO_F_FOLDERANALYSIS_H
#define VELTRO_F_FOLDERANALYSIS_H

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QJsonObject;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class Settings;

class F_FolderAnalysis : public QDialog {
    Q_OBJECT
public:
    // Starts on `folder`; the analysis waits for "解析開始". A double-click runs a file with
    // `settings` when the runner used the same settings file for it.
    F_FolderAnalysis(Settings& settings, const QString& folder, QWidget* parent = nullptr);
    ~F_FolderAnalysis() override;

    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);
    bool Running() const;

    // What the two file questions ask (tests answer them); empty functions: Qt's dialogs.
    using FolderAsker = std::function<QString(QWidget* parent, const QString& current)>;
    using ReportAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
    static void SetAskers(FolderAsker folder, ReportAsker report);
    // veltro-check beside the program unless set (tests).
    static void SetRunner(const QString& path);

    // The last run of the program's folder window, shown again when it reopens (OpenFolderWindow).
    void KeepRun() const;
    void RestoreKeptRun();
    static void ForgetKeptRun();

    // The columns of Grid1 after the file name.
    enum Column { kFileColumn = 0, kScoreColumn = 1, kNgColumn = 2, kFirstAxisColumn = 3 };

public slots:
    void Command1_Click();  // フォルダ選択
    void Command2_Click();  // 解析開始
    void Command3_Click();  // キャンセル
    void Command4_Click();  // HTML 出力
    void Command5_Click();  // 閉じる
    void Grid1_DblClick(int row);

signals:
    // The run ended and the table holds what it gave (also after a cancel or a failure).
    void Finished();

protected:
    void reject() override;
    // Escape never closes the window and its table: only 閉じる does.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One file of the runner's JSON report, as the table shows it.
    struct Row {
        QString path;
        QByteArray bytes;  // the name as the file system's bytes, relative to the folder
        QString settings;  // the settings file the runner used for it
        QString message;
        bool ok = false;
        int score = 0;
        qint64 ng = 0;
        std::array<int, 6> axes{-1, -1, -1, -1, -1, -1};
    };
    static Row RowOf(const QJsonObject& file);

    void ReadRows();
    void AddRows(const std::vector<Row>& rows);
    void ReadProgress();
    void RunEnded(int exitCode, QProcess::ExitStatus status);
    void EnableButtons();
    void FitNameColumn();
    // The run's files as the JSON report merge reads, written to the scratch folder.
    QString WriteReport(QString* why);
    QString Runner() const;

    Settings& settings_;
    QString folder_;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QTableWidget* Grid1;
    QStatusBar* StatusBar1;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTemporaryDir> scratch_;  // the run's JSON for merge, the user's eyes only
    QByteArrayList lines_;                    // each finished file's JSON object, as the runner wrote it
    QString reportFolder_;                    // the folder they were made in
    QByteArray outputText_;                   // a line not yet whole
    QByteArray errorText_;
    QStringList messages_;
    QElapsedTimer clock_;
    bool cancelled_ = false;
};

#endif
