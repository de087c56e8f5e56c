// The cleaner: a process that removes the folders handed to it, so that the scheduler never
// waits on a slow removal.
#ifndef VELTRO_CLI_CLEANER_H
#define VELTRO_CLI_CLEANER_H

#include <QByteArray>
#include <initializer_list>

// The child closes the descriptors given.
void StartCleaner(std::initializer_list<int> closeInChild);
// Waits until it has removed everything it was given.
void StopCleaner();
// In a forked worker: the cleaner's pipe is the scheduler's alone.
void CloseCleanerPipe();
void RemoveFolder(const QByteArray& folder);

#endif
