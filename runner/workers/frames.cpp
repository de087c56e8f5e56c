/*
 * Frames one outcome as a fixed header (file index, outcome fields, two part sizes) followed by
 * the result text and the source bytes. SendOutcome hands all three parts to writev and then
 * writes whatever the pipe did not take. ReceiveOutcome reads the header, checks sizes and fields,
 * and reads the parts in the same order. FieldsOf and TakeFields convert between an outcome and
 * its fixed fields; TakeFields refuses enum values outside the known ranges.
 */
#include "frames.h"

#include "resultfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A result file or a source larger than this is no frame of ours.
const int64_t kMaxPartBytes = int64_t{1} << 31;

// One outcome on a pipe (worker to scheduler, scheduler to runner); the result file follows.
struct FrameHeader {
    // The file's index, handed back to the receiver as it was sent.
    int32_t index;
    OutcomeFields fields;
    // Byte counts of the two parts that follow the header, result text first.
    int64_t resultSize;
    int64_t sourceSize;
};

// Loops until size bytes are moved, retrying on EINTR. A zero return (pipe closed) fails like an
// error, and size 0 succeeds at once.
template <typename Byte, typename Step> bool Whole(int fd, Byte* p, size_t size, Step step)
{
    while (size > 0) {
        const ssize_t n = step(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size)
{
    return Whole(fd, static_cast<const char*>(data), size, write);
}

bool ReadAll(int fd, void* data, size_t size)
{
    return Whole(fd, static_cast<char*>(data), size, read);
}

// Leaves -1 behind, so closing twice is harmless.
void CloseFd(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

OutcomeFields FieldsOf(const WorkerOutcome& outcome)
{
    OutcomeFields fields;
    std::memset(&fields, 0, sizeof fields);  // padding too: the bytes are written as they are
    fields.state = static_cast<int32_t>(outcome.state);
    fields.line = outcome.line;
    fields.codePoint = outcome.codePoint;
    fields.signal = outcome.signal;
    fields.error = outcome.error;
    fields.readError = outcome.readError;
    fields.encoding = static_cast<int32_t>(outcome.encoding);
    fields.replaced = outcome.replaced;
    fields.replacedLine = outcome.replacedLine;
    fields.replacedCode = outcome.replacedCode;
    fields.nulLine = outcome.nulLine;
    fields.refusal = outcome.refusal;
    fields.assumed = outcome.assumed ? 1 : 0;
    fields.peakKb = outcome.peakKb;
    fields.request = outcome.request;
    return fields;
}

bool TakeFields(const OutcomeFields& fields, WorkerOutcome* outcome)
{
    // State, encoding and refusal must each lie from 0 up to the enumerator named. On false,
    // outcome is left untouched.
    if (fields.state < 0 || fields.state > static_cast<int32_t>(FileState::WorkerFailed) || fields.encoding < 0 ||
        fields.encoding > static_cast<int32_t>(SourceEncoding::Iso2022Jp) || fields.refusal < 0 ||
        fields.refusal > static_cast<int32_t>(Refusal::BadDoubleByte))
        return false;
    outcome->state = static_cast<FileState>(fields.state);
    outcome->line = fields.line;
    outcome->codePoint = fields.codePoint;
    outcome->signal = fields.signal;
    outcome->error = fields.error;
    outcome->readError = fields.readError;
    outcome->encoding = static_cast<SourceEncoding>(fields.encoding);
    outcome->replaced = fields.replaced;
    outcome->replacedLine = fields.replacedLine;
    outcome->replacedCode = fields.replacedCode;
    outcome->nulLine = fields.nulLine;
    outcome->refusal = fields.refusal;
    outcome->assumed = fields.assumed != 0;
    outcome->peakKb = static_cast<long>(fields.peakKb);
    outcome->request = fields.request;
    return true;
}

bool SendOutcome(int fd, int index, const WorkerOutcome& outcome)
{
    static FrameHeader header;
    // Zeroed before filling so that padding in the header's bytes is defined too.
    std::memset(&header, 0, sizeof header);
    header.index = index;
    header.fields = FieldsOf(outcome);
    header.resultSize = outcome.resultText.size();
    header.sourceSize = outcome.source.size();
    // One call for all parts: the reader wakes once for the whole frame when it fits the pipe.
    const char* head = reinterpret_cast<const char*>(&header);
    const char* text = outcome.resultText.constData();
    const size_t textSize = static_cast<size_t>(outcome.resultText.size());
    const char* source = outcome.source.constData();
    const size_t sourceSize = static_cast<size_t>(outcome.source.size());
    // An empty result text or source is just a zero-length part.
    iovec parts[3] = {{const_cast<char*>(head), sizeof header},
                      {const_cast<char*>(text), textSize},
                      {const_cast<char*>(source), sourceSize}};
    ssize_t n;
    do {
        n = writev(fd, parts, 3);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    // A pipe may take part of a large frame: the rest goes the plain way.
    size_t written = static_cast<size_t>(n);
    // Skips what writev took. If it took the header and 500 of 1000 text bytes, the header writes
    // nothing, the text writes its last 500, and the source is written whole.
    for (const iovec& part : parts) {
        const size_t done = std::min(written, part.iov_len);
        written -= done;
        if (!WriteAll(fd, static_cast<const char*>(part.iov_base) + done, part.iov_len - done))
            return false;
    }
    return true;
}

bool ReceiveOutcome(int fd, int* index, WorkerOutcome* outcome)
{
    static FrameHeader header;
    // Sizes are checked before resizing, so a garbled header cannot ask for more than 2 GiB per
    // part. Unknown fields fail the frame too.
    if (!ReadAll(fd, &header, sizeof header) || header.resultSize < 0 || header.resultSize > kMaxPartBytes ||
        header.sourceSize < 0 || header.sourceSize > kMaxPartBytes || !TakeFields(header.fields, outcome))
        return false;
    *index = header.index;
    outcome->resultText.resize(static_cast<qsizetype>(header.resultSize));
    outcome->source.resize(static_cast<qsizetype>(header.sourceSize));
    // Parts arrive in the order SendOutcome wrote them: text, then source.
    return ReadAll(fd, outcome->resultText.data(), static_cast<size_t>(header.resultSize)) &&
           ReadAll(fd, outcome->source.data(), static_cast<size_t>(header.sourceSize));
}
