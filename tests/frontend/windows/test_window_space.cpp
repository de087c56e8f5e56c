// Windows that use the space: every window grows with its contents, the summary's grid shows
// more rows, sizes are remembered, no caption is cut (also run at QT_SCALE_FACTOR 2), and
// Qt's own texts come in Japanese.
#include "F_AnalysisConfig.h"
#include "F_AnalysisMenu.h"
#include "F_AnalysisResult.h"
#include "F_AnalysisResult2.h"
#include "F_Chart.h"
#include "F_FolderAnalysis.h"
#include "F_Source.h"
#include "F_Version.h"
#include "layout.h"
#include "settings.h"
#include "window_main.h"
#include "window_modal.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>

namespace {

using Factory = std::function<QWidget*()>;

// Each window with the control that should take its room.
struct WindowCase {
    const char* name;
    Factory make;
    const char* grower;
};

std::vector<WindowCase> Windows()
{
    return {
        {"main", [] { return new F_AnalysisMenu(ProgramSettings); }, "File1"},
        {"settings", [] { return new F_AnalysisConfig(ProgramSettings); }, "SSTab1"},
        {"summary", [] { return new F_AnalysisResult2(ProgramSettings, QStringLiteral("sample.c")); }, "MSHFlexGrid1"},
        {"detail", [] { return new F_AnalysisResult(ProgramSettings, DetailItemNo); }, "List1"},
        {"viewer", [] { return new F_Source(ProgramSettings, SourceFilePath, SourcePathBytes()); }, "RichTextBox1"},
        {"chart", [] { return new F_Chart(ProgramSettings, AxisScore); }, "Picture1"},
        {"version", [] { return new F_Version; }, "Label1"},
        {"folder", [] { return new F_FolderAnalysis(ProgramSettings, ProgramFolder); }, "Grid1"},
    };
}

int VisibleRows(QTableWidget* grid)
{
    const int first = grid->rowAt(0);
    int last = grid->rowAt(grid->viewport()->height() - 1);
    if (last < 0)
        last = grid->rowCount() - 1;
    return last - first + 1;
}

}  // namespace

class WindowSpaceTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    void init()
    {
        env.Begin();
        QVERIFY(QFile::copy(VELTRO_APP_DIR "/inifile/Veltro.ini", ProgramFolder + "/inifile/Veltro.ini"));
        LoadSettings();
        SetResult({});
        int position = 0;
        for (int item : ItemOrder) {
            Request.ItemNo[position] = item;
            Request.NgCount[position++] = item % 3;
        }
        Request.ItemNo[position] = 0;
        WriteBytes(ResultFilePath(),
                   Cp932("\r\n【 解析番号: 1 】\r\n  関数の行数で異常は見つかりませんでした。:[OK]\r\n"));
        env.messages.clear();
    }
    void cleanup()
    {
        UseLayout(Layout());
        env.End();
    }

    void EveryWindowGrowsWithItsContents()
    {
        for (const WindowCase& c : Windows()) {
            std::unique_ptr<QWidget> window(c.make());
            env.ShowPlainly(window.get());
            auto* grower = window->findChild<QWidget*>(QLatin1String(c.grower));
            QVERIFY2(grower, c.name);
            const QSize first = window->size();
            QCOMPARE(window->minimumSize(), first);  // the laid-out size is where it starts and the least
            const QSize before = grower->size();
            window->resize(first + QSize(300, 200));
            QTRY_VERIFY2(grower->width() > before.width(), c.name);
            if (QByteArray(c.name) != "version")
                QVERIFY2(grower->height() > before.height(), c.name);
            // Every control stays inside its window.
            for (QWidget* child : window->findChildren<QWidget*>()) {
                if (!child->isVisibleTo(window.get()))
                    continue;
                const QRect inWindow(child->mapTo(window.get(), QPoint(0, 0)), child->size());
                QVERIFY2(window->rect().contains(inWindow),
                         qPrintable(QStringLiteral("%1: %2").arg(c.name, child->objectName())));
            }
        }
    }

    void TheSummaryGridShowsMoreRowsAsItGrows()
    {
        F_AnalysisResult2 summary(ProgramSettings, "sample.c");
        env.ShowPlainly(&summary);
        auto* grid = summary.findChild<QTableWidget*>("MSHFlexGrid1");
        const int rows = VisibleRows(grid);
        QVERIFY(rows < kItemCount);
        const int names = grid->columnWidth(2);
        summary.resize(summary.width() + 200, summary.height() + 20 * grid->rowHeight(0));
        QTRY_VERIFY(VisibleRows(grid) >= rows + 20);
        QCOMPARE(grid->columnWidth(2), names + 200);  // the names take the new width
        summary.resize(summary.width(), summary.height() + kItemCount * grid->rowHeight(0));
        QTRY_COMPARE(VisibleRows(grid), kItemCount);
    }

    void SizesAndPlacesAreRememberedPerWindow()
    {
        QSize grown, list;
        {
            F_AnalysisResult detail(ProgramSettings, DetailItemNo);
            env.ShowPlainly(&detail);
            const QSize first = detail.findChild<QWidget*>("List1")->size();
            grown = detail.size() + QSize(120, 80);
            detail.resize(grown);
            list = detail.findChild<QWidget*>("List1")->size();
            QCOMPARE(list, first + QSize(120, 80));
            detail.close();
        }
        F_AnalysisResult again(ProgramSettings, DetailItemNo);
        env.ShowPlainly(&again);
        QCOMPARE(again.size(), grown);
        QCOMPARE(again.findChild<QWidget*>("List1")->size(), list);          // the contents follow the restored size
        F_Source other(ProgramSettings, SourceFilePath, SourcePathBytes());  // another window keeps its own first size
        env.ShowPlainly(&other);
        QCOMPARE(other.size(), other.minimumSize());
    }

    // The places went to the user's config folder even from a ready-to-run folder, so two
    // copies of the program moved each other's windows; they are kept beside the settings.
    void PlacesAreKeptWhereTheSettingsAre()
    {
        SetWindowStateFile(QString());  // the program's own choice
        QTemporaryDir other, config;
        QVERIFY(other.isValid() && config.isValid());
        const auto grow = [this] {
            F_AnalysisResult detail(ProgramSettings, DetailItemNo);
            env.ShowPlainly(&detail);
            detail.resize(detail.size() + QSize(120, 80));
            detail.close();
            return detail.size();
        };
        const auto reopened = [this] {
            F_AnalysisResult detail(ProgramSettings, DetailItemNo);
            env.ShowPlainly(&detail);
            return detail.size() == detail.minimumSize() ? QSize() : detail.size();
        };

        const QString first = ProgramFolder;
        const QSize grown = grow();
        QVERIFY(QFile::exists(first + "/inifile/windows.ini"));
        // A second copy in another folder starts from its own first sizes and leaves the first's alone.
        QDir(other.path()).mkdir("inifile");
        ProgramFolder = other.path();
        QCOMPARE(reopened(), QSize());
        grow();
        QVERIFY(QFile::exists(other.path() + "/inifile/windows.ini"));
        ProgramFolder = first;
        QCOMPARE(reopened(), grown);

        // Installed: the user's config folder, beside the user's settings (made when missing).
        Layout installed;
        installed.perUser = true;
        installed.settingsFile = config.path() + "/veltro/Veltro.ini";
        UseLayout(installed);
        grow();
        UseLayout(Layout());
        QVERIFY(QFile::exists(config.path() + "/veltro/windows.ini"));
    }

    // Boxes were parented on the active window only, and a desktop that activates nothing
    // (no window manager) left them mid-screen, far from the window that asked.
    void MessageBoxesOpenCentredOnTheirWindow()
    {
        // The main window, and a modal one above it.
        F_AnalysisMenu main(ProgramSettings);
        F_AnalysisResult2 summary(ProgramSettings, "sample.c");
        for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&summary)}) {
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            env.ShowPlainly(window);
            window->move(window == &main ? 40 : 480, window == &main ? 30 : 220);  // on screen at scale 2 too
            QApplication::setActiveWindow(nullptr);
            QVERIFY(!QApplication::activeWindow());

            QWidget* parent = nullptr;
            QRect box;
            qApp->removeEventFilter(&env.guard);  // this box is real, and answered below
            QTimer::singleShot(0, [&] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(shown);
                parent = shown->parentWidget();
                box = shown->frameGeometry();
                shown->button(QMessageBox::Ok)->click();
            });
            QCOMPARE(ShowMessageBox("解析結果ファイルの読み込みに失敗しました。", "Veltro", MessageIcon::Critical,
                                    MessageButtons::Ok),
                     MessageAnswer::Ok);
            qApp->installEventFilter(&env.guard);
            QCOMPARE(parent, window);
            // Centred when it was placed (the box settles its size a little after): over the
            // window's middle, not the screen's.
            const QPoint middle = window->frameGeometry().center();
            QVERIFY2(box.contains(middle), qPrintable(QStringLiteral("%1,%2 %3,%4 %5x%6")
                                                          .arg(middle.x())
                                                          .arg(middle.y())
                                                          .arg(box.x())
                                                          .arg(box.y())
                                                          .arg(box.width())
                                                          .arg(box.height())));
        }
    }

    // Fonts and scaling may differ; a caption must never be cut.
    void NoCaptionIsCut()
    {
        for (const WindowCase& c : Windows()) {
            std::unique_ptr<QWidget> window(c.make());
            env.ShowPlainly(window.get());
            for (QWidget* control : window->findChildren<QWidget*>()) {
                auto* label = qobject_cast<QLabel*>(control);
                auto* button = qobject_cast<QAbstractButton*>(control);
                const QString text = label ? label->text() : button ? button->text() : QString();
                if (text.isEmpty() || !control->isVisibleTo(window.get()) || (label && label->wordWrap()))
                    continue;
                const QSize need = control->sizeHint();
                QVERIFY2(need.width() <= control->width() + 1 && need.height() <= control->height() + 1,
                         qPrintable(QStringLiteral("%1: %2 \"%3\" needs %4x%5, has %6x%7")
                                        .arg(c.name, control->objectName(), text)
                                        .arg(need.width())
                                        .arg(need.height())
                                        .arg(control->width())
                                        .arg(control->height())));
            }
        }
    }

    void QtsOwnTextsComeInJapanese()
    {
        QVERIFY(UseJapaneseLook());
        QMessageBox box(QMessageBox::Question, "Veltro", "?",
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        const auto caption = [&box](QMessageBox::StandardButton button) {
            return box.button(button)->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
        };
        QCOMPARE(caption(QMessageBox::Cancel), QStringLiteral("キャンセル"));
        QCOMPARE(caption(QMessageBox::Yes), QStringLiteral("はい"));
        QCOMPARE(caption(QMessageBox::No), QStringLiteral("いいえ"));
        QLineEdit field;
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << action->text();
        QVERIFY2(entries.join(' ').contains(QStringLiteral("元に戻す")), qPrintable(entries.join(' ')));
    }
};

QTEST_MAIN(WindowSpaceTest)
#include "test_window_space.moc"
