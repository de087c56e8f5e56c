// Each window is made afresh for every opening and released when it closes.
#include "window_hooks.h"

#include "F_AnalysisConfig.h"
#include "F_AnalysisResult.h"
#include "F_Version.h"
#include "window_modal.h"

void OpenDetailWindow(QWidget* parent)
{
    F_AnalysisResult window(parent);
    RunModal(&window);
}

void OpenConfigDialog(QWidget* parent)
{
    F_AnalysisConfig dialog(parent);
    RunModal(&dialog);
}

void OpenVersionBox(QWidget* parent)
{
    F_Version box(parent);
    RunModal(&box);
}
