// The workers' temporary folders: where they go, and their names, which carry the pid of the
// process that owns them so that a later run can sweep what a killed run left.
#ifndef VELTRO_CLI_SCRATCH_FOLDERS_H
#define VELTRO_CLI_SCRATCH_FOLDERS_H

#include <QByteArray>

// TMPDIR when the user sets it; otherwise a memory file system with room; otherwise the
// system's temporary folder. Chosen at the first call, the same for the rest of the process
// and for processes forked after it.
QByteArray FolderRoot();

// "<root>/veltro-check-<pid>-<what>XXXXXX" for mkdtemp, owned by this process.
QByteArray FolderTemplate(const QByteArray& root, const char* what = "");

// Removes the folders of ours under `root` whose owner process is gone (killed outright, it
// could not clean up), through the cleaner when it runs.
void SweepLeftFolders(const QByteArray& root);

#endif
