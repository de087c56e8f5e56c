// Start-up of the program, callable from tests with their own program folder.
#ifndef VELTRO_WINDOW_MAIN_H
#define VELTRO_WINDOW_MAIN_H

class F_AnalysisMenu;

// Refuses a second instance (its message, then nullptr); otherwise makes ProgramFolder the
// current folder, prepares the working folder, loads the settings and the advice texts and
// returns the main window, shown and not modal. The application object must exist and
// ProgramFolder be set.
F_AnalysisMenu* Main();

#endif
