#include "settings_file.h"

#include "file_policy.h"
#include "layout.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace {

bool Exists(const QString& path)
{
    struct stat info;
    return stat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

// Read as data before any key is looked up, so that a file that cannot be read says so rather
// than failing its first key, and a FIFO or a huge file never holds the run.
bool Readable(const QString& path, QString* error)
{
    QByteArray bytes;
    QString reason;
    if (ReadDataFile(QFile::encodeName(path), kSettingsFileLimit, &bytes, &reason))
        return true;
    *error = QStringLiteral("設定ファイルを読めません: ") + path + QStringLiteral(": ") + reason;
    return false;
}

}  // namespace

bool LoadRunSettings(const QString& settingsFile, const QString& projectFile, const Layout& placed, Settings* settings,
                     QString* error)
{
    SettingsFiles files{placed.settingsFile, placed.defaultsFile};
    if (placed.perUser && !Exists(files.file))
        files = SettingsFiles{placed.defaultsFile, QString()};
    const QString named = settingsFile.isEmpty() ? projectFile : settingsFile;
    if (!named.isEmpty()) {
        if (!Exists(named)) {
            *error = QStringLiteral("設定ファイルがありません: ") + named;
            return false;
        }
        const QString absolute = QFileInfo(named).absoluteFilePath();
        if (!settingsFile.isEmpty()) {
            // Taken as it is: a file named on the command line is never mixed with another.
            files = SettingsFiles{absolute, QString()};
        } else {
            // A veltro.ini holds what it changes; the rest comes from the settings it would
            // otherwise have used.
            const QString userCopy = Exists(placed.settingsFile) ? placed.settingsFile : QString();
            files = SettingsFiles{absolute, placed.defaultsFile, userCopy};
        }
    } else if (!Exists(files.file)) {
        *error = QStringLiteral("設定ファイルがありません: ") + files.file;
        return false;
    }
    for (const QString& file : files.Chain())
        if (!Readable(file, error))
            return false;
    *settings = Settings(files, MessageToStandardError);
    if (!settings->Load()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") + (named.isEmpty() ? files.file : named) +
                 QStringLiteral(": ") + settings->LoadFailure();
        return false;
    }
    return true;
}
