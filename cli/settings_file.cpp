#include "settings_file.h"

#include "settings.h"
#include "tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool LoadRunSettings(const QString& settingsFile, std::unique_ptr<QTemporaryDir>* settingsRoot, QString* error)
{
    if (!settingsFile.isEmpty()) {
        const QFileInfo info(settingsFile);
        if (!info.isFile()) {
            *error = QStringLiteral("設定ファイルがありません: ") + settingsFile;
            return false;
        }
        // The core reads <ProgramFolder>/inifile/Veltro.ini.
        *settingsRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/veltro-check-settings-XXXXXX"));
        const QString inifile = (*settingsRoot)->path() + QStringLiteral("/inifile");
        if (!(*settingsRoot)->isValid() || !QDir().mkdir(inifile) ||
            !QFile::link(info.absoluteFilePath(), inifile + QStringLiteral("/Veltro.ini"))) {
            *error = QStringLiteral("設定ファイルを読み込めません: ") + settingsFile;
            return false;
        }
        ProgramFolder = (*settingsRoot)->path();
    } else if (!QFileInfo(SettingsFilePath()).isFile()) {
        *error = QStringLiteral("設定ファイルがありません: ") + SettingsFilePath();
        return false;
    }
    if (!LoadSettings()) {
        *error = QStringLiteral("設定ファイルを読み込めません: ") +
                 (settingsFile.isEmpty() ? SettingsFilePath() : settingsFile);
        return false;
    }
    return true;
}
