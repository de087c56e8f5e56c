// `veltro FILE.c` while the program runs: the new process hands the file to the running one
// over a local socket in the user's private runtime folder, one per program folder, as the
// single-instance lock is. One connection carries one frame (a 4-byte big-endian length, then
// the path's bytes; no bytes: bring the program forward) and is answered with one byte.
#ifndef VELTRO_WINDOW_INSTANCE_H
#define VELTRO_WINDOW_INSTANCE_H

#include <QByteArray>
#include <QString>

class F_AnalysisMenu;

// The socket's path for ProgramFolder and this user, in a folder that is the user's own
// (made 0700 when missing); empty, with the reason in *why, when there is none to be had: a
// link, another user's folder, one others may use, or a path too long for a socket.
QString InstanceServerName(QString* why = nullptr);

enum class HandOffAnswer {
    Taken,     // the running program queued the file (or came forward)
    NotCFile,  // it refused the name: no existing .c file
    NoAnswer   // nobody listens, or nobody of this user answered
};

// Sends `path` (absolute; empty: only bring the program forward) to the running program.
HandOffAnswer HandOffFile(const QString& path);
HandOffAnswer HandOffFile(const QByteArray& path);

// The running program's side: a file handed over brings `window` forward and is analysed
// there (after the usual question) once no other window of the program is open; files wait in
// turn meanwhile. When the socket cannot be had, the window's status line says why.
void ListenForFiles(F_AnalysisMenu* window);

#endif
