// Every window fits the screen it opens on: run on ordinary screens (1600x1000 at 100, 150 and
// 200 %, 1366x768 at 100 %), each window lies inside the available room with its buttons and
// status lines whole, and a place remembered elsewhere is pulled back in.
#include "F_AnalysisConfig.h"
#include "F_AnalysisMenu.h"
#include "F_AnalysisResult.h"
#include "F_AnalysisResult2.h"
#include "F_Chart.h"
#include "F_FolderAnalysis.h"
#include "F_Source.h"
#include "F_Version.h"
#include "settings.h"
#include "window_hooks.h"
#include "window_layout.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QDialog>
#include <QScreen>
#include <QStatusBar>

namespace {

using Factory = std::function<QWidget*()>;

struct WindowCase {
    const char* name;
    Factory make;
};

std::vector<WindowCase> Windows()
{
    return {
        {"main", [] { return new F_AnalysisMenu(ProgramSettings); }},
        {"settings", [] { return new F_AnalysisConfig(ProgramSettings); }},
        {"summary", [] { return new F_AnalysisResult2(ProgramSettings, QStringLiteral("sample.c")); }},
        {"detail", [] { return new F_AnalysisResult(ProgramSettings, DetailItemNo); }},
        {"viewer",
         [] {
             // A file with a marked line, so that a walk by eye sees the underline too.
             SourceFilePath = ProgramFolder + "/src/sample.c";
             WriteBytes(SourceFilePath, "int main(void)\r\n{\r\n    char *p = malloc(8);\r\n    return 0;\r\n}\r\n");
             auto* viewer = new F_Source(ProgramSettings, SourceFilePath, SourcePathBytes());
             viewer->LoadSourceFile(SourceFilePath);
             viewer->ShowFindings();
             return viewer;
         }},
        {"chart", [] { return new F_Chart(ProgramSettings, AxisScore); }},
        {"version", [] { return new F_Version; }},
        {"folder", [] { return new F_FolderAnalysis(ProgramSettings, ProgramFolder); }},
    };
}

// The part of `control` that its window shows: its rectangle cut by every parent's.
QRect Shown(QWidget* control, QWidget* window)
{
    QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
        if (parent == window)
            break;
    }
    return shown;
}

// Empty when the window fits and shows every button and status line whole.
QString Misfit(QWidget* window)
{
    const QRect room = window->screen()->availableGeometry();
    if (!room.contains(window->frameGeometry()))
        return QStringLiteral("%1,%2 %3x%4 outside %5x%6")
            .arg(window->frameGeometry().x())
            .arg(window->frameGeometry().y())
            .arg(window->frameGeometry().width())
            .arg(window->frameGeometry().height())
            .arg(room.width())
            .arg(room.height());
    QList<QWidget*> wanted;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(window) && !button->inherits("QTabBar") && !button->parentWidget()->inherits("QTabBar"))
            wanted << button;
    for (QStatusBar* status : window->findChildren<QStatusBar*>())
        wanted << status;
    for (QWidget* control : wanted) {
        // Within a page that scrolls, a control may be scrolled away: that page is what shows.
        QWidget* at = control;
        for (QWidget* p = control->parentWidget(); p && p != window; p = p->parentWidget())
            if (p->inherits("QAbstractScrollArea"))
                at = p;
        if (Shown(at, window) != QRect(at->mapTo(window, QPoint(0, 0)), at->size()))
            return QStringLiteral("%1 (%2) is cut").arg(control->objectName(), at->objectName());
    }
    return QString();
}

// For walking the windows by eye on a real display: VELTRO_WINDOW_SHOTS names a folder that
// gets a picture of the screen with each window.
void Shoot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("VELTRO_WINDOW_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(400);  // the window manager frames and places it
    const QScreen* screen = window->screen();
    const QString file = QStringLiteral("%1/%2-%3x%4-%5.png")
                             .arg(folder, QLatin1String(name))
                             .arg(screen->geometry().width())
                             .arg(screen->geometry().height())
                             .arg(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    window->screen()->grabWindow(0).save(file);
}

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    void init()
    {
        env.Begin();
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", ProgramFolder + "/inifile/Veltro.ini"));
        LoadSettings();
        SetResult({});
        WriteBytes(ResultFilePath(),
                   Cp932("\r\n【 解析番号: 1 】\r\n  関数の行数で異常は見つかりませんでした。:[OK]\r\n" +
                         QString(107, QLatin1Char('-')) +
                         "\r\n\r\n【 解析番号: 13 】\r\n      3 行: malloc 関数が使用されています :[NG]\r\n" +
                         QString(107, QLatin1Char('-')) + "\r\n"));
        const uint32_t items[] = {1, 13, 0};
        std::copy(std::begin(items), std::end(items), Request.ItemNo);
        Request.NgCount[1] = 1;
    }
    void cleanup() { env.End(); }

    void EveryWindowFitsItsScreen()
    {
        for (const WindowCase& c : Windows()) {
            std::unique_ptr<QWidget> window(c.make());
            env.ShowPlainly(window.get());
            Shoot(window.get(), c.name);
            const QString misfit = Misfit(window.get());
            QVERIFY2(misfit.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(c.name, misfit)));
        }
        env.WriteHelpPage();
        QFile::remove(ProgramFolder + "/help/index.html");
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/help/index.html", ProgramFolder + "/help/index.html"));
        QString misfit = QStringLiteral("not opened");
        env.onModal = [&](QDialog* help) {
            env.ShowPlainly(help);
            Shoot(help, "help");
            misfit = Misfit(help);
            help->hide();
        };
        OpenHelpWindow(ProgramFolder + "/help/index.html");
        QVERIFY2(misfit.isEmpty(), qPrintable(QStringLiteral("help: ") + misfit));
    }

    // A window left large and far away (another screen, a larger one) comes back inside.
    void ARememberedPlaceOutsideIsPulledBackIn()
    {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        for (const WindowCase& c : Windows()) {
            {
                std::unique_ptr<QWidget> window(c.make());
                env.ShowPlainly(window.get());
                window->setGeometry(room.right() - 40, room.bottom() - 30, room.width() + 200, room.height() + 200);
                window->close();
            }
            std::unique_ptr<QWidget> again(c.make());
            env.ShowPlainly(again.get());
            const QString misfit = Misfit(again.get());
            QVERIFY2(misfit.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(c.name, misfit)));
        }
    }
};

QTEST_MAIN(WindowFitTest)
#include "test_window_fit.moc"
