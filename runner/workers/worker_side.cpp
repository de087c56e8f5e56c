#include "worker_side.h"

#include "analysis_run.h"
#include "resultfile.h"
#include "sjis.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

const char kCopyFolder[] = "src";  // the copy lies apart from the result file's name space
const char kResultName[] = "AnalysisResult.txt";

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

FileState AnalyseHere(const InputFile& file, const QByteArray* given, const WorkerSettings& settings,
                      AnalysisLibrary* library, const QByteArray& copyPath, WorkerOutcome* outcome)
{
    QByteArray read;
    if (!given) {
        outcome->readError = ReadSourceFile(PathBytes(file), &read);
        if (outcome->readError != 0)
            return FileState::ReadFailed;
    }
    const SourceCopy copy = MakeSourceCopy(given ? *given : read, settings.encoding, settings.strictUnmappable);
    outcome->encoding = copy.encoding;
    outcome->line = copy.line;
    outcome->codePoint = copy.codePoint;
    outcome->replaced = copy.replaced;
    outcome->replacedLine = copy.replacedLine;
    outcome->replacedCode = copy.replacedCode;
    outcome->nulLine = copy.nulLine;
    outcome->assumed = copy.assumed;
    switch (copy.problem) {
    case CopyProblem::None: break;
    case CopyProblem::NotUtf8: return FileState::NotUtf8;
    case CopyProblem::Unconvertible: return FileState::Unconvertible;
    case CopyProblem::BadUnicode: return FileState::Undecodable;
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

    // Every call starts from the request as the runner built it, whatever the last one left.
    AnalysisRequest request = settings.request;
    SetRequestPath(&request, QFile::decodeName(copyPath));
    if (!library->Call(&request))
        return FileState::LibraryFailed;
    outcome->request = request;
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

}  // namespace

WorkerOutcome AnalyseInFolder(const InputFile& file, const QByteArray* bytes, const WorkerSettings& settings,
                              AnalysisLibrary* library)
{
    WorkerOutcome outcome;
    outcome.state = AnalyseHere(file, bytes, settings, library, CopyPath(PathBytes(file)), &outcome);
    if (outcome.state == FileState::Analysed) {
        const QByteArray result = ReadWhole(kResultName);
        CheckTheFolderHeldTheAnalysis(&outcome, result);
        outcome.resultText = ResultText(result);
        if (outcome.request.Status == VELTRO_STATUS_TOKENIZE_FAILED) {
            const TokenizeRefusal refusal = ReadRefusal(ReadWhole("AnalysisLog.txt"));
            outcome.line = refusal.line;
            outcome.refusal = static_cast<int>(refusal.reason);
        }
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    outcome.peakKb = usage.ru_maxrss;
    return outcome;
}

void ClearFolder(const InputFile& file)
{
    const QByteArray copyPath = CopyPath(PathBytes(file));
    for (const char* suffix : {"", "_tmp", "_token"})
        unlink((copyPath + suffix).constData());
    unlink(kResultName);
    unlink("AnalysisLog.txt");
}

[[noreturn]] void WorkerMain(const QList<InputFile>& files, const WorkerSettings& settings, int tasks, int outcomes)
{
    AnalysisLibrary library(settings.libraryPath);
    int32_t index;
    while (ReadAll(tasks, &index, sizeof index)) {
        if (index < 0 || index >= files.size())
            _exit(kWorkerBrokenExit);
        const WorkerOutcome outcome = AnalyseInFolder(files[index], nullptr, settings, &library);
        if (!SendOutcome(outcomes, index, outcome))
            _exit(kWorkerBrokenExit);
        // While the scheduler passes the outcome on.
        ClearFolder(files[index]);
    }
    _exit(0);
}
