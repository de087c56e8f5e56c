#include "tables.h"

#include "layout.h"

#include <cstring>

Settings ProgramSettings;
int16_t AxisScore[kAxisScoreSlots];
int16_t DetailItemNo;
QString SourceFilePath;
QByteArray SourceFileBytes;
QString ProgramFolder;

bool LoadSettings()
{
    return ProgramSettings.Load();
}

QString SettingsLoadFailure()
{
    return ProgramSettings.LoadFailure();
}

void BuildRequest()
{
    ProgramSettings.BuildRequest();
}

void SaveGroupEnabled(int group, const bool* ticked)
{
    ProgramSettings.SaveGroupEnabled(group, ticked);
}

bool SaveLimits(const QString& functionLines, const QString& commentRate, const QString& lineLength)
{
    return ProgramSettings.SaveLimits(functionLines, commentRate, lineLength);
}

namespace {

Layout Placed()
{
    return PlacedLayout(ActiveLayout(), ProgramFolder);
}

QString Under(const QString& base, const char* name)
{
    QString folder = base;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(name);
}

}  // namespace

QString SettingsFilePath()
{
    return Placed().settingsFile;
}

QString DefaultSettingsFilePath()
{
    return ActiveLayout().defaultsFile;
}

SettingsFiles ProgramSettingsFiles()
{
    return SettingsFiles{SettingsFilePath(), DefaultSettingsFilePath()};
}

QString RunFolder()
{
    return Placed().runFolder;
}

QString WorkFolder()
{
    return Under(RunFolder(), "work");
}

QString ResultFilePath()
{
    return Under(RunFolder(), "AnalysisResult.txt");
}

QString HelpFolder()
{
    return HelpFolder(Placed());
}

void ResetTables()
{
    ProgramSettings = Settings();
    std::memset(AxisScore, 0, sizeof AxisScore);
    DetailItemNo = 0;
    SourceFilePath.clear();
    SourceFileBytes.clear();
}
