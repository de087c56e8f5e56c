#include "tables.h"

#include "layout.h"

#include <cstring>

// ORDER: the groups are the settings dialog's pages; LoadSettings keeps its own order.
const int ItemOrder[ITEM_COUNT] = {
    1,   7,   85,  67,  95,  99,                                // 規約
    166, 130, 161, 139, 97,  62, 63, 120, 157, 8, 112, 173,     // 条件式
    33,  34,                                                    // 演算子
    124, 150,                                                   // 変数
    13,  14,  15,  36,  168, 169, 86, 38,  103, 165, 164, 102,  // ライブラリ関数
    16,  31,  76,  151, 32,  42,  172,                          // 繰り返し
    18,                                                         // その他
    24,  26,  167, 81,  111, 158,                               // コンパイル前
};

const int ItemGroupStart[ITEM_GROUP_COUNT + 1] = {0, 6, 18, 20, 22, 34, 41, 42, 48};

const char RaderAxisLetters[RADER_AXIS_COUNT + 1] = "SCDPAK";

QString ItemGroupCaption(int group)
{
    static const char* const captions[ITEM_GROUP_COUNT] = {
        "規約", "条件式", "演算子", "変数", "ライブラリ関数", "繰り返し", "その他", "コンパイル前",
    };
    return group >= 0 && group < ITEM_GROUP_COUNT ? QString::fromUtf8(captions[group]) : QString();
}

int32_t ItemEnabled[ITEM_NUMBER_SLOTS];
int32_t FunctionLineLimit;
int32_t CommentRateLimit;
int32_t LineLengthLimit;
float RaderWeight[ITEM_NUMBER_SLOTS][RADER_AXIS_COUNT];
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

} // namespace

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
