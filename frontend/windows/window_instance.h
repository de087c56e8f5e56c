// `veltro FILE.c` while the program runs: the new process hands the file to the running one
// over a local socket named per user and program folder, as the single-instance lock is.
#ifndef VELTRO_WINDOW_INSTANCE_H
#define VELTRO_WINDOW_INSTANCE_H

#include <QString>

class F_AnalysisMenu;

// The socket's name for ProgramFolder and this user.
QString InstanceServerName();

// Sends `path` (absolute) to the running program; false when none listens.
bool HandOffFile(const QString& path);
bool HandOffFile(const QByteArray& path);

// The running program's side: files handed over bring `window` to the front and are analysed
// there (after the usual question) once no other window of the program is open.
void ListenForFiles(F_AnalysisMenu* window);

#endif
