// Parallel analysis: the library writes its result file into the current folder, which a process
// has one of, and a crash or a hang in it must cost one file, not the run; so files are analysed
// by long-lived forked worker processes, each inside a temporary folder of its own, one file at
// a time. The scheduler process that forks the workers creates and removes those folders, so a
// worker that crashes or is killed leaves nothing behind; a fresh worker in a fresh folder takes
// its place.
#ifndef VELTRO_CLI_WORKERS_H
#define VELTRO_CLI_WORKERS_H

#include "inputs.h"
#include "worker_outcome.h"

#include <QList>
#include <QString>
#include <functional>

const double kDefaultTimeoutSeconds = 60;  // for one file

// A --timeout value: seconds from 0 (no limit) to a day; veltro-check and the language server
// take it alike.
bool ParseTimeoutSeconds(const QString& value, double* seconds);

struct WorkerCallbacks {
    std::function<void(int index, WorkerOutcome& outcome)> done;  // in completion order
    std::function<void()> tick;                                   // now and then while waiting
    int tickMs = -1;                                              // -1: no ticks
};

// Analyses every file, each from settings.request; `done` runs in this process, once per file,
// in completion order. Returns false when SIGINT, SIGTERM or SIGHUP arrived: the workers are
// killed, their folders removed, and *interruptSignal holds the signal.
bool RunWorkers(const QList<InputFile>& files, const WorkerSettings& settings, const WorkerCallbacks& callbacks,
                int* interruptSignal);

#endif
