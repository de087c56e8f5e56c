// The worker's side of the runner: a worker analyses the files whose indexes arrive on one
// pipe and answers each with a frame (frames.h) on another.
#ifndef VELTRO_CLI_WORKER_SIDE_H
#define VELTRO_CLI_WORKER_SIDE_H

#include "frames.h"
#include "inputs.h"
#include "worker_outcome.h"

#include <QByteArray>
#include <QList>

extern const char kCopyFolder[];  // in a worker's folder, for the copy
extern const char kResultName[];  // the library's result file, in a worker's folder
// A worker that cannot go on (a broken pipe, nonsense on it, no folder) ends with this.
const int kWorkerBrokenExit = 3;

// The whole file, or nothing when it cannot be read.
QByteArray ReadWhole(const char* path);
// The result file as the reports read it: UTF-8, every line ending in LF.
QByteArray ResultText(const QByteArray& cp932);

class AnalysisLibrary;

// One file analysed in the current folder (a worker's): `bytes` when given, else what the file
// holds, copied there under the file's name.
WorkerOutcome AnalyseInFolder(const InputFile& file, const QByteArray* bytes, const WorkerSettings& settings,
                              AnalysisLibrary* library);
// Whatever that analysis left in the folder, so that the next one starts clean: the copy, the
// library's files beside it, and its result and log files.
void ClearFolder(const InputFile& file);

// A worker's life in its folder (the current folder): analyses each file whose index arrives
// on `tasks`, each from settings.request, and answers on `outcomes`.
[[noreturn]] void WorkerMain(const QList<InputFile>& files, const WorkerSettings& settings, int tasks, int outcomes);

#endif
