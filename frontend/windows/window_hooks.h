// Every window but the main one opens through its hook here, and only so. The program's hooks
// make the window afresh for each opening and run it modally (RunModal, window_modal.h), so it
// is released when it closes. A test replaces a hook to see an opening without the window, or
// keeps it and takes the window at RunModal.
#ifndef VELTRO_WINDOW_HOOKS_H
#define VELTRO_WINDOW_HOOKS_H

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class Settings;

struct WindowHooks {
    // F_AnalysisResult2 after a successful run of `fileName`; `notice` goes to its status bar.
    std::function<void(QWidget* parent, Settings& settings, const QString& fileName, const QString& notice)> summary;
    // F_Chart showing the six axis values of `axisScore` (AxisScore).
    std::function<void(QWidget* parent, Settings& settings, const int16_t* axisScore)> chart;
    // F_AnalysisResult showing the block of `itemNo` (DetailItemNo; 0: the whole result file).
    std::function<void(QWidget* parent, Settings& settings, int16_t itemNo)> detail;
    // F_Source on the user's file (SourceFilePath) with line `line` picked out.
    std::function<void(QWidget* parent, Settings& settings, int32_t line)> source;
    // F_AnalysisConfig.
    std::function<void(QWidget* parent, Settings& settings)> config;
    // F_Version.
    std::function<void(QWidget* parent)> version;
    // The help page in the program's own window, when the desktop cannot take it.
    std::function<void(const QString& page)> help;
    // F_FolderAnalysis on `folder`.
    std::function<void(QWidget* parent, Settings& settings, const QString& folder)> folder;
};

// The hooks the windows open each other through.
WindowHooks& Hooks();
// Back to the program's own openings below.
void ResetWindowHooks();

// The program's openings, which the hooks hold until a test replaces one.
void OpenSummaryWindow(QWidget* parent, Settings& settings, const QString& fileName, const QString& notice);
void OpenChartWindow(QWidget* parent, Settings& settings, const int16_t* axisScore);
void OpenDetailWindow(QWidget* parent, Settings& settings, int16_t itemNo);
// Says so, rather than opening, when the file cannot be read (moved or deleted since the run).
void OpenSourceViewer(QWidget* parent, Settings& settings, int32_t line);
void OpenConfigDialog(QWidget* parent, Settings& settings);
void OpenVersionBox(QWidget* parent);
// A text browser renders the page and its links to the other pages of the help folder. A page
// that shows nothing (unreadable, empty) is named in a message instead, so that the user can
// open it some other way.
void OpenHelpWindow(const QString& page);
void OpenFolderWindow(QWidget* parent, Settings& settings, const QString& folder);

#endif
