#include "settings.h"

#include "inifile.h"
#include "message.h"
#include "source_encoding.h"
#include "tables.h"

#include <QFile>
#include <QLocale>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// What the settings dialog accepts for the three limits.
const int kFunctionLinesMin = 30;
const int kFunctionLinesMax = 300;
const int kCommentRateMax = 100;
const int kLineLengthMax = 1000;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString& LoadFailure()
{
    static QString failure;
    return failure;
}

bool Refuse(const QString& section, const QString& key, const QString& text, const QString& why)
{
    LoadFailure() = QStringLiteral("[%1] %2=%3: %4").arg(section, key, text, why);
    return false;
}

// A value the settings dialog would not accept is refused like one that is no number.
bool ReadInt(const QString& section, const QString& key, int32_t* target, int32_t low = INT32_MIN,
             int32_t high = INT32_MAX)
{
    const QString text = GetIniString(section, key);
    int32_t value;
    if (!ToInt32(text, &value))
        return Refuse(section, key, text, QStringLiteral("数値ではありません。"));
    if (value < low || value > high)
        return Refuse(section, key, text, QStringLiteral("%1 から %2 の範囲にありません。").arg(low).arg(high));
    *target = value;
    return true;
}

// A weight is taken off an axis of 100 at most once.
bool ReadWeight(const QString& section, const QString& key, float* target)
{
    const QString text = GetIniString(section, key);
    float value;
    if (!ToFloat(text, &value))
        return Refuse(section, key, text, QStringLiteral("数値ではありません。"));
    if (!(value >= 0 && value <= 100))
        return Refuse(section, key, text, QStringLiteral("0 から 100 の範囲にありません。"));
    *target = value;
    return true;
}

bool IsUtf8File(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && DetectSourceEncoding(file.readAll()) == SourceEncoding::Utf8;
}

}  // namespace

bool ParseNumber(const QString& text, double* value)
{
    // Blanks around the number are allowed; inside it only the plain decimal form.
    QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && IsDigit(t[i]))
        ++i, ++digits;
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && IsDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        int exponentDigits = 0;
        while (i < n && IsDigit(t[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    double parsed = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool ToInt32(const QString& text, int32_t* value)
{
    double number;
    if (!ParseNumber(text, &number))
        return false;
    double whole = std::floor(number);
    double fraction = number - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return false;
    *value = static_cast<int32_t>(whole);
    return true;
}

bool ToFloat(const QString& text, float* value)
{
    double number;
    if (!ParseNumber(text, &number) || std::fabs(number) > FLT_MAX)
        return false;
    *value = static_cast<float>(number);
    return true;
}

QString SettingsLoadFailure()
{
    return LoadFailure();
}

bool LoadSettings()
{
    LoadFailure().clear();
    // Read as CP932, a UTF-8 file would garble every name: it is refused before any key is read.
    if (IsUtf8File(SettingsFilePath())) {
        LoadFailure() =
            QStringLiteral("設定ファイルが UTF-8 で保存されています。Shift_JIS (CP932) で保存してください。");
        ShowMessage(LoadFailure() + QLatin1Char('\n') + SettingsFilePath(), QStringLiteral("警告メッセージ"),
                    MessageIcon::None);
        return false;
    }
    const QString config = QStringLiteral("CONFIG");
    const QString limits = QStringLiteral("ANALYSISNO");
    const QString rader = QStringLiteral("RADER");
    bool firstGroup = true;
    for (const std::vector<int>& group : ItemLoadGroups()) {
        for (int item : group)
            if (!ReadInt(config, ItemKey('C', item), &ItemEnabled[item]))
                return false;
        if (firstGroup) {
            if (!ReadInt(limits, ItemKey('A', 1), &FunctionLineLimit, kFunctionLinesMin, kFunctionLinesMax) ||
                !ReadInt(limits, ItemKey('A', 7), &CommentRateLimit, 0, kCommentRateMax) ||
                !ReadInt(limits, ItemKey('A', 99), &LineLengthLimit, 1, kLineLengthMax))
                return false;
            firstGroup = false;
        }
        for (int item : group) {
            for (int axis = 0; axis < kRaderAxisCount; ++axis) {
                if (!ReadWeight(rader, ItemKey(RaderAxisLetters[axis], item), &RaderWeight[item][axis]))
                    return false;
            }
        }
    }
    BuildRequest();
    return true;
}

void BuildRequest()
{
    int position = 0;
    for (int item : ItemOrder) {
        if (ItemEnabled[item] != 1)
            continue;
        Request.ItemNo[position++] = static_cast<uint32_t>(item);
        if (item == 1)
            Request.FunctionLineLimit = FunctionLineLimit;
        else if (item == 7)
            Request.CommentRateLimit = CommentRateLimit;
        else if (item == 99)
            Request.LineLengthLimit = LineLengthLimit;
    }
    Request.ItemNo[position] = 0;
}

QString CheckLimitTexts(const QString& functionLines, const QString& lineLength)
{
    QString notNumber = QStringLiteral("数字を入力してください。");
    QString invalid = QStringLiteral("入力された数値は無効です。");
    int32_t value;
    double number;
    if (functionLines.isEmpty())
        return QStringLiteral("関数の行数を指定してください。");
    if (!ParseNumber(functionLines, &number))
        return notNumber;
    // A number too large for an integer is as invalid as one above the bound.
    if (!ToInt32(functionLines, &value) || value > kFunctionLinesMax || value < kFunctionLinesMin)
        return invalid;
    if (lineLength.isEmpty())
        return QStringLiteral("1行の文字数を指定してください。");
    if (!ParseNumber(lineLength, &number))
        return notNumber;
    if (!ToInt32(lineLength, &value) || value > kLineLengthMax)
        return invalid;
    return QString();
}

void SaveGroupEnabled(int group, const bool* ticked)
{
    if (group < 0 || group >= kItemPageCount)
        return;
    const int begin = ItemGroupStart[group];
    const int end = ItemGroupStart[group + 1];
    for (int i = begin; i < end; ++i)
        ItemEnabled[ItemOrder[i]] = ticked[i - begin] ? 1 : 0;
    for (int i = begin; i < end; ++i)
        WriteIniString(QStringLiteral("CONFIG"), ItemKey('C', ItemOrder[i]),
                       ticked[i - begin] ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SaveLimits(const QString& functionLines, const QString& commentRate, const QString& lineLength)
{
    if (!ToInt32(functionLines, &FunctionLineLimit) || !ToInt32(commentRate, &CommentRateLimit) ||
        !ToInt32(lineLength, &LineLengthLimit))
        return false;
    const QString limits = QStringLiteral("ANALYSISNO");
    WriteIniString(limits, ItemKey('A', 1), QString::number(FunctionLineLimit));
    WriteIniString(limits, ItemKey('A', 7), QString::number(CommentRateLimit));
    WriteIniString(limits, ItemKey('A', 99), QString::number(LineLengthLimit));
    return true;
}
