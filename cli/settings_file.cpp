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

bool LoadRunSettings(const QString& settingsFile, const Layout& placed, Settings* settings, QString* error)
{
    SettingsFiles files{placed.settingsFile, placed.defaultsFile};
    if (!settingsFile.isEmpty()) {
        if (!Exists(settingsFile)) {
            *error = QStringLiteral("設定ファイルがありません: ") + settingsFile;
            return false;
        }
        // Taken as it is: a file named on the command line is never mixed with another.
        files = SettingsFiles{QFileInfo(settingsFile).absoluteFilePath(), QString()};
    } else if (placed.perUser && !Exists(files.file)) {
        files = SettingsFiles{placed.defaultsFile, QString()};
    }
    if (settingsFile.isEmpty() && !Exists(files.file)) {
        *error = QStringLiteral("設定ファイルがありません: ") + files.file;
        return false;
    }
    for (const QString& file : {files.file, files.defaults})
        if (!file.isEmpty() && !Readable(file, error))
            return false;
    *settings = Settings(files, MessageToStandardError);
    if (!settings->Load()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") +
                 (settingsFile.isEmpty() ? files.file : settingsFile) + QStringLiteral(": ") + settings->LoadFailure();
        return false;
    }
    return true;
}
