#include "program_run.h"

#include "file_names.h"
#include "layout.h"
#include "settings.h"
#include "tables.h"

#include <QFile>

namespace {

QString& ConfiguredLibraryPath()
{
    static QString path;
    return path;
}

}  // namespace

void SetLibraryPath(const QString& path)
{
    ConfiguredLibraryPath() = path;
}

QString LibraryPath()
{
    if (!ConfiguredLibraryPath().isEmpty())
        return ConfiguredLibraryPath();
    return LibraryFile(PlacedLayout(ActiveLayout(), ProgramFolder));
}

bool CallLibrary(AnalysisRequest* request)
{
    return CallLibrary(request, LibraryPath());
}

bool RunAnalysis(Settings& settings, const QString& folder, const QString& fileName, const QString& workFolder)
{
    return RunAnalysis(settings, QFile::encodeName(folder), QFile::encodeName(fileName), workFolder);
}

bool RunAnalysis(Settings& settings, const QByteArray& folder, const QByteArray& fileName, const QString& workFolder)
{
    SourceFileBytes = folder + '/' + fileName;
    SourceFilePath = DisplayName(SourceFileBytes);
    const QByteArray copy = CopyIntoFolder(SourceFileBytes, workFolder.isEmpty() ? WorkFolder() : workFolder);
    if (copy.isEmpty())
        return false;
    settings.BuildRequest();
    SetRequestPath(&settings.Request, copy);
    return CallLibrary(&settings.Request);
}

QByteArray SourcePathBytes()
{
    if (!SourceFileBytes.isEmpty() && DisplayName(SourceFileBytes) == SourceFilePath)
        return SourceFileBytes;
    return QFile::encodeName(SourceFilePath);
}
