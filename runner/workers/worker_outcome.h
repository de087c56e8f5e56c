// What a worker is told and what it answers for each file: the workers' loop, the scheduler,
// the frames on their pipes, the cache and the reports all speak these.
#ifndef VELTRO_CLI_WORKER_OUTCOME_H
#define VELTRO_CLI_WORKER_OUTCOME_H

#include "source_encoding.h"
#include "veltro.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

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

// What every worker of a run is told. The forked workers inherit it, so nothing here travels.
struct WorkerSettings {
    AnalysisRequest request{};  // what each analysis starts from: the items and limits, no path
    int jobs = 1;
    double timeoutSeconds = 0;  // 0: none
    InputEncoding encoding = InputEncoding::Auto;
    bool strictUnmappable = false;
    bool keepSource = false;  // for reports that quote the analysed lines
    QString libraryPath;      // the analysis library every worker calls
};

#endif
