// Stand-ins until the detail window, the settings dialog and the version box exist.
#include "window_hooks.h"

void OpenDetailWindow(QWidget*) {}
void OpenConfigDialog(QWidget*) {}
void OpenVersionBox(QWidget*) {}
