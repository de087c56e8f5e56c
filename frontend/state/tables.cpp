#include "tables.h"

#include "layout.h"

#include <cstring>

// Its files are found at each use: tests move ProgramFolder under it.
Settings ProgramSettings(ProgramSettingsFiles);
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

bool SaveGroupEnabled(int group, const bool* ticked, int count)
{
    return ProgramSettings.SaveGroupEnabled(group, ticked, count);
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

QString GetIniString(const QString& section, const QString& key)
{
    return GetIniString(ProgramSettingsFiles(), section, key);
}

void WriteIniString(const QString& section, const QString& key, const QString& value)
{
    WriteIniString(ProgramSettingsFiles(), section, key, value);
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
    ProgramSettings = Settings(ProgramSettingsFiles);
    std::memset(AxisScore, 0, sizeof AxisScore);
    DetailItemNo = 0;
    SourceFilePath.clear();
    SourceFileBytes.clear();
}
