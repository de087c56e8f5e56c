// Start-up of the program, callable from tests with their own program folder.
#ifndef VELTRO_WINDOW_MAIN_H
#define VELTRO_WINDOW_MAIN_H

#include <QByteArray>
#include <QString>

class F_AnalysisMenu;

// Refuses a second instance (its message, then nullptr); otherwise makes ProgramFolder the
// current folder, prepares the working folder, loads the settings and the advice texts and
// returns the main window, shown and not modal. The application object must exist and
// ProgramFolder be set.
// `file` (from the command line): analysed at once in the new window; when another instance
// runs, handed to it instead (without a file, that one comes forward), and nullptr comes back
// without a message once it took it.
F_AnalysisMenu* Main(const QString& file = QString());
// The same with the file named by its bytes, as the command line gives them.
F_AnalysisMenu* Main(const QByteArray& file);
inline F_AnalysisMenu* Main(const char* file)
{
    return Main(QByteArray(file));
}

// Qt's own texts (standard buttons, file dialogs, the text boxes' menus) in Japanese,
// whatever the system's language, and the windows' font with Japanese fallbacks. True when
// Qt's Japanese translations were found. Call once the application object exists.
bool UseJapaneseLook();

#endif
