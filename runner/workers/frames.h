// The frames on the runner's pipes: a worker answers each file with one frame, and the
// scheduler passes the frames on to the runner the same way.
#ifndef VELTRO_CLI_FRAMES_H
#define VELTRO_CLI_FRAMES_H

#include "worker_outcome.h"

#include <cstddef>
#include <cstdint>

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
    int32_t encoding;
    int32_t replaced;
    int32_t replacedLine;
    uint32_t replacedCode;
    int32_t nulLine;
    int32_t refusal;
    int32_t assumed;
    int64_t peakKb;
    AnalysisRequest request;
};
OutcomeFields FieldsOf(const WorkerOutcome& outcome);
// False when the fields name a state or an encoding this runner does not know.
bool TakeFields(const OutcomeFields& fields, WorkerOutcome* outcome);

// One outcome as a frame on a pipe, and back.
bool SendOutcome(int fd, int index, const WorkerOutcome& outcome);
bool ReceiveOutcome(int fd, int* index, WorkerOutcome* outcome);

#endif
