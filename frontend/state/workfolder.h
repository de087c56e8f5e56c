// The working folder's lifecycle and the single-instance lock. Deletions never reach outside
// the working folder and the program folder's result file.
#ifndef VELTRO_WORKFOLDER_H
#define VELTRO_WORKFOLDER_H

#include <QString>

// True when a file name matches "*.<extension>" as the cleanup does: the text after the
// last dot equals `extension` without regard to case ("a.C" matches "c", "a.cc" does not).
bool MatchesCleanupPattern(const QString& fileName, const QString& extension);

// Deletes the files of `folder` matching "*.<extension>". False when one could not be
// deleted or when nothing matched; *deleted counts the removed files when given.
bool DeletePattern(const QString& folder, const QString& extension, int* deleted = nullptr);

// "*.c", "*.c_tmp", "*.c_token" in that order in `folder`; stops at the first failing pattern
// (one that matches nothing included) and returns false. Used after a successful run.
bool DeleteAnalysisCopies(const QString& folder);

// Start-up: create WorkFolder() and empty it of the three patterns; failures skipped silently.
// Installed, with the user's lock held, the run folders of this user's programs that died are
// cleaned up as their exit would have done.
void PrepareWorkFolder();

// Exit: delete ResultFilePath(), the three patterns in WorkFolder(), then the folder itself
// (and, installed, the run folder that held it); every failure is ignored.
void ExitCleanup();

// Takes the program's single-instance lock: an advisory lock on a file in `folder` (default
// ProgramFolder, or the user's lock folder when installed), held until the process ends; the
// kernel drops it when the process dies, so a crash never leaves it stuck. False when another process holds it.
bool AcquireSingleInstanceLock(const QString& folder = QString());
// Gives the lock up (for tests).
void ReleaseSingleInstanceLock();

#endif
