// Every .c file under a folder at once: veltro-check does the work in a process of its own
// (its workers, settings order, suppressions and encodings, so the table says what CI says),
// the window shows its progress and then one row per file, worst first.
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

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QThread;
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
    struct ParsedReport {
        bool ok = false;
        QString why;
        std::vector<Row> rows;
    };
    static ParsedReport ReadReport(const QString& path);

    void ReadProgress();
    void RunEnded(int exitCode, QProcess::ExitStatus status);
    // The run's end once its report is read (null: nothing to read).
    void Conclude(const ParsedReport* parsed, int exitCode, double seconds);
    void FillTable(const ParsedReport& parsed);
    void EnableButtons();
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
    QThread* parser_ = nullptr;               // reads the report of a run that ended
    std::unique_ptr<QTemporaryDir> scratch_;  // the run's JSON, the user's eyes only
    QString report_;                          // the JSON of the last finished run
    QString reportFolder_;                    // the folder it was made in
    QByteArray errorText_;
    QStringList messages_;
    QElapsedTimer clock_;
    bool cancelled_ = false;
};

#endif
