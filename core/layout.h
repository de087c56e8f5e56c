// Where the program finds its parts and keeps what it writes. A ready-to-run folder the user
// can write to keeps everything beside the program. Installed (bin/ beside share/veltro/, or
// a program folder the user cannot write to), read-only parts stay where they were installed
// and everything written goes to the user's own folders.
#ifndef VELTRO_LAYOUT_H
#define VELTRO_LAYOUT_H

#include <QString>

struct Layout {
    bool perUser = false;
    QString dataFolder;     // inifile/Veltro.ini (the defaults) and help/
    QString libraryFolder;  // libveltro.so
    QString settingsFile;   // the settings file every read and write goes to
    QString defaultsFile;   // read for keys settingsFile lacks; empty when there is none
    QString runFolder;      // the current folder: AnalysisResult.txt and work/
    QString lockFolder;     // the single-instance lock
};

// The user's base folders, as the session names them (XDG); tests pass their own.
struct UserFolders {
    QString config;   // $XDG_CONFIG_HOME or ~/.config
    QString runtime;  // $XDG_RUNTIME_DIR; empty when the session has none
    QString cache;    // $XDG_CACHE_HOME or ~/.cache
};
UserFolders SessionUserFolders();

// The layout for a program in `programFolder`; `processId` names this process's run folder.
Layout ResolveLayout(const QString& programFolder, const UserFolders& user, qint64 processId);

// The layout with what its empty fields mean spelled out for a program in `programFolder`: its
// folders beside the program and <programFolder>/inifile/Veltro.ini (defaultsFile stays empty
// when there are none). The runner and the language server keep theirs so, and read no other.
Layout PlacedLayout(const Layout& layout, const QString& programFolder);
// libveltro.so in the library folder of a placed layout.
QString LibraryFile(const Layout& placed);
// The help folder of a placed layout (start page index.html).
QString HelpFolder(const Layout& placed);

// The layout the path functions of tables.h follow. An empty field falls back to the folder
// beside ProgramFolder, so nothing set means everything beside the program.
const Layout& ActiveLayout();
void UseLayout(const Layout& layout);

// Per user: creates the run folder and, when the user has no settings file yet, copies the
// defaults there (never over an existing file). False when either failed; nothing to do
// beside the program.
bool PrepareUserFolders();

#endif
