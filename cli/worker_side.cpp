#include "worker_side.h"

#include "analysis_run.h"
#include "resultfile.h"
#include "sjis.h"
#include "tables.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

const char kCopyFolder[] = "src";  // the copy lies apart from the result file's name space
const char kResultName[] = "AnalysisResult.txt";

namespace {

// One outcome on a pipe (worker to scheduler, scheduler to runner); the result file follows.
struct FrameHeader {
    int32_t index;
    OutcomeFields fields;
    int64_t resultSize;
    int64_t sourceSize;
};

} // namespace

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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
    fields.copyError = outcome.copyError;
    fields.encoding = static_cast<int32_t>(outcome.encoding);
    fields.replaced = outcome.replaced;
    fields.replacedLine = outcome.replacedLine;
    fields.replacedCode = outcome.replacedCode;
    fields.nulLine = outcome.nulLine;
    fields.peakKb = outcome.peakKb;
    fields.request = outcome.request;
    return fields;
}

bool TakeFields(const OutcomeFields& fields, WorkerOutcome* outcome)
{
    if (fields.state < 0 || fields.state > static_cast<int32_t>(FileState::WorkerFailed) || fields.encoding < 0 ||
        fields.encoding > static_cast<int32_t>(SourceEncoding::Utf32Be))
        return false;
    outcome->state = static_cast<FileState>(fields.state);
    outcome->line = fields.line;
    outcome->codePoint = fields.codePoint;
    outcome->signal = fields.signal;
    outcome->error = fields.error;
    outcome->readError = fields.readError;
    outcome->copyError = fields.copyError;
    outcome->encoding = static_cast<SourceEncoding>(fields.encoding);
    outcome->replaced = fields.replaced;
    outcome->replacedLine = fields.replacedLine;
    outcome->replacedCode = fields.replacedCode;
    outcome->nulLine = fields.nulLine;
    outcome->peakKb = static_cast<long>(fields.peakKb);
    outcome->request = fields.request;
    return true;
}

bool SendOutcome(int fd, int index, const WorkerOutcome& outcome)
{
    static FrameHeader header;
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
    if (!ReadAll(fd, &header, sizeof header) || header.resultSize < 0 || header.resultSize > (int64_t{1} << 31) ||
        header.sourceSize < 0 || header.sourceSize > (int64_t{1} << 31) || !TakeFields(header.fields, outcome))
        return false;
    *index = header.index;
    outcome->resultText.resize(static_cast<qsizetype>(header.resultSize));
    outcome->source.resize(static_cast<qsizetype>(header.sourceSize));
    return ReadAll(fd, outcome->resultText.data(), static_cast<size_t>(header.resultSize)) &&
           ReadAll(fd, outcome->source.data(), static_cast<size_t>(header.sourceSize));
}

// The whole file, or nothing when it cannot be read.
QByteArray ReadWhole(const char* path)
{
    QByteArray bytes;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.resize(static_cast<qsizetype>(info.st_size));
        if (!ReadAll(fd, bytes.data(), static_cast<size_t>(bytes.size())))
            bytes.clear();
    }
    close(fd);
    return bytes;
}

// The result file as the reports read it, decoded here so that the work is spread over the
// workers rather than left to the runner.
QByteArray ResultText(const QByteArray& cp932)
{
    QByteArray text = DecodeCp932Lossy(cp932).toUtf8();
    text.replace("\r\n", "\n");
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    return text;
}

namespace {

// Callers that only know a file's name as text leave its bytes empty.
QByteArray PathBytes(const InputFile& file)
{
    return file.bytes.isEmpty() ? QFile::encodeName(file.absolute) : file.bytes;
}

// The copy keeps the user's file name, unless that would not fit the request's path field or
// is no UTF-8, which the request's path cannot carry.
QByteArray CopyPath(const QByteArray& path)
{
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (name.size() + sizeof kCopyFolder + 1 > VELTRO_PATH_SIZE - 1 || QString::fromUtf8(name).toUtf8() != name)
        name = "source.c";
    return QByteArray(kCopyFolder) + '/' + name;
}

FileState TemporaryFolderFailed(WorkerOutcome* outcome, int error)
{
    outcome->state = FileState::TempFolderFailed;
    outcome->error = error;
    return FileState::TempFolderFailed;
}

FileState AnalyseHere(const InputFile& file, const WorkerSettings& settings, const QByteArray& copyPath,
                      WorkerOutcome* outcome)
{
    QByteArray bytes;
    outcome->readError = ReadSourceFile(PathBytes(file), &bytes);
    if (outcome->readError != 0)
        return FileState::ReadFailed;
    const SourceCopy copy = MakeSourceCopy(bytes, settings.encoding, settings.strictUnmappable);
    outcome->encoding = copy.encoding;
    outcome->line = copy.line;
    outcome->codePoint = copy.codePoint;
    outcome->replaced = copy.replaced;
    outcome->replacedLine = copy.replacedLine;
    outcome->replacedCode = copy.replacedCode;
    outcome->nulLine = copy.nulLine;
    switch (copy.problem) {
    case CopyProblem::None:
        break;
    case CopyProblem::NotUtf8:
        return FileState::NotUtf8;
    case CopyProblem::Unconvertible:
        return FileState::Unconvertible;
    case CopyProblem::BadUnicode:
        return FileState::Undecodable;
    }

    // Relative to the worker's folder: short, and the library resolves it there.
    const int fd = open(copyPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return TemporaryFolderFailed(outcome, errno);
    const bool copied = WriteAll(fd, copy.bytes.constData(), static_cast<size_t>(copy.bytes.size()));
    const int writeError = errno;
    if (close(fd) != 0 || !copied)
        return TemporaryFolderFailed(outcome, copied ? errno : writeError);
    if (settings.keepSource)
        outcome->source = copy.bytes;

    SetRequestPath(&Request, QFile::decodeName(copyPath));
    if (!CallLibrary(&Request))
        return FileState::LibraryFailed;
    outcome->request = Request;
    return FileState::Analysed;
}

// The library cannot tell a full or read-only folder from a source it could not read, and
// silently drops result lines it cannot write. An outcome that is not whole is checked against
// the folder: when a page cannot be written there, that is why, and the file is not analysed.
void CheckTheFolderHeldTheAnalysis(WorkerOutcome* outcome, const QByteArray& cp932Result)
{
    if (outcome->request.Status == VELTRO_STATUS_OK && ResultIsWhole(cp932Result, RequestedItems(outcome->request)))
        return;
    const char probe[] = "probe";
    const int fd = open(probe, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        static const char page[4096] = {};
        if (!WriteAll(fd, page, sizeof page) || fsync(fd) != 0)
            error = errno;
        if (close(fd) != 0 && error == 0)
            error = errno;
        unlink(probe);
    }
    if (error != 0)
        TemporaryFolderFailed(outcome, error);
}

// Whatever one analysis left in the folder, so that the next one starts clean: the copy, the
// library's files beside it, and its result and log files.
void ClearFolder(const QByteArray& copyPath)
{
    for (const char* suffix : {"", "_tmp", "_token"})
        unlink((copyPath + suffix).constData());
    unlink(kResultName);
    unlink("AnalysisLog.txt");
}

} // namespace

[[noreturn]] void WorkerMain(const QList<InputFile>& files, const WorkerSettings& settings, int tasks, int outcomes)
{
    // Every call starts from the request as the runner built it, whatever the last one left.
    static AnalysisRequest built;
    built = Request;
    int32_t index;
    while (ReadAll(tasks, &index, sizeof index)) {
        if (index < 0 || index >= files.size())
            _exit(3);
        Request = built;
        const QByteArray copyPath = CopyPath(PathBytes(files[index]));
        WorkerOutcome outcome;
        outcome.state = AnalyseHere(files[index], settings, copyPath, &outcome);
        if (outcome.state == FileState::Analysed) {
            const QByteArray result = ReadWhole(kResultName);
            CheckTheFolderHeldTheAnalysis(&outcome, result);
            outcome.resultText = ResultText(result);
        }
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        outcome.peakKb = usage.ru_maxrss;
        if (!SendOutcome(outcomes, index, outcome))
            _exit(3);
        // While the scheduler passes the outcome on.
        ClearFolder(copyPath);
    }
    _exit(0);
}
