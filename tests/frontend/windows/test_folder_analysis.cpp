// The folder window: veltro-check's progress, rows as files finish that a cancel keeps, the
// table worst first and sorted by any column (ties by path), a double-click that opens the
// file's summary with the settings the runner used for it, the HTML page of the run, and a
// table that outlives Escape and the window itself.
#include "F_AnalysisMenu.h"
#include "F_AnalysisResult2.h"
#include "F_FolderAnalysis.h"
#include "settings.h"
#include "window_hooks.h"
#include "window_test_support.h"

#include <QAction>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kClean[] = "/* a */\r\nint main(void)\r\n{\r\n    return 0; /* b */\r\n}\r\n/* c */\r\n";
const char kGets[] = "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n";

// Many findings: one long line and a string copy per line.
QByteArray Noisy(int lines)
{
    QByteArray text = "#include <string.h>\r\nvoid f(char *d, const char *s)\r\n{\r\n";
    for (int i = 0; i < lines; ++i)
        text += "    strcpy(d, s); strcat(d, s); gets(d);\r\n";
    return text + "}\r\n";
}

QStringList Column(QTableWidget* grid, int column)
{
    QStringList values;
    for (int row = 0; row < grid->rowCount(); ++row)
        values << grid->item(row, column)->text();
    return values;
}

QList<int> Numbers(QTableWidget* grid, int column)
{
    QList<int> values;
    for (const QString& text : Column(grid, column))
        values << text.toInt();
    return values;
}

void ClickHeading(QTableWidget* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

// The paths of the rows whose `column` shows `value`, top to bottom.
QStringList PathsWith(QTableWidget* grid, int column, const QString& value)
{
    QStringList paths;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, column)->text() == value)
            paths << grid->item(row, 0)->text();
    return paths;
}

// veltro-check run in `folder` as a user would, its standard output.
QByteArray RunnerOutput(const QString& folder, const QStringList& arguments)
{
    QProcess runner;
    runner.setWorkingDirectory(folder);
    runner.start(ProgramFolder + "/veltro-check", arguments);
    runner.waitForFinished(120000);
    return runner.readAllStandardOutput();
}

}  // namespace

class FolderAnalysisTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;
    QString folder;

    // The window run over `folder` to its end.
    void RunOver(F_FolderAnalysis* window)
    {
        QSignalSpy finished(window, &F_FolderAnalysis::Finished);
        Child<QPushButton>(window, "Command2")->click();
        QVERIFY(window->Running());
        QVERIFY(finished.wait(120000));
    }

private slots:
    void init()
    {
        env.Begin();
        // The runner beside the program, with its library: it reads the program's settings.
        for (const char* part : {"veltro-check", "libveltro.so"})
            QVERIFY(QFile::copy(QStringLiteral(VELTRO_APP_DIR "/") + part, ProgramFolder + "/" + part));
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", ProgramFolder + "/inifile/Veltro.ini"));
        SetLibraryPath(ProgramFolder + "/libveltro.so");
        LoadSettings();
        env.messages.clear();
        folder = env.Source("clean.c", kClean);
        env.Source("gets.c", kGets);
        env.Source("noisy.c", Noisy(4));
        QDir(folder).mkdir("sub");
        env.Source("sub/only164.c", Noisy(2));
        // This folder's own settings: item 164 alone.
        QFile shipped(ProgramFolder + "/inifile/Veltro.ini");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QByteArray ini = shipped.readAll();
        for (const char* end : {"\r\n", "\n"}) {
            ini.replace(QByteArray("=1") + end, QByteArray("=0") + end);              // every item off...
            ini.replace(QByteArray("C00164=0") + end, QByteArray("C00164=1") + end);  // ...but gets
        }
        QVERIFY(WriteBytes(folder + "/sub/veltro.ini", ini));
    }
    void cleanup()
    {
        F_FolderAnalysis::SetAskers({}, {});
        F_FolderAnalysis::SetRunner(QString());
        env.End();
    }

    // The main window's button and menu entry open it on the folder the lists show.
    void TheMainWindowOpensItOnItsFolder()
    {
        QStringList opened;
        Hooks().folder = [&opened](QWidget*, Settings&, const QString& at) { opened << at; };
        F_AnalysisMenu window(ProgramSettings);
        window.ShowFolder(folder);
        QCOMPARE(Child<QPushButton>(&window, "Command4")->text(), QStringLiteral("フォルダ解析"));
        Child<QPushButton>(&window, "Command4")->click();
        auto* entry = Child<QAction>(&window, "FOLDER_ANALYSIS");
        QCOMPARE(entry->text(), QStringLiteral("フォルダ解析(&F)..."));
        QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
        entry->trigger();
        QCOMPARE(opened, QStringList({folder, folder}));
    }

    // The table says what veltro-check says, file by file, worst first; the progress bar
    // counted every file.
    void TheTableIsTheRunnersAnswerWorstFirst()
    {
        F_FolderAnalysis window(ProgramSettings, ProgramFolder);
        F_FolderAnalysis::SetAskers([this](QWidget*, const QString&) { return folder; }, {});
        Child<QPushButton>(&window, "Command1")->click();
        QCOMPARE(window.Folder(), folder);
        auto* bar = Child<QProgressBar>(&window, "ProgressBar1");
        QVERIFY(!bar->isTextVisible());  // no "0 / 1" before a run
        QList<int> seen;
        connect(bar, &QProgressBar::valueChanged, this, [&seen](int value) { seen << value; });
        RunOver(&window);
        QCOMPARE(bar->maximum(), 4);
        QCOMPARE(bar->value(), 4);
        QVERIFY(seen.contains(1));
        QVERIFY(env.messages.empty());

        auto* grid = Child<QTableWidget>(&window, "Grid1");
        QCOMPARE(grid->columnCount(), 9);
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("点数"));
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("NG数"));
        QCOMPARE(grid->horizontalHeaderItem(3)->text(), AxisCaption(0));
        QCOMPARE(grid->rowCount(), 4);
        const QList<int> scores = Numbers(grid, 1);
        QVERIFY(std::is_sorted(scores.begin(), scores.end()));

        const QJsonArray files =
            QJsonDocument::fromJson(RunnerOutput(folder, {"--format", "json", "."})).object()["files"].toArray();
        QCOMPARE(files.size(), 4);
        for (const QJsonValue& value : files) {
            const QJsonObject file = value.toObject();
            const auto rows = grid->findItems(file["path"].toString(), Qt::MatchExactly);
            QCOMPARE(rows.size(), 1);
            const int row = rows[0]->row();
            QCOMPARE(rows[0]->toolTip(), file["path"].toString());  // whole, where the column shortens it
            QCOMPARE(grid->item(row, 1)->text().toInt(), file["score"].toInt());
            int ng = 0;
            for (const QJsonValue& item : file["items"].toArray())
                ng += item.toObject()["count"].toInt();
            QCOMPARE(grid->item(row, 2)->text().toInt(), ng);
            for (int axis = 0; axis < 6; ++axis)
                QCOMPARE(grid->item(row, 3 + axis)->text().toInt(), file["axes"][axis]["value"].toInt());
        }
    }

    // A click on a heading sorts by that column, numbers as numbers, both ways.
    void AnyColumnSortsAsItsValues()
    {
        for (int i = 0; i < 3; ++i)
            env.Source(QStringLiteral("n%1.c").arg(i), Noisy(3 + i * 4));
        F_FolderAnalysis window(ProgramSettings, folder);
        env.ShowPlainly(&window);
        RunOver(&window);
        auto* grid = Child<QTableWidget>(&window, "Grid1");
        const auto clickHeading = [grid](int column) { ClickHeading(grid, column); };
        clickHeading(2);
        QList<int> ng = Numbers(grid, 2);
        QList<int> sorted = ng;
        std::sort(sorted.begin(), sorted.end());
        if (ng != sorted)
            std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(ng, sorted);
        QVERIFY(ng.first() != ng.last());
        clickHeading(2);
        std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(Numbers(grid, 2), sorted);
        QVERIFY(ng.contains(0) || *std::max_element(ng.begin(), ng.end()) >= 10);  // numbers past one digit
        clickHeading(0);
        QStringList names = Column(grid, 0);
        QStringList byName = names;
        byName.sort();
        if (names != byName)
            std::reverse(byName.begin(), byName.end());
        QCOMPARE(names, byName);
    }

    // The runner ends with the window's process however that ends (kill -9 included): it is
    // started with SIGTERM as its parent-death signal, which the stand-in reads back.
    void TheRunnerDiesWithTheWindowsProcess()
    {
        const QString runner = ProgramFolder + "/pdeath-runner";
        QVERIFY(WriteBytes(runner, "#!/usr/bin/python3\n"
                                   "import ctypes, sys\n"
                                   "signal = ctypes.c_int(0)\n"
                                   "ctypes.CDLL(None).prctl(2, ctypes.byref(signal))  # PR_GET_PDEATHSIG\n"
                                   "open(sys.argv[0] + '.signal', 'w').write(str(signal.value))\n"));
        QVERIFY(QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        F_FolderAnalysis::SetRunner(runner);
        {
            F_FolderAnalysis window(ProgramSettings, folder);
            RunOver(&window);
        }
        QCOMPARE(ReadBytes(runner + ".signal"), QByteArray::number(SIGTERM));
        env.messages.clear();
    }

    // The scratch folders of runs killed outright go at the next start: only dead runs' folders
    // of ours, never a live run's, another user's, a link or a name without a pid.
    void ScratchFoldersOfDeadRunsGoAtTheNextStart()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const pid_t dead = fork();
        if (dead == 0)
            _exit(0);
        QVERIFY(dead > 0);
        QCOMPARE(waitpid(dead, nullptr, 0), dead);
        const QString stale = QStringLiteral("veltro-folder-%1-AbCdEf").arg(dead);
        const QString live = QStringLiteral("veltro-folder-%1-AbCdEf").arg(getppid());
        const QString theirs = QStringLiteral("veltro-folder-%1-GhIjKl").arg(dead);
        const QString link = QStringLiteral("veltro-folder-%1-MnOpQr").arg(dead);
        const QString old = QStringLiteral("veltro-folder-StUvWx");
        for (const QString& name : {stale, live, theirs, old})
            QVERIFY(QDir(temp.path()).mkpath(name + "/sub"));
        QVERIFY(WriteBytes(temp.filePath(stale + "/sub/folder.json"), "{}"));
        QVERIFY(QFile::link(temp.filePath(live), temp.filePath(link)));
        const bool root = geteuid() == 0;
        if (root)
            QCOMPARE(::chown(QFile::encodeName(temp.filePath(theirs)).constData(), 65534, 65534), 0);
        {
            F_FolderAnalysis window(ProgramSettings, folder);
            RunOver(&window);
        }
        qputenv("TMPDIR", before);
        QStringList expected = {live, link, old};
        if (root)
            expected << theirs;
        expected.sort();
        QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        left.removeIf([](const QString& name) { return !name.startsWith("veltro-folder-"); });
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo(temp.filePath(live + "/sub")).isDir());
    }

    // One sort rule: the first click on NG数 puts the most first, as the summary grid does, and
    // equal values stand in path order whichever way a column sorts.
    void EqualValuesStandInPathOrder()
    {
        QDir(folder).mkdir("t");
        for (const char* name : {"t/b.c", "t/a.c", "t/c.c"})
            env.Source(name, kGets);
        F_FolderAnalysis window(ProgramSettings, folder);
        env.ShowPlainly(&window);
        RunOver(&window);
        auto* grid = Child<QTableWidget>(&window, "Grid1");
        const int gets = grid->findItems("gets.c", Qt::MatchExactly)[0]->row();
        const QString score = grid->item(gets, 1)->text();
        const QString ng = grid->item(gets, 2)->text();
        const QStringList tied{"gets.c", "t/a.c", "t/b.c", "t/c.c"};
        QCOMPARE(PathsWith(grid, 1, score), tied);  // as it opens: worst score first
        QList<int> scores = Numbers(grid, 1);
        QVERIFY(std::is_sorted(scores.begin(), scores.end()));

        ClickHeading(grid, 2);
        QList<int> counts = Numbers(grid, 2);
        QVERIFY(std::is_sorted(counts.rbegin(), counts.rend()));  // the most first
        QVERIFY(counts.first() != counts.last());
        QCOMPARE(PathsWith(grid, 2, ng), tied);
        ClickHeading(grid, 2);
        counts = Numbers(grid, 2);
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
        QCOMPARE(PathsWith(grid, 2, ng), tied);
        ClickHeading(grid, 1);
        ClickHeading(grid, 1);
        scores = Numbers(grid, 1);
        QVERIFY(std::is_sorted(scores.rbegin(), scores.rend()));
        QCOMPARE(PathsWith(grid, 1, score), tied);
    }

    // Escape, in the window or in a summary opened from its table, never closes the folder
    // window; closed with 閉じる, it reopens on its last folder and table.
    void EscapeNeverClosesItAndItReopensWithItsTable()
    {
        int opened = 0;
        QStringList firstRows;
        env.onModal = [&, this](QDialog* dialog) {
            auto* window = qobject_cast<F_FolderAnalysis*>(dialog);
            QVERIFY(window);
            ++opened;
            env.ShowPlainly(window);
            auto* grid = Child<QTableWidget>(window, "Grid1");
            if (opened > 1) {
                QCOMPARE(window->Folder(), folder);
                QCOMPARE(Column(grid, 0), firstRows);
                QVERIFY(Child<QPushButton>(window, "Command4")->isEnabled());
                return;
            }
            RunOver(window);
            firstRows = Column(grid, 0);
            F_AnalysisResult2 summary(ProgramSettings, QStringLiteral("gets.c"), window);
            env.ShowPlainly(&summary);
            QTest::keyClick(&summary, Qt::Key_Escape);
            QVERIFY(!summary.isVisible());
            QTest::keyClick(window, Qt::Key_Escape);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Escape);
            QVERIFY(window->isVisible());
            QCOMPARE(window->result(), 0);
            Child<QPushButton>(window, "Command5")->click();
            QVERIFY(!window->isVisible());
        };
        OpenFolderWindow(nullptr, ProgramSettings, folder);
        OpenFolderWindow(nullptr, ProgramSettings, ProgramFolder);  // opened on another folder: the last run's
        QCOMPARE(opened, 2);
        QCOMPARE(firstRows.size(), 4);
    }

    // Progress and rows come as the runner sends them; a cancel stops it and keeps the rows
    // of the files that finished.
    void ProgressRowsAndCancel()
    {
        // A stand-in runner that finishes one file of five, then hangs until it is stopped.
        const QString runner = ProgramFolder + "/slow-runner";
        QVERIFY(WriteBytes(runner, "#!/bin/sh\n"
                                   "echo \"[0/5] 指摘 0 件  0.0 秒\" >&2\n"
                                   "echo '{\"path\":\"a/done.c\",\"status\":\"ok\",\"score\":71,"
                                   "\"items\":[{\"number\":164,\"count\":3}]}'\n"
                                   "echo \"[1/5] 指摘 3 件  0.1 秒\" >&2\n"
                                   "echo $$ > \"$0.pid\"\n"
                                   "exec sleep 120\n"));
        QVERIFY(QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        F_FolderAnalysis::SetRunner(runner);
        F_FolderAnalysis window(ProgramSettings, folder);
        QSignalSpy finished(&window, &F_FolderAnalysis::Finished);
        Child<QPushButton>(&window, "Command2")->click();
        auto* bar = Child<QProgressBar>(&window, "ProgressBar1");
        auto* grid = Child<QTableWidget>(&window, "Grid1");
        QTRY_COMPARE(bar->value(), 1);
        QCOMPARE(bar->maximum(), 5);
        QTRY_COMPARE(grid->rowCount(), 1);  // while the run goes on
        QVERIFY(window.Running());
        QCOMPARE(Column(grid, 0), QStringList{"a/done.c"});
        QCOMPARE(Column(grid, 2), QStringList{"3"});
        QVERIFY(Child<QStatusBar>(&window, "StatusBar1")->currentMessage().startsWith("1 / 5"));
        QVERIFY(!Child<QPushButton>(&window, "Command2")->isEnabled());
        QTRY_VERIFY(QFile::exists(runner + ".pid"));
        const pid_t pid = ReadBytes(runner + ".pid").trimmed().toInt();
        Child<QPushButton>(&window, "Command3")->click();
        QVERIFY(finished.wait(30000));
        QVERIFY(!window.Running());
        QCOMPARE(::kill(pid, 0), -1);  // stopped, not left behind
        QCOMPARE(Child<QStatusBar>(&window, "StatusBar1")->currentMessage(), QStringLiteral("キャンセルしました。"));
        QCOMPARE(Column(grid, 0), QStringList{"a/done.c"});
        QVERIFY(Child<QPushButton>(&window, "Command4")->isEnabled());  // the page of what finished
        QVERIFY(Child<QPushButton>(&window, "Command2")->isEnabled());
        QVERIFY(env.messages.empty());
    }

    // A double-click runs the file in the program with the settings file the runner used
    // (here the folder's own veltro.ini), and opens its summary with the same count.
    void ADoubleClickOpensTheFilesSummary()
    {
        F_FolderAnalysis window(ProgramSettings, folder);
        env.ShowPlainly(&window);
        RunOver(&window);
        auto* grid = Child<QTableWidget>(&window, "Grid1");
        const auto rows = grid->findItems("sub/only164.c", Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        const int row = rows[0]->row();
        QString settingsFile, fileName;
        int findings = -1;
        Hooks().summary = [&](QWidget*, Settings& settings, const QString& name, const QString&) {
            settingsFile = settings.Files().file;
            fileName = name;
            findings = 0;
            for (int i = 0; i < VELTRO_MAX_ITEMS && settings.Request.ItemNo[i] != 0; ++i)
                findings += settings.Request.NgCount[i];
        };
        const auto doubleClick = [grid](int at) {
            const QPoint centre = grid->visualItemRect(grid->item(at, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
        };
        doubleClick(row);
        QCOMPARE(fileName, QStringLiteral("sub/only164.c"));  // as the table names it
        QCOMPARE(QFileInfo(settingsFile).canonicalFilePath(),
                 QFileInfo(folder + "/sub/veltro.ini").canonicalFilePath());
        QCOMPARE(findings, grid->item(row, 2)->text().toInt());
        QCOMPARE(findings, 2);
        QCOMPARE(SourceFilePath, folder + "/sub/only164.c");
        QVERIFY(env.messages.empty());  // no question: the double-click asked for it

        // A file under the program's own settings opens the real summary window.
        Hooks().summary = OpenSummaryWindow;
        const int gets = grid->findItems("gets.c", Qt::MatchExactly)[0]->row();
        doubleClick(gets);
        QCOMPARE(env.dialogs, std::vector<QString>({"F_AnalysisResult2"}));
        // Enter on the current row does the same.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(env.dialogs.size(), size_t(2));
    }

    // The HTML page is the one veltro-check writes for the folder, byte for byte.
    void TheHtmlButtonWritesTheFoldersPage()
    {
        F_FolderAnalysis window(ProgramSettings, folder);
        auto* html = Child<QPushButton>(&window, "Command4");
        QVERIFY(!html->isEnabled());  // nothing to write yet
        RunOver(&window);
        QVERIFY(html->isEnabled());
        QTemporaryDir out;
        QString suggested;
        const QByteArray home = qgetenv("HOME");
        QVERIFY(qputenv("HOME", QFile::encodeName(folder + "/sub")));  // a home inside the tree is no place either
        F_FolderAnalysis::SetAskers({}, [&](QWidget*, const QString& offered) {
            suggested = offered;
            return out.filePath("report.html");
        });
        html->click();
        qputenv("HOME", home);
        // Never inside the tree analysed; the question offers the page to the browser.
        QCOMPARE(suggested, QFileInfo(folder).absolutePath() + "/veltro.html");
        QCOMPARE(env.messages.size(), size_t(1));
        QVERIFY(env.messages[0].text.contains(QStringLiteral("ブラウザーで開きますか")));
        QCOMPARE(env.helpPages, std::vector<QString>{out.filePath("report.html")});
        const QByteArray page = ReadBytes(out.filePath("report.html"));
        QVERIFY(page.startsWith("<!DOCTYPE html>"));
        QCOMPARE(page, RunnerOutput(folder, {"--format", "html", "."}));
        QVERIFY(Child<QStatusBar>(&window, "StatusBar1")
                    ->currentMessage()
                    .startsWith(QStringLiteral("HTML を書き込みました")));

        // The next page is offered where the last was written; a refused target (a folder) is
        // said, and nothing else happens.
        F_FolderAnalysis::SetAskers({}, [&](QWidget*, const QString& offered) {
            suggested = offered;
            return out.path();
        });
        html->click();
        QCOMPARE(suggested, out.filePath("veltro.html"));
        QCOMPARE(env.messages.size(), size_t(2));
        QVERIFY(env.messages[1].text.startsWith(QStringLiteral("HTML を書き込めませんでした。")));
    }

    // No .c file at all: the runner's reason, in a message.
    void AFolderWithoutCFilesSaysSo()
    {
        QTemporaryDir empty;
        F_FolderAnalysis window(ProgramSettings, empty.path());
        RunOver(&window);
        QCOMPARE(env.messages.size(), size_t(1));
        QVERIFY(env.messages[0].text.startsWith(QStringLiteral("フォルダの解析で次のことがありました。")));
        QCOMPARE(Child<QTableWidget>(&window, "Grid1")->rowCount(), 0);
    }
};

QTEST_MAIN(FolderAnalysisTest)
#include "test_folder_analysis.moc"
