#include "settings_file.h"

#include "file_policy.h"
#include "layout.h"
#include "settings.h"
#include "tables.h"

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

bool LoadRunSettings(const QString& settingsFile, QString* error)
{
    if (!settingsFile.isEmpty()) {
        if (!Exists(settingsFile)) {
            *error = QStringLiteral("設定ファイルがありません: ") + settingsFile;
            return false;
        }
        // Taken as it is: a file named on the command line is never mixed with another.
        UseSettingsFile(QFileInfo(settingsFile).absoluteFilePath(), QString());
    } else if (ActiveLayout().perUser && !QFileInfo::exists(SettingsFilePath())) {
        UseSettingsFile(DefaultSettingsFilePath(), QString());
    }
    if (settingsFile.isEmpty() && !Exists(SettingsFilePath())) {
        *error = QStringLiteral("設定ファイルがありません: ") + SettingsFilePath();
        return false;
    }
    for (const QString& file : {SettingsFilePath(), DefaultSettingsFilePath()})
        if (!file.isEmpty() && !Readable(file, error))
            return false;
    if (!LoadSettings()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") +
                 (settingsFile.isEmpty() ? SettingsFilePath() : settingsFile) + QStringLiteral(": ") +
                 SettingsLoadFailure();
        return false;
    }
    return true;
}
