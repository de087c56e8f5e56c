#include "settings_file.h"

#include <QFileInfo>

bool LoadRunSettings(const QString& settingsFile, const Layout& placed, Settings* settings, QString* error)
{
    SettingsFiles files{placed.settingsFile, placed.defaultsFile};
    if (!settingsFile.isEmpty()) {
        const QFileInfo info(settingsFile);
        if (!info.isFile()) {
            *error = QStringLiteral("設定ファイルがありません: ") + settingsFile;
            return false;
        }
        // Taken as it is: a file named on the command line is never mixed with another.
        files = SettingsFiles{info.absoluteFilePath(), QString()};
    } else if (placed.perUser && !QFileInfo(files.file).isFile()) {
        files = SettingsFiles{placed.defaultsFile, QString()};
    }
    if (settingsFile.isEmpty() && !QFileInfo(files.file).isFile()) {
        *error = QStringLiteral("設定ファイルがありません: ") + files.file;
        return false;
    }
    *settings = Settings(files, MessageToStandardError);
    if (!settings->Load()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") +
                 (settingsFile.isEmpty() ? files.file : settingsFile) + QStringLiteral(": ") + settings->LoadFailure();
        return false;
    }
    return true;
}
