// Parallel analysis: the library keeps static buffers and writes into the current folder, so
// files are analysed by long-lived forked worker processes, each inside a temporary folder of
// its own, one file at a time. The scheduler process that forks the workers creates and
// removes those folders, so a worker that crashes or is killed leaves nothing behind; a fresh
// worker in a fresh folder takes its place.
#ifndef VELTRO_CLI_WORKERS_H
#define VELTRO_CLI_WORKERS_H

#include "inputs.h"
#include "options.h"
#include "veltro.h"

#include <QByteArray>
#include <QList>
#include <functional>

enum class FileState {
    Analysed,          // the library ran; request.Status tells how it went
    ReadFailed,        // the file could not be read or copied
    NotUtf8,           // --input-encoding utf-8 on bytes that are not UTF-8
    Unconvertible,     // --unmappable error: a character without a Shift_JIS (CP932) form
    Undecodable,       // a UTF-16 or UTF-32 file that does not decode
    LibraryFailed,     // the library or its entry could not be loaded
    Crashed,           // the worker died on a signal
    TimedOut,          // the worker ran past --timeout and was killed
    TempFolderFailed,  // the temporary folder could not be made or written (error)
    WorkerFailed       // the worker could not be started (error) or said nothing
};

struct WorkerOutcome {
    FileState state = FileState::WorkerFailed;
    int line = 0;            // NotUtf8, Unconvertible, Undecodable
    uint32_t codePoint = 0;  // Unconvertible
    int readError = 0;       // ReadFailed: errno of the read, or kNotRegularFile
    SourceEncoding encoding = SourceEncoding::Ascii;
    int replaced = 0;  // characters that became 〓, and where the first was
    int replacedLine = 0;
    uint32_t replacedCode = 0;
    int nulLine = 0;            // the first line of code holding a NUL
    int refusal = 0;            // Analysed, status 1: why the library refused the source (Refusal), on line
    bool assumed = false;       // the encoding is a guess: no reading held together
    QByteArray source;          // with WorkerSettings::keepSource: the bytes analysed (CP932)
    int signal = 0;             // Crashed
    int error = 0;              // TempFolderFailed, WorkerFailed: the system's errno, 0 when unknown
    AnalysisRequest request{};  // Analysed: as the library left it
    QByteArray resultText;      // the result file, when one was written, in UTF-8; every line ends in LF
    long peakKb = 0;            // the worker's peak resident memory so far
};

struct WorkerSettings {
    int jobs = 1;
    double timeoutSeconds = 0;  // 0: none
    InputEncoding encoding = InputEncoding::Auto;
    bool strictUnmappable = false;
    bool keepSource = false;  // for reports that quote the analysed lines
};

struct WorkerCallbacks {
    std::function<void(int index, WorkerOutcome& outcome)> done;  // in completion order
    std::function<void()> tick;                                   // now and then while waiting
    int tickMs = -1;                                              // -1: no ticks
};

// Analyses every file with the request template in `Request` (tables.h); `done` runs in this
// process, once per file, in completion order. Returns false when SIGINT, SIGTERM or SIGHUP
// arrived: the workers are killed, their folders removed, and *interruptSignal holds the signal.
bool RunWorkers(const QList<InputFile>& files, const WorkerSettings& settings, const WorkerCallbacks& callbacks,
                int* interruptSignal);

#endif
