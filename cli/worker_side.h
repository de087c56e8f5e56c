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

// An outcome's fixed fields as they travel as bytes: in the pipes' frames and the cache's
// entries alike, so that neither forgets one.
struct OutcomeFields {
    int32_t state;
    int32_t line;
    uint32_t codePoint;
    int32_t signal;
    int32_t error;
    int32_t readError;
    int32_t copyError;
    int32_t encoding;
    int32_t replaced;
    int32_t replacedLine;
    uint32_t replacedCode;
    int32_t nulLine;
    int64_t peakKb;
    AnalysisRequest request;
};
OutcomeFields FieldsOf(const WorkerOutcome& outcome);
// False when the fields name a state or an encoding this runner does not know.
bool TakeFields(const OutcomeFields& fields, WorkerOutcome* outcome);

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
