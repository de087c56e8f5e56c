#include "window_hooks.h"

#include "F_AnalysisConfig.h"
#include "F_AnalysisResult.h"
#include "F_AnalysisResult2.h"
#include "F_Chart.h"
#include "F_FolderAnalysis.h"
#include "F_Source.h"
#include "F_Version.h"
#include "message.h"
#include "program_run.h"
#include "tables.h"
#include "window_layout.h"
#include "window_modal.h"
#include "window_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

WindowHooks ProgramHooks()
{
    return WindowHooks{OpenSummaryWindow, OpenChartWindow, OpenDetailWindow, OpenSourceViewer,
                       OpenConfigDialog,  OpenVersionBox,  OpenHelpWindow,   OpenFolderWindow};
}

}  // namespace

WindowHooks& Hooks()
{
    static WindowHooks hooks = ProgramHooks();
    return hooks;
}

void ResetWindowHooks()
{
    Hooks() = ProgramHooks();
    F_FolderAnalysis::ForgetKeptRun();
}

void OpenSummaryWindow(QWidget* parent, Settings& settings, const QString& fileName, const QString& notice)
{
    F_AnalysisResult2 summary(settings, fileName, parent);
    // What the copy had to change or could not show the items is said, not failed.
    if (auto* line = summary.findChild<QStatusBar*>(QStringLiteral("StatusBar1")))
        line->showMessage(notice);
    RunModal(&summary);
}

void OpenChartWindow(QWidget* parent, Settings& settings, const int16_t* axisScore)
{
    F_Chart chart(settings, axisScore, parent);
    RunModal(&chart);
}

void OpenDetailWindow(QWidget* parent, Settings& settings, int16_t itemNo)
{
    F_AnalysisResult window(settings, itemNo, parent);
    RunModal(&window);
}

void OpenSourceViewer(QWidget* parent, Settings& settings, int32_t line)
{
    BusyPointer busy;
    F_Source viewer(settings, SourceFilePath, SourcePathBytes(), parent);
    if (!viewer.LoadSourceFile(SourcePathBytes())) {
        busy.Restore();
        ShowMessage(QStringLiteral("ソースファイルを開けませんでした。\n%1").arg(SourceFilePath),
                    QStringLiteral("Veltro"), MessageIcon::Critical);
        return;
    }
    viewer.ShowFindings();
    viewer.HighlightLine(line);
    busy.Restore();
    RunModal(&viewer);
}

void OpenConfigDialog(QWidget* parent, Settings& settings)
{
    F_AnalysisConfig dialog(settings, parent);
    RunModal(&dialog);
}

void OpenVersionBox(QWidget* parent)
{
    F_Version box(parent);
    RunModal(&box);
}

void OpenHelpWindow(const QString& page)
{
    QDialog window(MessageOwner());
    window.setObjectName(QStringLiteral("HelpWindow"));
    window.setWindowTitle(QStringLiteral("Veltro/ヘルプ"));
    auto* browser = new QTextBrowser(&window);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl::fromLocalFile(page));
    if (browser->toPlainText().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("ヘルプを表示できません。次のファイルをブラウザーで開いてください。\n%1").arg(page),
                    QStringLiteral("Veltro"), MessageIcon::Information);
        return;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    window.resize(800, 640);
    MakeResizable(&window, "HelpWindow");
    RunModal(&window);
}

void OpenFolderWindow(QWidget* parent, Settings& settings, const QString& folder)
{
    // Its table stays while the program runs: the window reopens on the last run's folder and rows.
    F_FolderAnalysis window(settings, folder, parent);
    window.RestoreKeptRun();
    RunModal(&window);
    window.KeepRun();
}
