#include "layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {

Layout& Active()
{
    static Layout layout;
    return layout;
}

QString Under(const QString& base, const char* name)
{
    QString folder = base;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(name);
}

bool CanWrite(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

}  // namespace

UserFolders SessionUserFolders()
{
    UserFolders folders;
    folders.config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    folders.cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Read directly: Qt would make up a folder under /tmp when the session has none.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && CanWrite(runtime))
        folders.runtime = runtime;
    return folders;
}

Layout ResolveLayout(const QString& programFolder, const UserFolders& user, qint64 processId)
{
    Layout layout;
    // bin/ is shared with other programs even where the user may write to it (root, a prefix
    // in the home folder): an installed program never writes beside itself.
    const QString prefix = QDir::cleanPath(programFolder + QStringLiteral("/.."));
    const bool installed = QFileInfo(programFolder).fileName() == QLatin1String("bin") &&
                           QFileInfo(prefix + QStringLiteral("/share/veltro")).isDir();
    if (!installed && CanWrite(programFolder))
        return layout;
    layout.perUser = true;
    layout.dataFolder = installed ? prefix + QStringLiteral("/share/veltro") : programFolder;
    layout.libraryFolder = installed ? prefix + QStringLiteral("/lib/veltro") : programFolder;
    layout.defaultsFile = layout.dataFolder + QStringLiteral("/inifile/Veltro.ini");
    layout.settingsFile = user.config + QStringLiteral("/veltro/Veltro.ini");
    layout.lockFolder = (user.runtime.isEmpty() ? user.cache : user.runtime) + QStringLiteral("/veltro");
    layout.runFolder = layout.lockFolder + QLatin1Char('/') + QString::number(processId);
    return layout;
}

Layout PlacedLayout(const Layout& layout, const QString& programFolder)
{
    Layout placed = layout;
    for (QString* folder : {&placed.dataFolder, &placed.libraryFolder, &placed.runFolder})
        if (folder->isEmpty())
            *folder = programFolder;
    if (placed.settingsFile.isEmpty())
        placed.settingsFile = Under(programFolder, "inifile/Veltro.ini");
    return placed;
}

QString LibraryFile(const Layout& placed)
{
    return QDir(placed.libraryFolder).filePath(QStringLiteral("libveltro.so"));
}

QString HelpFolder(const Layout& placed)
{
    return Under(placed.dataFolder, "help");
}

const Layout& ActiveLayout()
{
    return Active();
}

void UseLayout(const Layout& layout)
{
    Active() = layout;
}

bool PrepareUserFolders()
{
    const Layout& layout = Active();
    if (!layout.perUser)
        return true;
    // The run folder holds copies of the user's sources: the user's eyes only.
    bool ok = QDir().mkpath(layout.runFolder) &&
              QFile::setPermissions(layout.runFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFileInfo::exists(layout.settingsFile)) {
        // QFile::copy never replaces an existing file, so a copy made meanwhile is kept too.
        const bool seeded = QDir().mkpath(QFileInfo(layout.settingsFile).absolutePath()) &&
                            QFile::copy(layout.defaultsFile, layout.settingsFile) &&
                            QFile::setPermissions(layout.settingsFile, QFile::ReadOwner | QFile::WriteOwner |
                                                                           QFile::ReadGroup | QFile::ReadOther);
        ok = ok && seeded;
    }
    return ok;
}
