#include "analysis_run.h"

#include "settings.h"
#include "sjis.h"
#include "tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace {

QString& ConfiguredLibraryPath()
{
    static QString path;
    return path;
}

struct LoadedLibrary {
    QString path;
    VeltroProcFn proc = nullptr;
};

LoadedLibrary& Loaded()
{
    static LoadedLibrary library;
    return library;
}

RunMessage Message(const char* text, MessageIcon icon)
{
    return RunMessage{QString::fromUtf8(text), QStringLiteral("メッセージ"), icon};
}

} // namespace

void SetLibraryPath(const QString& path)
{
    ConfiguredLibraryPath() = path;
}

QString LibraryPath()
{
    if (!ConfiguredLibraryPath().isEmpty())
        return ConfiguredLibraryPath();
    return QDir(ProgramFolder).filePath(QStringLiteral("libveltro.so"));
}

QString CopyIntoFolder(const QString& sourcePath, const QString& folder)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return QString();
    QByteArray converted;
    if (!SourceBytesForAnalysis(bytes, &converted))
        return QString();
    if (!QFileInfo(folder).isDir())
        return QString();
    QString copyPath = QDir(folder).filePath(QFileInfo(sourcePath).fileName());
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (copy.write(converted) != converted.size() || !copy.flush())
        return QString();
    return copyPath;
}

void SetRequestPath(AnalysisRequest* request, const QString& path)
{
    QByteArray bytes = QFile::encodeName(path);
    std::memset(request->Path, ' ', sizeof request->Path);
    std::memcpy(request->Path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof request->Path));
    // The length of the path as a UTF-16 string (twice its characters), but never less than
    // its bytes: the library copies that many, and a UTF-8 name may be longer in bytes.
    request->PathLength = static_cast<uint32_t>(std::max<qsizetype>(2 * path.size(), bytes.size()));
}

bool CallLibrary(AnalysisRequest* request)
{
    LoadedLibrary& loaded = Loaded();
    const QString path = QFileInfo(LibraryPath()).absoluteFilePath();
    if (!loaded.proc || loaded.path != path) {
        // Kept loaded for the life of the process, as the program binds it once.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        auto proc = reinterpret_cast<VeltroProcFn>(dlsym(handle, "VeltroProc"));
        if (!proc) {
            dlclose(handle);
            return false;
        }
        loaded.path = path;
        loaded.proc = proc;
    }
    loaded.proc(request);
    return true;
}

bool RunAnalysis(const QString& folder, const QString& fileName, const QString& workFolder)
{
    SourceFilePath = folder + QLatin1Char('/') + fileName;
    QString copy = CopyIntoFolder(SourceFilePath, workFolder.isEmpty() ? WorkFolder() : workFolder);
    if (copy.isEmpty())
        return false;
    BuildRequest();
    SetRequestPath(&Request, copy);
    return CallLibrary(&Request);
}

RunMessage StatusMessage(uint32_t status)
{
    switch (status) {
    case VELTRO_STATUS_TOKENIZE_FAILED:
        return Message("字句解析に失敗しました。", MessageIcon::Critical);
    case VELTRO_STATUS_NOTHING_REQUESTED:
        return Message("解析項目が見つかりません。", MessageIcon::Information);
    case VELTRO_STATUS_ITEM_FAILED:
        return Message("解析に失敗しました。", MessageIcon::Critical);
    case VELTRO_STATUS_CONVERT_FAILED:
        return Message("ファイルの検査に失敗しました。", MessageIcon::Critical);
    default:
        return Message("予想外のエラーが見つかりました。", MessageIcon::Critical);
    }
}

RunMessage CopyFailedMessage()
{
    return Message("ファイルのコピーに失敗しました。", MessageIcon::Critical);
}

RunMessage CleanupFailedMessage()
{
    return Message("テンポラリファイルの削除に失敗しました。", MessageIcon::Critical);
}
