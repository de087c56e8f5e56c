// The windows of one screen open the windows of another through these calls, so each screen
// can be built and tested alone. window_hooks_default.cpp holds do-nothing stand-ins; the
// file that defines the real windows replaces it.
#ifndef VELTRO_WINDOW_HOOKS_H
#define VELTRO_WINDOW_HOOKS_H

class QWidget;

// F_AnalysisResult, modal, showing DetailItemNo's block (0: the whole result file).
void OpenDetailWindow(QWidget* parent);
// F_AnalysisConfig, modal.
void OpenConfigDialog(QWidget* parent);
// F_Version, modal.
void OpenVersionBox(QWidget* parent);

#endif
