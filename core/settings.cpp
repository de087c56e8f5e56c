/*
 * Parses the number texts that the settings file and the settings dialog hold, and implements
 * Settings on top of GetIniString and WriteIniString. Load first rejects a settings chain that
 * holds a UTF-8 file, then reads each load group's CONFIG flags, the three limits once after the
 * first group's flags, and that group's RADER weights. It stops at the first value that fails and
 * records why in loadFailure_. BuildRequest runs only after a complete load, and the Save methods
 * store into the tables before they write any key.
 */
#include "settings.h"

#include "source_encoding.h"

#include <QFile>
#include <QLocale>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A file that cannot be opened counts as not UTF-8, so Load passes over it instead of refusing.
bool IsUtf8File(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && DetectSourceEncoding(file.readAll()) == SourceEncoding::Utf8;
}

}  // namespace

// The hand-written scan only checks the form; QLocale::c() does the conversion, so the decimal
// point is '.' whatever the system locale is.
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
    // digits counts integer and fraction digits together, so "." or "+" alone fail while ".5" and
    // "5." pass.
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
    // Anything left over fails, such as "1,5", "0x10" or "inf".
    if (i != n)
        return false;
    bool ok = false;
    double parsed = QLocale::c().toDouble(t, &ok);
    // The isfinite test turns away an exponent too large for a double, such as "1e400".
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
    // Rounds half to even by hand: 2.5 has floor 2 and fraction 0.5, and 2 is even, so it stays 2.
    // 3.5 becomes 4, and -2.5 (floor -3, which is odd) becomes -2. 2.6 becomes 3.
    double whole = std::floor(number);
    double fraction = number - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    // The range test comes after rounding: "2147483647.4" passes, but "2147483647.5" rounds to
    // 2147483648 and fails.
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return false;
    *value = static_cast<int32_t>(whole);
    return true;
}

bool ToFloat(const QString& text, float* value)
{
    double number;
    // Out-of-range values are refused before the cast, because a double beyond the float range has
    // no float value to convert to.
    if (!ParseNumber(text, &number) || std::fabs(number) > FLT_MAX)
        return false;
    *value = static_cast<float>(number);
    return true;
}

QString CheckLimitTexts(const QString& functionLines, const QString& lineLength)
{
    QString notNumber = QStringLiteral("数字を入力してください。");
    QString invalid = QStringLiteral("入力された数値は無効です。");
    int32_t value;
    double number;
    // Only a truly empty text gets the "specify" message; a text of blanks reaches ParseNumber and
    // is reported as not a number.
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
    // The line length is checked only against its upper bound, which matches the INT32_MIN lower
    // bound that Load uses for A00099.
    if (!ToInt32(lineLength, &value) || value > kLineLengthMax)
        return invalid;
    return QString();
}

QString CheckCommentRateText(const QString& commentRate)
{
    double number;
    int32_t value;
    if (commentRate.trimmed().isEmpty())
        return QStringLiteral("コメント率を指定してください。");
    if (!ParseNumber(commentRate, &number))
        return QStringLiteral("数字を入力してください。");
    if (!ToInt32(commentRate, &value) || value < kCommentRateMin || value > kCommentRateMax)
        return QStringLiteral("入力された数値は無効です。");
    return QString();
}

QString ItemGroupCaption(int group)
{
    return group >= 0 && group < kItemPageCount ? QString::fromUtf8(kItemPageCaptions[group]) : QString();
}

Settings::Settings(const SettingsFiles& files, MessageBoxFunction show) : files_(files), show_(std::move(show))
{
}

Settings::Settings(std::function<SettingsFiles()> where, MessageBoxFunction show)
    : where_(std::move(where)),
      show_(std::move(show))
{
}

SettingsFiles Settings::Files() const
{
    // When a where_ function was given, it is called at every use, so each read or write finds the
    // files afresh; otherwise the fixed files_ serve.
    return where_ ? where_() : files_;
}

QString Settings::GetString(const QString& section, const QString& key) const
{
    return GetIniString(Files(), section, key, show_);
}

void Settings::WriteString(const QString& section, const QString& key, const QString& value) const
{
    WriteIniString(Files(), section, key, value);
}

// A value that came from a file behind the first is named with its file.
QString Settings::ReadValue(const QString& section, const QString& key)
{
    const SettingsFiles files = Files();
    QString from;
    QString text = GetIniString(files, section, key, show_, &from);
    // The answering file is kept only when it is not the first file, so Refuse adds a file name
    // only for values that came from a file behind it.
    answeredBy_ = from == files.file ? QString() : from;
    return text;
}

bool Settings::Refuse(const QString& section, const QString& key, const QString& text, const QString& why)
{
    loadFailure_ = QStringLiteral("[%1] %2=%3: %4").arg(section, key, text, why);
    if (!answeredBy_.isEmpty())
        loadFailure_ += QStringLiteral(" (%1)").arg(answeredBy_);
    return false;
}

// A value the settings dialog would not accept is refused like one that is no number.
bool Settings::ReadInt(const QString& section, const QString& key, int32_t* target, int32_t low, int32_t high)
{
    const QString text = ReadValue(section, key);
    int32_t value;
    if (!ToInt32(text, &value))
        return Refuse(section, key, text, QStringLiteral("数値ではありません。"));
    // Both bounds are inclusive: with 30..300, both "30" and "300.4" (rounded to 300) pass.
    if (value < low || value > high)
        return Refuse(section, key, text, QStringLiteral("%1 から %2 の範囲にありません。").arg(low).arg(high));
    *target = value;
    return true;
}

// A weight is taken off an axis of 100 at most once.
bool Settings::ReadWeight(const QString& section, const QString& key, float* target)
{
    const QString text = ReadValue(section, key);
    float value;
    if (!ToFloat(text, &value))
        return Refuse(section, key, text, QStringLiteral("数値ではありません。"));
    if (!(value >= 0 && value <= 100))
        return Refuse(section, key, text, QStringLiteral("0 から 100 の範囲にありません。"));
    *target = value;
    return true;
}

bool Settings::Load()
{
    loadFailure_.clear();
    const SettingsFiles files = Files();
    // Read as CP932, a UTF-8 file would garble every name: it is refused before any key is read,
    // and so is one behind it that answers for the keys the first lacks.
    for (const QString& file : files.Chain()) {
        if (!IsUtf8File(file))
            continue;
        const QString why =
            QStringLiteral("設定ファイルが UTF-8 で保存されています。Shift_JIS (CP932) で保存してください。");
        loadFailure_ = file == files.file ? why : why + QStringLiteral(" (%1)").arg(file);
        ShowMessage(show_, why + QLatin1Char('\n') + file, QStringLiteral("警告メッセージ"), MessageIcon::None);
        return false;
    }
    bool firstGroup = true;
    for (const std::vector<int>& group : ItemLoadGroups()) {
        for (int item : group)
            if (!ReadInt(kConfigSection, ItemKey('C', item), &ItemEnabled[item], INT32_MIN, INT32_MAX))
                return false;
        // The limits are read after the first group's flags and before its weights, so a bad limit
        // is reported ahead of any weight.
        if (firstGroup) {
            if (!ReadInt(kLimitsSection, ItemKey('A', 1), &FunctionLineLimit, kFunctionLinesMin, kFunctionLinesMax) ||
                !ReadInt(kLimitsSection, ItemKey('A', 7), &CommentRateLimit, kCommentRateMin, kCommentRateMax) ||
                !ReadInt(kLimitsSection, ItemKey('A', 99), &LineLengthLimit, INT32_MIN, kLineLengthMax))
                return false;
            firstGroup = false;
        }
        for (int item : group) {
            for (int axis = 0; axis < AXIS_COUNT; ++axis) {
                if (!ReadWeight(kWeightsSection, ItemKey(AxisLetter(axis), item), &RaderWeight[item][axis]))
                    return false;
            }
        }
    }
    // Reached only when every value converted and lay within its bounds.
    BuildRequest();
    return true;
}

void Settings::BuildRequest()
{
    int position = 0;
    // Example: items 1 and 99 set to 1 and item 7 set to 2 give ItemNo {1, 99, 0}. Only the
    // function-line and line-length limits are copied, and the comment-rate limit keeps whatever
    // Request held before.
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

bool Settings::SaveGroupEnabled(int group, const bool* ticked, int count)
{
    if (group < 0 || group >= kItemPageCount)
        return false;
    const int begin = ItemGroupStart[group];
    // ItemGroupStart has kItemPageCount + 1 entries, so group + 1 is always in range once group
    // has passed the check above.
    const int end = ItemGroupStart[group + 1];
    if (count != end - begin)
        return false;
    // All flags of the page are stored before the first key is written.
    for (int i = begin; i < end; ++i)
        ItemEnabled[ItemOrder[i]] = ticked[i - begin] ? 1 : 0;
    for (int i = begin; i < end; ++i)
        WriteString(kConfigSection, ItemKey('C', ItemOrder[i]),
                    ticked[i - begin] ? QStringLiteral("1") : QStringLiteral("0"));
    return true;
}

bool Settings::SaveLimits(const QString& functionLines, const QString& commentRate, const QString& lineLength)
{
    // Converts straight into the members, with no bounds checked here: when commentRate fails,
    // FunctionLineLimit has already changed.
    if (!ToInt32(functionLines, &FunctionLineLimit) || !ToInt32(commentRate, &CommentRateLimit) ||
        !ToInt32(lineLength, &LineLengthLimit))
        return false;
    // Each key is written in canonical form: " 45.6 " is saved as "46".
    WriteString(kLimitsSection, ItemKey('A', 1), QString::number(FunctionLineLimit));
    WriteString(kLimitsSection, ItemKey('A', 7), QString::number(CommentRateLimit));
    WriteString(kLimitsSection, ItemKey('A', 99), QString::number(LineLengthLimit));
    return true;
}
