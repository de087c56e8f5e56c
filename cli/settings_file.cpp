#include "settings_file.h"

#include "layout.h"
#include "settings.h"
#include "tables.h"

#include <QFileInfo>

bool LoadRunSettings(const QString& settingsFile, QString* error)
{
    if (!settingsFile.isEmpty()) {
        const QFileInfo info(settingsFile);
        if (!info.isFile()) {
            *error = QStringLiteral("設定ファイルがありません: ") + settingsFile;
            return false;
        }
        // Taken as it is: a file named on the command line is never mixed with another.
        UseSettingsFile(info.absoluteFilePath(), QString());
    } else if (ActiveLayout().perUser && !QFileInfo(SettingsFilePath()).isFile()) {
        UseSettingsFile(DefaultSettingsFilePath(), QString());
    }
    if (settingsFile.isEmpty() && !QFileInfo(SettingsFilePath()).isFile()) {
        *error = QStringLiteral("設定ファイルがありません: ") + SettingsFilePath();
        return false;
    }
    if (!LoadSettings()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") +
                 (settingsFile.isEmpty() ? SettingsFilePath() : settingsFile) + QStringLiteral(": ") +
                 SettingsLoadFailure();
        return false;
    }
    return true;
}
