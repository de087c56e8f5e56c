// One document's analysis in a process of its own that runs the runner's workers, so the
// server stays free to read the editor's messages and can drop an analysis that an edit has
// made stale by ending that process.
#ifndef VELTRO_LSP_ANALYSIS_H
#define VELTRO_LSP_ANALYSIS_H

#include "worker_outcome.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

struct AnalysisJob {
    pid_t pid = -1;
    int fd = -1;                            // the job's answer arrives here; EOF when it is done
    std::unique_ptr<QTemporaryDir> folder;  // the copy of the editor's text
    std::string answer;
    bool cancelled = false;
    int error = 0;  // why it could not start: the system's errno
};

// Writes `bytes` (CP932) as `fileName` into a folder of its own and starts the job, which hands
// the worker's outcome to `describe` and sends back what that returns. Analysed when it runs;
// ReadFailed when the copy could not be written, WorkerFailed when the job could not start.
FileState StartAnalysis(const QString& fileName, const QByteArray& bytes, const WorkerSettings& settings,
                        const std::function<std::string(const WorkerOutcome&)>& describe, AnalysisJob* job);

// Reads what the job has sent; true once it is done (its answer complete, the process reaped
// and the folder removed). exited: the job ended normally.
bool ReadAnalysis(AnalysisJob* job, bool* exited);

// Stops the job; the workers it runs are stopped and their folders removed before it ends.
// Its end still shows on fd and must be read.
void CancelAnalysis(AnalysisJob* job);

#endif
