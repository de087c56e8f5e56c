// The scheduler: a process of its own that forks the workers, hands each its files, enforces
// the time limit, replaces a worker that dies, and sends every outcome on to the runner.
#ifndef VELTRO_CLI_SCHEDULER_H
#define VELTRO_CLI_SCHEDULER_H

#include "inputs.h"
#include "worker_outcome.h"

#include <QList>

#include <csignal>

// SIGCHLD and the signals that stop a run: blocked while the workers run, read from a signalfd.
sigset_t WaitedSignals();

// Runs with the waited signals blocked; `originalMask` is the workers' mask. Each outcome goes
// as a frame on `runnerPipe`. Returns false when interrupted; *interruptSignal then holds the
// signal (SIGPIPE: the runner stopped listening).
bool RunScheduler(const QList<InputFile>& files, const WorkerSettings& settings, const sigset_t& originalMask,
                  int runnerPipe, int* interruptSignal);

#endif
