#include "tables.h"

#include "layout.h"

#include <cstring>

const char RaderAxisLetters[kRaderAxisCount + 1] = "SCDPAK";

QString ItemGroupCaption(int group)
{
    return group >= 0 && group < kItemPageCount ? QString::fromUtf8(kItemPageCaptions[group]) : QString();
}

int32_t ItemEnabled[kItemNumberSlots];
int32_t FunctionLineLimit;
int32_t CommentRateLimit;
int32_t LineLengthLimit;
float RaderWeight[kItemNumberSlots][kRaderAxisCount];
int16_t AxisScore[7];
AnalysisRequest Request;
int16_t DetailItemNo;
QString SourceFilePath;
QByteArray SourceFileBytes;
QString ProgramFolder;

namespace {

QString Under(const QString& base, const char* name)
{
    QString folder = base;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QLatin1String(name);
}

// A folder of the active layout, or the program folder where it names none.
QString Or(const QString& folder)
{
    return folder.isEmpty() ? ProgramFolder : folder;
}

}  // namespace

QString SettingsFilePath()
{
    const QString& file = ActiveLayout().settingsFile;
    return file.isEmpty() ? Under(ProgramFolder, "inifile/Veltro.ini") : file;
}

QString DefaultSettingsFilePath()
{
    return ActiveLayout().defaultsFile;
}

QString RunFolder()
{
    return Or(ActiveLayout().runFolder);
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
    return Under(Or(ActiveLayout().dataFolder), "help");
}

void ResetTables()
{
    std::memset(ItemEnabled, 0, sizeof ItemEnabled);
    FunctionLineLimit = 0;
    CommentRateLimit = 0;
    LineLengthLimit = 0;
    std::memset(RaderWeight, 0, sizeof RaderWeight);
    std::memset(AxisScore, 0, sizeof AxisScore);
    std::memset(&Request, 0, sizeof Request);
    DetailItemNo = 0;
    SourceFilePath.clear();
    SourceFileBytes.clear();
}
