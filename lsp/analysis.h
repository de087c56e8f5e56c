// The documents' analyses, each in a worker process of its own, as the runner isolates them:
// a crash or a hang costs that process only, and the server stays free to read the editor's
// messages. Workers are forked ahead of need, each in its own temporary folder with the
// library loaded, so an analysis starts by handing one the text; a worker comes back for the
// next one when it answers, and one that is killed (a stale analysis, the time limit) or dies
// is replaced by a fresh one.
#ifndef VELTRO_LSP_ANALYSIS_H
#define VELTRO_LSP_ANALYSIS_H

#include "worker_outcome.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <sys/types.h>
#include <vector>

class WorkerPool;

// NOLINTNEXTLINE(bugprone-exception-escape): json frees its nested values with a work list that may allocate
struct AnalysisJob {
    pid_t pid = -1;
    int fd = -1;  // the worker's answer arrives here; its end when the worker is gone
    int tasks = -1;
    QByteArray folder;
    double started = 0;
    double seconds = 0;  // how long the analysis took, once done
    bool cancelled = false;
    bool timedOut = false;
    std::function<nlohmann::json(const WorkerOutcome&)> describe;
    nlohmann::json answer;  // what describe made of the outcome
    WorkerPool* pool = nullptr;
    int error = 0;  // why it could not start: the system's errno
};

class WorkerPool {
public:
    explicit WorkerPool(const WorkerSettings& settings) : settings_(settings) {}
    // Ends the idle workers and removes their folders; the jobs must have ended before.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Keeps workers ready until `count` are ready or analysing.
    void Warm(int count);
    // Kills the analyses that ran past the time limit; the milliseconds until the next one
    // would (-1: none).
    int EnforceTimeLimit(double now);

private:
    friend FileState StartAnalysis(WorkerPool*, const QString&, const AnalysisRequest&, const QByteArray&,
                                   std::function<nlohmann::json(const WorkerOutcome&)>, AnalysisJob*);
    friend bool ReadAnalysis(AnalysisJob*, bool*);
    struct Worker {
        pid_t pid = -1;
        int tasks = -1;
        int outcomes = -1;
        QByteArray folder;
    };
    bool Start(Worker* worker);
    bool Take(Worker* worker);  // a ready worker, started now when none is
    void Bury(const Worker& worker);

    WorkerSettings settings_;
    std::vector<Worker> ready_;
    std::vector<AnalysisJob*> busy_;
    int wanted_ = 0;
    bool swept_ = false;
    FileState failure_ = FileState::WorkerFailed;  // why the last worker could not start
    int error_ = 0;                                // and the system's errno
};

// Hands `bytes` (CP932) to a worker, which analyses them as `fileName` with `request` (the
// items and limits; its path is the worker's to set); `describe` turns the outcome into the
// answer, in this process. Analysed when it runs; WorkerFailed or TempFolderFailed, with
// job->error, when no worker could be started or take the text.
FileState StartAnalysis(WorkerPool* pool, const QString& fileName, const AnalysisRequest& request,
                        const QByteArray& bytes, std::function<nlohmann::json(const WorkerOutcome&)> describe,
                        AnalysisJob* job);

// Reads what the worker has answered; true once the job is done: the answer made, the worker
// back with the pool or, when it was killed or died, reaped and its folder removed. exited:
// there is an answer (a crash or a timeout is one; a cancelled job has none).
bool ReadAnalysis(AnalysisJob* job, bool* exited);

// Kills the worker; its end still shows on fd and must be read.
void CancelAnalysis(AnalysisJob* job);

#endif
