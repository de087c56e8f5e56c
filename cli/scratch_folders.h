// The workers' temporary folders: where they go, their names, which carry the pid of the
// process that owns them so that a later run can sweep what a killed run left, and the
// cleaner process that removes them.
#ifndef VELTRO_CLI_SCRATCH_FOLDERS_H
#define VELTRO_CLI_SCRATCH_FOLDERS_H

#include <QByteArray>
#include <initializer_list>

// TMPDIR when the user sets it; otherwise a memory file system with room; otherwise the
// system's temporary folder. Chosen at the first call, the same for the rest of the process
// and for processes forked after it.
QByteArray FolderRoot();

// "<root>/veltro-check-<pid>-<what>XXXXXX" for mkdtemp, owned by this process.
QByteArray FolderTemplate(const QByteArray& root, const char* what = "");

// Removes the folders of ours under `root` whose owner process is gone (killed outright, it
// could not clean up), through the cleaner when it runs.
void SweepLeftFolders(const QByteArray& root);

// The cleaner: a process that removes the folders handed to it, so that the scheduler never
// waits on a slow removal. The child closes the descriptors given.
void StartCleaner(std::initializer_list<int> closeInChild);
// Waits until it has removed everything it was given.
void StopCleaner();
// In a forked worker: the cleaner's pipe is the scheduler's alone.
void CloseCleanerPipe();
void RemoveFolder(const QByteArray& folder);

#endif
