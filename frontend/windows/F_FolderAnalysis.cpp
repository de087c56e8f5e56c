#include "F_FolderAnalysis.h"

#include "analysis_run.h"
#include "file_names.h"
#include "json_report_keys.h"
#include "message.h"
#include "scoring.h"
#include "settings.h"
#include "tables.h"
#include "window_help.h"
#include "window_hooks.h"
#include "window_layout.h"
#include "window_rerun.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kStopMs = 5000;
const int kRunnerNice = 5;
// A report over this is no report of ours (the runner's own bound on a shard).
const qint64 kMaxReportBytes = qint64(1) << 30;

F_FolderAnalysis::FolderAsker& FolderQuestion()
{
    static F_FolderAnalysis::FolderAsker asker;
    return asker;
}

F_FolderAnalysis::ReportAsker& ReportQuestion()
{
    static F_FolderAnalysis::ReportAsker asker;
    return asker;
}

QString& RunnerPath()
{
    static QString path;
    return path;
}

// Numbers sort as numbers (the key is the item's UserRole), and equal numbers by the file's
// path, ascending whichever way the column sorts: the order the runner's reports give ties.
class NumberItem : public QTableWidgetItem {
public:
    NumberItem(const QString& text, double key, const QString& path) : QTableWidgetItem(text)
    {
        setData(Qt::UserRole, key);
        setData(Qt::UserRole + 1, path);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        const double mine = data(Qt::UserRole).toDouble();
        const double theirs = other.data(Qt::UserRole).toDouble();
        if (mine != theirs)
            return mine < theirs;
        const QString path = data(Qt::UserRole + 1).toString();
        const QString otherPath = other.data(Qt::UserRole + 1).toString();
        const bool descending =
            tableWidget() && tableWidget()->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
        return descending ? otherPath < path : path < otherPath;
    }
};

// The program's last folder run, while it runs.
struct KeptRun {
    bool kept = false;
    QString folder;
    QString reportFolder;
    QByteArrayList lines;
    QString status;
    int done = 0;
    int total = 0;
    int sortColumn = F_FolderAnalysis::kScoreColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

KeptRun& Kept()
{
    static KeptRun kept;
    return kept;
}

// Where the HTML page is offered: the last place one was written, else the home folder, never
// inside the tree analysed (the page would be walked as part of it, and land among the sources).
QString PageFolder(const QString& tree)
{
    const auto inside = [&tree](const QString& folder) {
        const QString a = QFileInfo(folder).absoluteFilePath();
        return a == tree || a.startsWith(tree + QLatin1Char('/'));
    };
    const QString last = WindowState(QStringLiteral("folder/pageFolder")).toString();
    for (const QString& folder : {last, QDir::homePath(), QFileInfo(tree).absolutePath()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !inside(folder))
            return folder;
    return QDir::tempPath();
}

// The file's name as the file system's bytes, relative to the folder analysed.
QByteArray PathBytes(const QJsonObject& file)
{
    const QString bytes = file.value(JsonKey::kPathBytes).toString();
    return bytes.isEmpty() ? file.value(JsonKey::kPath).toString().toUtf8()
                           : QByteArray::fromPercentEncoding(bytes.toLatin1());
}

}  // namespace

F_FolderAnalysis::F_FolderAnalysis(Settings& settings, const QString& folder, QWidget* parent)
    : QDialog(parent),
      settings_(settings)
{
    setObjectName(QStringLiteral("F_FolderAnalysis"));
    setWindowTitle(QStringLiteral("Veltro/フォルダ解析"));

    QWidget* canvas = AddClientArea(this, 11400, 7320);
    AddLabel(canvas, "Label1", QStringLiteral("解析フォルダ"), TwipRect(240, 255, 1200, 330));
    Label2 = AddValueBox(canvas, "Label2", TwipRect(1440, 210, 6660, 420));
    Command1 = AddButton(canvas, "Command1", QStringLiteral("フォルダ選択(&F)..."), TwipRect(8220, 180, 1620, 480),
                         this, &F_FolderAnalysis::Command1_Click);
    Command2 = AddButton(canvas, "Command2", QStringLiteral("解析開始(&S)"), TwipRect(9960, 180, 1200, 480), this,
                         &F_FolderAnalysis::Command2_Click);
    ProgressBar1 = Place(new QProgressBar(canvas), "ProgressBar1", TwipRect(240, 810, 9600, 360));
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("%v / %m"));
    ProgressBar1->setTextVisible(false);  // no count before a run
    Command3 = AddButton(canvas, "Command3", QStringLiteral("キャンセル"), TwipRect(9960, 750, 1200, 480), this,
                         &F_FolderAnalysis::Command3_Click);

    QStringList headers{QStringLiteral("ファイル"), QStringLiteral("点数"), QStringLiteral("NG数")};
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        headers << AxisCaption(axis);
    Grid1 =
        Place(new QTableWidget(0, static_cast<int>(headers.size()), canvas), "Grid1", TwipRect(240, 1380, 10920, 5040));
    Grid1->setHorizontalHeaderLabels(headers);
    // A first click sorts worst first: the most NG, the lowest score and axis values.
    for (int column = 0; column < Grid1->columnCount(); ++column)
        Grid1->horizontalHeaderItem(column)->setData(Qt::InitialSortOrderRole,
                                                     column == kNgColumn ? Qt::DescendingOrder : Qt::AscendingOrder);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->verticalHeader()->hide();
    Grid1->setSortingEnabled(true);
    Grid1->sortByColumn(kScoreColumn, Qt::AscendingOrder);  // worst first
    Grid1->setWordWrap(false);
    Grid1->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    // Each number column as wide as its heading and the sort mark; the names take the rest.
    int numbers = 0;
    for (int column = kScoreColumn; column < Grid1->columnCount(); ++column) {
        const int width = Grid1->fontMetrics().horizontalAdvance(headers[column]) + 28;
        Grid1->setColumnWidth(column, width);
        numbers += width;
    }
    Grid1->setColumnWidth(kFileColumn, std::max(TwipsToPixels(2400), Grid1->width() - numbers - 24));
    Grid1->installEventFilter(this);  // the names take the room the numbers leave
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Grid1_DblClick(row); });
    // Enter on a row does what a double-click does (activation may also mean a single click).
    auto* open = new QShortcut(QKeySequence(Qt::Key_Return), Grid1, nullptr, nullptr, Qt::WidgetShortcut);
    auto* openKeypad = new QShortcut(QKeySequence(Qt::Key_Enter), Grid1, nullptr, nullptr, Qt::WidgetShortcut);
    for (QShortcut* key : {open, openKeypad})
        connect(key, &QShortcut::activated, this, [this] {
            if (Grid1->currentRow() >= 0)
                Grid1_DblClick(Grid1->currentRow());
        });

    Command4 = AddButton(canvas, "Command4", QStringLiteral("HTML 出力(&H)..."), TwipRect(7800, 6600, 1620, 480), this,
                         &F_FolderAnalysis::Command4_Click);
    AddButton(canvas, "Command5", QStringLiteral("閉じる"), TwipRect(9540, 6600, 1620, 480), this,
              &F_FolderAnalysis::Command5_Click);

    StatusBar1 = AddDialogStatusBar(this);
    StackDialog(this, nullptr, canvas, StatusBar1);

    Follow(Label2, 0, 1, 0, 0);
    Follow(Command1, 1, 0, 0, 0);
    Follow(Command2, 1, 0, 0, 0);
    Follow(ProgressBar1, 0, 1, 0, 0);
    Follow(Command3, 1, 0, 0, 0);
    FillRoom(Grid1);
    for (const char* name : {"Command4", "Command5"})
        Follow(findChild<QWidget*>(QLatin1String(name)), 1, 0, 1, 0);
    DisableAutoDefault(this);
    Command2->setDefault(true);
    MakeResizable(this, "F_FolderAnalysis");

    SetFolder(folder);
    EnableButtons();
}

F_FolderAnalysis::~F_FolderAnalysis()
{
    if (Running()) {
        // The runner removes its workers' folders on SIGTERM.
        process_->disconnect(this);
        process_->terminate();
        if (!process_->waitForFinished(kStopMs))
            process_->kill();
        process_->waitForFinished(kStopMs);
    }
}

void F_FolderAnalysis::SetAskers(FolderAsker folder, ReportAsker report)
{
    FolderQuestion() = std::move(folder);
    ReportQuestion() = std::move(report);
}

void F_FolderAnalysis::SetRunner(const QString& path)
{
    RunnerPath() = path;
}

namespace {

const char kScratchPrefix[] = "veltro-folder-";

// The scratch folders of runs whose process is gone (killed outright, it could not remove its
// own): only folders named "veltro-folder-<pid>-…", ours, not links, and only when no process
// has that pid.
void SweepDeadRunsFolders()
{
    const QDir temp = QDir::temp();
    for (const QString& name :
         temp.entryList({QLatin1String(kScratchPrefix) + "*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString rest = name.mid(static_cast<qsizetype>(sizeof kScratchPrefix - 1));
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool isNumber = false;
        const qlonglong pid = dash > 0 ? rest.left(dash).toLongLong(&isNumber) : 0;
        if (!isNumber || pid <= 0 || pid == getpid() || pid > INT_MAX)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QString path = temp.filePath(name);
        struct stat info;
        if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != geteuid())
            continue;
        QDir(path).removeRecursively();
    }
}

}  // namespace

QString F_FolderAnalysis::Runner() const
{
    return RunnerPath().isEmpty() ? QDir(ProgramFolder).filePath(QStringLiteral("veltro-check")) : RunnerPath();
}

void F_FolderAnalysis::SetFolder(const QString& folder)
{
    folder_ = QDir(folder).absolutePath();
    Label2->setText(QDir::toNativeSeparators(folder_));
    Label2->setToolTip(Label2->text());
}

bool F_FolderAnalysis::Running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void F_FolderAnalysis::EnableButtons()
{
    const bool running = Running();
    Command1->setEnabled(!running);
    Command2->setEnabled(!running);
    Command3->setEnabled(running);
    Command4->setEnabled(!running && !lines_.isEmpty());
}

void F_FolderAnalysis::Command1_Click()
{
    const QString chosen = FolderQuestion()
                               ? FolderQuestion()(this, folder_)
                               : QFileDialog::getExistingDirectory(this, QStringLiteral("解析するフォルダ"), folder_);
    if (!chosen.isEmpty())
        SetFolder(chosen);
}

void F_FolderAnalysis::Command2_Click()
{
    if (Running())
        return;
    if (!QFileInfo(folder_).isDir()) {
        ShowMessage(QStringLiteral("フォルダがありません。\n%1").arg(folder_), QStringLiteral("Veltro"),
                    MessageIcon::Information);
        return;
    }
    if (!QFileInfo(Runner()).isExecutable()) {
        ShowMessage(QStringLiteral("veltro-check が見つかりません。\n%1").arg(Runner()), QStringLiteral("Veltro"),
                    MessageIcon::Critical);
        return;
    }
    SweepDeadRunsFolders();
    scratch_ = std::make_unique<QTemporaryDir>(
        QDir::temp().filePath(QStringLiteral("%1%2-XXXXXX").arg(QLatin1String(kScratchPrefix)).arg(getpid())));
    if (!scratch_->isValid()) {
        ShowMessage(QStringLiteral("一時フォルダを作れません。\n%1").arg(scratch_->errorString()),
                    QStringLiteral("Veltro"), MessageIcon::Critical);
        return;
    }
    Grid1->setSortingEnabled(false);
    Grid1->setRowCount(0);
    Grid1->setSortingEnabled(true);
    lines_.clear();
    outputText_.clear();
    errorText_.clear();
    messages_.clear();
    cancelled_ = false;
    ProgressBar1->setRange(0, 0);  // busy until the runner has counted the files
    ProgressBar1->setTextVisible(true);
    StatusBar1->showMessage(QStringLiteral("ファイルを探しています..."));

    process_ = std::make_unique<QProcess>();
    // The folder is the current folder and "." the input: its name never reaches the
    // command line, and the report names files as the folder holds them.
    process_->setWorkingDirectory(folder_);
    connect(process_.get(), &QProcess::readyReadStandardOutput, this, &F_FolderAnalysis::ReadRows);
    connect(process_.get(), &QProcess::readyReadStandardError, this, &F_FolderAnalysis::ReadProgress);
    connect(process_.get(), &QProcess::finished, this, &F_FolderAnalysis::RunEnded);
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            RunEnded(-1, QProcess::CrashExit);
    });
    // The workers fill every core: they yield to the window, so it keeps answering.
    // and it ends with the window's process, however that ends (SIGTERM: it removes its
    // temporary files and its workers end with it).
    const pid_t window = getpid();
    process_->setChildProcessModifier([window] {
        (void)::nice(kRunnerNice);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != window)
            ::raise(SIGTERM);  // the window's process died before the line above
    });
    clock_.start();
    reportFolder_ = folder_;
    // Each file's row as it finishes: JSON lines on the standard output.
    process_->start(Runner(), {QStringLiteral("--format"), QStringLiteral("jsonl"), QStringLiteral("--progress"),
                               QStringLiteral(".")});
    EnableButtons();
}

void F_FolderAnalysis::ReadProgress()
{
    errorText_ += process_->readAllStandardError();
    static const QRegularExpression progress(QStringLiteral("^\\[(\\d+)/(\\d+)\\] (.*)$"));
    qsizetype end;
    while ((end = errorText_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(errorText_.left(end));
        errorText_.remove(0, end + 1);
        const QRegularExpressionMatch match = progress.match(line);
        if (!match.hasMatch()) {
            messages_ << line;
            continue;
        }
        const int done = match.captured(1).toInt();
        const int total = match.captured(2).toInt();
        ProgressBar1->setRange(0, std::max(total, 1));
        ProgressBar1->setValue(done);
        StatusBar1->showMessage(QStringLiteral("%1 / %2 ファイル  %3").arg(done).arg(total).arg(match.captured(3)));
    }
}

void F_FolderAnalysis::Command3_Click()
{
    if (!Running())
        return;
    cancelled_ = true;
    process_->terminate();
}

void F_FolderAnalysis::ReadRows()
{
    if (!process_)
        return;
    outputText_ += process_->readAllStandardOutput();
    std::vector<Row> rows;
    qsizetype start = 0;
    qsizetype end;
    while ((end = outputText_.indexOf('\n', start)) >= 0) {
        const QByteArray line = outputText_.mid(start, end - start);
        start = end + 1;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            continue;  // not a line of ours: the run's messages say what went wrong
        lines_ << line;
        rows.push_back(RowOf(document.object()));
    }
    outputText_.remove(0, start);
    AddRows(rows);
}

void F_FolderAnalysis::RunEnded(int exitCode, QProcess::ExitStatus status)
{
    if (!process_)
        return;
    ReadRows();
    ReadProgress();
    const double seconds = static_cast<double>(clock_.elapsed()) / 1000;
    process_->disconnect(this);
    process_.release()->deleteLater();
    const bool ran = !cancelled_ && status == QProcess::NormalExit && exitCode >= 0 && exitCode <= 2;
    ProgressBar1->setRange(0, std::max(ProgressBar1->maximum(), 1));
    if (cancelled_) {
        StatusBar1->showMessage(QStringLiteral("キャンセルしました。"));
    } else if (ran) {
        StatusBar1->showMessage(QStringLiteral("%1 ファイル  %2 秒").arg(Grid1->rowCount()).arg(seconds, 0, 'f', 1));
    } else {
        StatusBar1->clearMessage();
    }
    EnableButtons();
    // What the runner said besides its progress: a failed file, no .c file, a refused folder.
    if (!cancelled_ && (!ran || exitCode == 2)) {
        QStringList said = messages_;
        if (said.isEmpty())
            said << QStringLiteral("veltro-check が終了コード %1 で終わりました。").arg(exitCode);
        ShowMessage(QStringLiteral("フォルダの解析で次のことがありました。\n") + said.join(QLatin1Char('\n')),
                    QStringLiteral("Veltro"), ran && !lines_.isEmpty() ? MessageIcon::Warning : MessageIcon::Critical);
    }
    emit Finished();
}

F_FolderAnalysis::Row F_FolderAnalysis::RowOf(const QJsonObject& entry)
{
    Row row;
    row.path = entry.value(JsonKey::kPath).toString();
    row.bytes = PathBytes(entry);
    row.settings = entry.value(JsonKey::kSettings).toString();
    row.message = entry.value(JsonKey::kMessage).toString();
    row.ok = entry.value(JsonKey::kStatus).toString() == JsonKey::kStatusOk;
    row.score = entry.value(JsonKey::kScore).toInt();
    for (const QJsonValue& item : entry.value(JsonKey::kItems).toArray())
        row.ng += item.toObject().value(JsonKey::kCount).toInteger();
    const QJsonArray axes = entry.value(JsonKey::kAxes).toArray();
    for (int axis = 0; axis < AXIS_COUNT && axis < axes.size(); ++axis)
        row.axes[static_cast<size_t>(axis)] = axes[axis].toObject().value(JsonKey::kValue).toInt();
    return row;
}

void F_FolderAnalysis::AddRows(const std::vector<Row>& rows)
{
    if (rows.empty())
        return;
    // Added unsorted, then put in the order the user chose (worst first until a heading is clicked).
    Grid1->setSortingEnabled(false);
    int at = Grid1->rowCount();
    Grid1->setRowCount(at + static_cast<int>(rows.size()));
    for (const Row& row : rows) {
        auto* name = new QTableWidgetItem(row.path);
        name->setData(Qt::UserRole, row.bytes);
        name->setData(Qt::UserRole + 1, row.settings);
        name->setToolTip(row.path);
        Grid1->setItem(at, kFileColumn, name);
        if (row.ok) {
            Grid1->setItem(at, kScoreColumn, new NumberItem(QString::number(row.score), row.score, row.path));
        } else {
            // A file that could not be analysed is the worst of all.
            auto* failed = new NumberItem(QStringLiteral("エラー"), -1, row.path);
            failed->setToolTip(row.message);
            Grid1->setItem(at, kScoreColumn, failed);
        }
        Grid1->setItem(at, kNgColumn, new NumberItem(QString::number(row.ng), static_cast<double>(row.ng), row.path));
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            const int value = row.axes[static_cast<size_t>(axis)];
            Grid1->setItem(at, kFirstAxisColumn + axis,
                           new NumberItem(value >= 0 ? QString::number(value) : QString(), value, row.path));
        }
        ++at;
    }
    Grid1->setSortingEnabled(true);  // sorts by the heading's indicator
}

void F_FolderAnalysis::FitNameColumn()
{
    int numbers = 0;
    for (int column = kScoreColumn; column < Grid1->columnCount(); ++column)
        numbers += Grid1->columnWidth(column);
    // Only a path longer than the room is shortened; its tooltip gives it whole.
    Grid1->setColumnWidth(kFileColumn, std::max(TwipsToPixels(2400), Grid1->viewport()->width() - numbers));
}

bool F_FolderAnalysis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid1 && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &F_FolderAnalysis::FitNameColumn);  // once the viewport has its size
    return QDialog::eventFilter(watched, event);
}

void F_FolderAnalysis::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void F_FolderAnalysis::Grid1_DblClick(int row)
{
    QTableWidgetItem* name = Grid1->item(row, kFileColumn);
    if (!name || Running())
        return;
    const QByteArray path = QFile::encodeName(reportFolder_) + '/' + name->data(Qt::UserRole).toByteArray();
    const QString used = name->data(Qt::UserRole + 1).toString();
    // The file is run with the settings file the runner used for it (a veltro.ini of the tree).
    std::unique_ptr<Settings> own;
    Settings* settings = &settings_;
    const QString mine = QFileInfo(settings_.Files().file).absoluteFilePath();
    if (!used.isEmpty() && QFileInfo(used).absoluteFilePath() != mine) {
        // A veltro.ini holds only what it changes: the program's own settings and the defaults
        // answer for the rest, as they do in the runner.
        own = std::make_unique<Settings>(SettingsFiles{used, settings_.Files().defaults, settings_.Files().file});
        if (!own->Load())
            return;  // the load said why
        settings = own.get();
    }
    BusyPointer busy;
    try {
        if (!AnalyseAndReport(*settings, FolderPart(path), FileNamePart(path), busy))
            return;
        // Named as the table names it: two files of one name in the tree stay apart.
        Hooks().summary(this, *settings, name->text(), LastCopyReport().notices.join(QLatin1Char(' ')));
    } catch (...) {
        const RunMessage message = CleanupFailedMessage();
        ShowMessage(message.text, message.title, message.icon);
    }
}

QString F_FolderAnalysis::WriteReport(QString* why)
{
    // The document a run with --format json writes, around the lines this run gave: merge
    // checks its summary against the files, so it is counted from them the same way.
    QJsonArray files;
    qint64 errors = 0, errorsBaselined = 0, findings = 0, reported = 0, inSource = 0, baselined = 0;
    for (const QByteArray& line : lines_) {
        const QJsonObject file = QJsonDocument::fromJson(line).object();
        const bool ok = file.value(JsonKey::kStatus).toString() == JsonKey::kStatusOk;
        errors += ok ? 0 : 1;
        errorsBaselined += !ok && file.value(JsonKey::kSuppressed).toString() == JsonKey::kHiddenBaseline;
        for (const QJsonValue& item : file.value(JsonKey::kItems).toArray()) {
            for (const QJsonValue& finding : item.toObject().value(JsonKey::kFindings).toArray()) {
                const QString hidden = finding.toObject().value(JsonKey::kSuppressed).toString();
                ++findings;
                reported += hidden.isEmpty() ? 1 : 0;
                inSource += hidden == JsonKey::kHiddenInSource ? 1 : 0;
                baselined += hidden == JsonKey::kHiddenBaseline ? 1 : 0;
            }
        }
        files.append(file);
    }
    const QJsonObject root{
        {JsonKey::kTool,
         QJsonObject{{JsonKey::kName, JsonKey::kToolName}, {JsonKey::kVersion, QStringLiteral(VELTRO_VERSION)}}},
        {JsonKey::kConfiguration, QString()},
        {JsonKey::kFiles, files},
        {JsonKey::kSummary, QJsonObject{{JsonKey::kFiles, static_cast<qint64>(files.size())},
                                        {JsonKey::kErrors, errors},
                                        {JsonKey::kErrorsBaselined, errorsBaselined},
                                        {JsonKey::kFindings, findings},
                                        {JsonKey::kReported, reported},
                                        {JsonKey::kSuppressed, inSource},
                                        {JsonKey::kBaselined, baselined}}},
    };
    if (!scratch_ || !scratch_->isValid())  // a run kept from an earlier window
        scratch_ = std::make_unique<QTemporaryDir>(
            QDir::temp().filePath(QStringLiteral("%1%2-XXXXXX").arg(QLatin1String(kScratchPrefix)).arg(getpid())));
    if (!scratch_->isValid()) {
        *why = scratch_->errorString();
        return QString();
    }
    QString path = scratch_->filePath(QStringLiteral("folder.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.flush()) {
        *why = file.errorString();
        return QString();
    }
    return path;
}

void F_FolderAnalysis::Command4_Click()
{
    if (lines_.isEmpty() || Running())
        return;
    const QString suggested = QDir(PageFolder(reportFolder_)).filePath(QStringLiteral("veltro.html"));
    const QString target = ReportQuestion() ? ReportQuestion()(this, suggested)
                                            : QFileDialog::getSaveFileName(this, QStringLiteral("HTML 出力"), suggested,
                                                                           QStringLiteral("HTML (*.html *.htm)"));
    if (target.isEmpty())
        return;
    QString why;
    const QString report = WriteReport(&why);
    if (report.isEmpty()) {
        ShowMessage(QStringLiteral("HTML を書き込めませんでした。\n") + why, QStringLiteral("Veltro"),
                    MessageIcon::Critical);
        return;
    }
    // The runner joins the run's JSON into the page a direct run writes, analysing nothing again.
    QProcess merge;
    merge.setWorkingDirectory(reportFolder_);
    merge.setStandardOutputFile(QProcess::nullDevice());
    BusyPointer busy;
    merge.start(Runner(), {QStringLiteral("merge"), QStringLiteral("--format"), QStringLiteral("html"),
                           QStringLiteral("--output"), QFileInfo(target).absoluteFilePath(), report});
    const bool done = merge.waitForFinished(-1) && merge.exitStatus() == QProcess::NormalExit &&
                      (merge.exitCode() == 0 || merge.exitCode() == 1);
    busy.Restore();
    if (!done) {
        ShowMessage(QStringLiteral("HTML を書き込めませんでした。\n") +
                        QString::fromUtf8(merge.readAllStandardError()).trimmed(),
                    QStringLiteral("Veltro"), MessageIcon::Critical);
        return;
    }
    SetWindowState(QStringLiteral("folder/pageFolder"), QFileInfo(target).absolutePath());
    StatusBar1->showMessage(QStringLiteral("HTML を書き込みました: %1").arg(QDir::toNativeSeparators(target)));
    if (ShowMessage(
            QStringLiteral("HTML を書き込みました。ブラウザーで開きますか?\n%1").arg(QDir::toNativeSeparators(target)),
            QStringLiteral("Veltro"), MessageIcon::Question, MessageButtons::OkCancel) == MessageAnswer::Ok &&
        !OpenPageOnTheDesktop(QFileInfo(target).absoluteFilePath()))
        ShowMessage(QStringLiteral("ブラウザーで開けませんでした。\n%1").arg(QDir::toNativeSeparators(target)),
                    QStringLiteral("Veltro"), MessageIcon::Information);
}

void F_FolderAnalysis::KeepRun() const
{
    KeptRun& kept = Kept();
    kept.kept = true;
    kept.folder = folder_;
    kept.reportFolder = reportFolder_;
    kept.lines = lines_;
    kept.status = StatusBar1->currentMessage();
    kept.done = ProgressBar1->value();
    kept.total = ProgressBar1->maximum();
    kept.sortColumn = Grid1->horizontalHeader()->sortIndicatorSection();
    kept.sortOrder = Grid1->horizontalHeader()->sortIndicatorOrder();
}

void F_FolderAnalysis::RestoreKeptRun()
{
    const KeptRun& kept = Kept();
    if (!kept.kept || Running())
        return;
    SetFolder(kept.folder);
    reportFolder_ = kept.reportFolder;
    lines_ = kept.lines;
    std::vector<Row> rows;
    for (const QByteArray& line : lines_)
        rows.push_back(RowOf(QJsonDocument::fromJson(line).object()));
    Grid1->sortByColumn(kept.sortColumn, kept.sortOrder);
    AddRows(rows);
    if (kept.total > 0 && !lines_.isEmpty()) {
        ProgressBar1->setRange(0, kept.total);
        ProgressBar1->setValue(kept.done);
        ProgressBar1->setTextVisible(true);
    }
    StatusBar1->showMessage(kept.status);
    EnableButtons();
}

void F_FolderAnalysis::ForgetKeptRun()
{
    Kept() = KeptRun();
}

void F_FolderAnalysis::Command5_Click()
{
    reject();
}

void F_FolderAnalysis::reject()
{
    // Closing stops the run: its workers and their folders go with it.
    if (Running()) {
        cancelled_ = true;
        process_->terminate();
        process_->waitForFinished(kStopMs);
    }
    QDialog::reject();
}
