#include "analysis_run.h"

#include "file_names.h"
#include "layout.h"
#include "sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's library: made again when the path changes (tests point it elsewhere).
AnalysisLibrary& Loaded(const QString& path)
{
    static AnalysisLibrary library{QString()};
    if (library.Path() != path)
        library = AnalysisLibrary(path);
    return library;
}

CopyReport& LastCopy()
{
    static CopyReport report;
    return report;
}

QString Fail(const QString& reason)
{
    LastCopy().failure = reason;
    return QString();
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

RunMessage Message(const char* text, MessageIcon icon)
{
    return RunMessage{QString::fromUtf8(text), QStringLiteral("メッセージ"), icon};
}

}  // namespace

int ReadSourceFile(const QByteArray& path, QByteArray* bytes)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info;
    int error = fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : kNotRegularFile);
    QByteArray read;
    if (error == 0) {
        read.resize(static_cast<qsizetype>(info.st_size));
        qsizetype used = 0;
        // A file that grows while read is taken as far as it had come.
        while (used < read.size()) {
            const ssize_t n = ::read(fd, read.data() + used, static_cast<size_t>(read.size() - used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            if (n <= 0)
                break;
            used += n;
        }
        read.resize(used);
    }
    close(fd);
    if (error == 0)
        *bytes = read;
    return error;
}

QString ReadFailureText(int error)
{
    if (error == ENOENT)
        return QStringLiteral("ファイルが存在しません。");
    if (error == kNotRegularFile)
        return QStringLiteral("通常のファイルではないため読み込みません (FIFO、デバイス、フォルダなど)。");
    return QStringLiteral("ファイルを読み込めません: ") + SystemReason(error);
}

const CopyReport& LastCopyReport()
{
    return LastCopy();
}

QString CopyIntoFolder(const QString& sourcePath, const QString& folder)
{
    return QFile::decodeName(CopyIntoFolder(QFile::encodeName(sourcePath), folder));
}

QByteArray CopyIntoFolder(const QByteArray& sourcePath, const QString& folder)
{
    LastCopy() = CopyReport();
    QByteArray bytes;
    const int error = ReadSourceFile(sourcePath, &bytes);
    if (error != 0)
        return Fail(ReadFailureText(error)).toUtf8();
    const SourceCopy converted = MakeSourceCopy(bytes, InputEncoding::Auto, false);
    LastCopy().encoding = converted.encoding;
    if (converted.problem != CopyProblem::None)
        return Fail(ProblemText(converted)).toUtf8();
    if (converted.assumed)
        LastCopy().notices.append(AssumedNotice(converted));
    if (converted.replaced > 0)
        LastCopy().notices.append(ReplacedNotice(converted));
    if (converted.nulLine > 0)
        LastCopy().notices.append(NulNotice(converted.nulLine));
    if (!QFileInfo(folder).isDir())
        return Fail(QStringLiteral("作業フォルダがありません: ") + folder).toUtf8();
    // The copy keeps the source's name, byte for byte.
    QByteArray copyPath = JoinPath(QFile::encodeName(folder), FileNamePart(sourcePath));
    const int fd = open(copyPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    for (qsizetype done = 0; written && done < converted.bytes.size();) {
        const ssize_t n =
            write(fd, converted.bytes.constData() + done, static_cast<size_t>(converted.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    const int writeError = errno;
    if (fd < 0 || close(fd) != 0 || !written)
        return Fail(QStringLiteral("作業用のコピーを書き込めません: ") + SystemReason(written ? errno : writeError))
            .toUtf8();
    return copyPath;
}

void SetRequestPath(AnalysisRequest* request, const QString& path)
{
    SetRequestPath(request, QFile::encodeName(path));
}

void SetRequestPath(AnalysisRequest* request, const QByteArray& bytes)
{
    std::memset(request->Path, ' ', sizeof request->Path);
    std::memcpy(request->Path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof request->Path));
    // The length of the path as a UTF-16 string (twice its characters), but never less than
    // its bytes: the library copies that many, and a UTF-8 name may be longer in bytes.
    request->PathLength = static_cast<uint32_t>(std::max<qsizetype>(2 * DisplayName(bytes).size(), bytes.size()));
}

bool AnalysisLibrary::Call(AnalysisRequest* request)
{
    if (!proc_) {
        void* handle = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure_ = QStringLiteral("解析ライブラリを読み込めません: ") + QString::fromLocal8Bit(dlerror());
            return false;
        }
        auto proc = reinterpret_cast<VeltroProcFn>(dlsym(handle, "VeltroProc"));
        if (!proc) {
            failure_ = QStringLiteral("解析ライブラリに VeltroProc がありません: ") + path_;
            dlclose(handle);
            return false;
        }
        proc_ = proc;
    }
    proc_(request);
    return true;
}

bool CallLibrary(AnalysisRequest* request, const QString& libraryPath)
{
    AnalysisLibrary& library = Loaded(QFileInfo(libraryPath).absoluteFilePath());
    if (library.Call(request))
        return true;
    Fail(library.Failure());
    return false;
}

RunMessage StatusMessage(uint32_t status, const QString& detail)
{
    switch (status) {
    case VELTRO_STATUS_TOKENIZE_FAILED: {
        RunMessage message = Message("字句解析に失敗しました。", MessageIcon::Critical);
        if (!detail.isEmpty())
            message.text += QLatin1Char('\n') + detail;
        return message;
    }
    case VELTRO_STATUS_NOTHING_REQUESTED: return Message("解析項目が見つかりません。", MessageIcon::Information);
    case VELTRO_STATUS_ITEM_FAILED: return Message("解析に失敗しました。", MessageIcon::Critical);
    case VELTRO_STATUS_CONVERT_FAILED: return Message("ファイルの検査に失敗しました。", MessageIcon::Critical);
    default: return Message("予想外のエラーが見つかりました。", MessageIcon::Critical);
    }
}

RunMessage CopyFailedMessage(const QString& reason)
{
    RunMessage message = Message("ファイルのコピーに失敗しました。", MessageIcon::Critical);
    if (!reason.isEmpty())
        message.text += QLatin1Char('\n') + reason;
    return message;
}

RunMessage CleanupFailedMessage()
{
    return Message("テンポラリファイルの削除に失敗しました。", MessageIcon::Critical);
}
