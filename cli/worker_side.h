// The worker's side of the runner and the frames on its pipes: a worker analyses the files
// whose indexes arrive on one pipe and answers each with a frame on another; the scheduler
// passes the frames on to the runner the same way.
#ifndef VELTRO_CLI_WORKER_SIDE_H
#define VELTRO_CLI_WORKER_SIDE_H

#include "workers.h"

#include <QByteArray>
#include <QList>
#include <cstddef>

extern const char kCopyFolder[];  // in a worker's folder, for the copy
extern const char kResultName[];  // the library's result file, in a worker's folder

// Whole transfers on a descriptor, going on after EINTR; false on an error or the end.
bool WriteAll(int fd, const void* data, size_t size);
bool ReadAll(int fd, void* data, size_t size);
void CloseFd(int* fd);

// One outcome as a frame on a pipe, and back.
bool SendOutcome(int fd, int index, const WorkerOutcome& outcome);
bool ReceiveOutcome(int fd, int* index, WorkerOutcome* outcome);

// The whole file, or nothing when it cannot be read.
QByteArray ReadWhole(const char* path);
// The result file as the reports read it: UTF-8, every line ending in LF.
QByteArray ResultText(const QByteArray& cp932);

// A worker's life in its folder (the current folder): analyses each file whose index arrives
// on `tasks` with the request template in Request and answers on `outcomes`.
[[noreturn]] void WorkerMain(const QList<InputFile>& files, const WorkerSettings& settings, int tasks, int outcomes);

#endif
