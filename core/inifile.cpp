#include "inifile.h"

#include "file_policy.h"
#include "message.h"
#include "sjis.h"

#include <QFile>
#include <iterator>
#include <utility>
#include <vector>

namespace {

QString& WriteFailure()
{
    static QString failure;
    return failure;
}

void NoteWriteFailure(const QString& file, const QString& reason)
{
    if (WriteFailure().isEmpty())
        WriteFailure() = file + QStringLiteral(": ") + reason;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(const QByteArray& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Case-insensitive for ASCII letters only; a double-byte character is compared whole, so a
// trail byte that happens to be a letter is never folded.
bool EqualsNoCase(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (IsCp932LeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

struct Line {
    QByteArray text;    // without its line end
    QByteArray ending;  // "\r\n", "\n" or empty for a last line without one
};

std::vector<Line> SplitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    int start = 0;
    while (start < bytes.size()) {
        int newline = bytes.indexOf('\n', start);
        Line line;
        if (newline < 0) {
            line.text = bytes.mid(start);
            start = bytes.size();
        } else {
            line.text = bytes.mid(start, newline - start);
            line.ending = "\n";
            if (line.text.endsWith('\r')) {
                line.text.chop(1);
                line.ending = "\r\n";
            }
            start = newline + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line (trimmed), or false for any other line.
bool SectionName(const QByteArray& text, QByteArray* name)
{
    QByteArray t = TrimBlanks(text);
    if (!t.startsWith('['))
        return false;
    int close = t.indexOf(']');
    *name = TrimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// Splits an entry line at its first "="; false for blank lines, comments and lines without "=".
bool Entry(const QByteArray& text, QByteArray* key, QByteArray* value)
{
    QByteArray t = TrimBlanks(text);
    if (t.isEmpty() || t.startsWith(';'))
        return false;
    int equals = t.indexOf('=');
    if (equals < 0)
        return false;
    *key = TrimBlanks(t.left(equals));
    if (value)
        *value = TrimBlanks(t.mid(equals + 1));
    return !key->isEmpty();
}

// Index of the first "[section]" line, or -1; *end is the index of the next section's line
// (or the line count).
int FindSection(const std::vector<Line>& lines, const QByteArray& section, int* end)
{
    int begin = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        QByteArray name;
        if (!SectionName(lines[i].text, &name))
            continue;
        if (begin >= 0) {
            *end = i;
            return begin;
        }
        if (EqualsNoCase(name, section))
            begin = i;
    }
    *end = static_cast<int>(lines.size());
    return begin;
}

int FindKey(const std::vector<Line>& lines, int begin, int end, const QByteArray& key, QByteArray* value)
{
    for (int i = begin + 1; i < end; ++i) {
        QByteArray name;
        if (Entry(lines[i].text, &name, value) && EqualsNoCase(name, key))
            return i;
    }
    return -1;
}

}  // namespace

namespace {

// A file's sections in order, each with its entries in order: what the lookups above find,
// parsed once per content.
struct ParsedSection {
    QByteArray name;
    std::vector<std::pair<QByteArray, QByteArray>> entries;  // key, value
};

struct ParsedFile {
    QByteArray bytes;  // the content parsed
    std::vector<ParsedSection> sections;
};

void Parse(const QByteArray& bytes, ParsedFile* parsed)
{
    parsed->bytes = bytes;
    parsed->sections.clear();
    for (const Line& line : SplitLines(bytes)) {
        QByteArray name;
        QByteArray key;
        QByteArray value;
        if (SectionName(line.text, &name))
            parsed->sections.push_back({name, {}});
        else if (!parsed->sections.empty() && Entry(line.text, &key, &value))
            parsed->sections.back().entries.emplace_back(key, value);
    }
}

}  // namespace

bool ReadProfileString(const QString& file, const QByteArray& section, const QByteArray& key, QByteArray* value)
{
    // The file is read every time, as the classic functions do; only the parses of the last few
    // contents are kept (start-up reads hundreds of keys, from a veltro.ini and the files behind
    // it in turn).
    static ParsedFile parses[4];
    static size_t oldest = 0;
    QByteArray bytes;
    QString reason;
    if (!ReadDataFile(QFile::encodeName(file), kSettingsFileLimit, &bytes, &reason))
        return false;
    const ParsedFile* parsed = nullptr;
    for (const ParsedFile& kept : parses)
        if (!kept.bytes.isNull() && kept.bytes == bytes)
            parsed = &kept;
    if (!parsed) {
        Parse(bytes, &parses[oldest]);
        parsed = &parses[oldest];
        oldest = (oldest + 1) % std::size(parses);
    }
    for (const ParsedSection& candidate : parsed->sections) {
        if (!EqualsNoCase(candidate.name, section))
            continue;
        for (const auto& entry : candidate.entries) {
            if (EqualsNoCase(entry.first, key)) {
                *value = entry.second;
                return true;
            }
        }
        return false;  // only the first section of that name counts
    }
    return false;
}

bool WriteProfileString(const QString& file, const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    std::vector<Line> lines;
    QString reason;
    if (QFile::exists(file)) {
        QByteArray bytes;
        if (!ReadDataFile(QFile::encodeName(file), kSettingsFileLimit, &bytes, &reason)) {
            NoteWriteFailure(file, reason);
            return false;
        }
        lines = SplitLines(bytes);
    }
    // New lines follow the file's own line ends; CR LF for a new file.
    QByteArray newline = "\r\n";
    for (const Line& line : lines)
        if (!line.ending.isEmpty()) {
            newline = line.ending;
            break;
        }
    int end = 0;
    int begin = FindSection(lines, section, &end);
    if (begin < 0) {
        if (!lines.empty() && lines.back().ending.isEmpty())
            lines.back().ending = newline;
        lines.push_back({"[" + section + "]", newline});
        lines.push_back({key + "=" + value, newline});
    } else {
        QByteArray old;
        int at = FindKey(lines, begin, end, key, &old);
        if (at >= 0) {
            // Keep the line's indentation and its own spelling of the key.
            const QByteArray& text = lines[at].text;
            int indent = 0;
            while (indent < text.size() && IsBlank(text[indent]))
                ++indent;
            QByteArray name;
            Entry(text, &name, nullptr);
            lines[at].text = text.left(indent) + name + "=" + value;
        } else {
            // After the section's last non-blank line, so blank lines keep separating sections.
            int last = begin;
            for (int i = begin + 1; i < end; ++i)
                if (!TrimBlanks(lines[i].text).isEmpty())
                    last = i;
            if (lines[last].ending.isEmpty())
                lines[last].ending = newline;
            lines.insert(lines.begin() + last + 1, Line{key + "=" + value, newline});
        }
    }
    QByteArray bytes;
    for (const Line& line : lines)
        bytes += line.text + line.ending;
    // The user's own file: kept a link when it is one (a dotfile kept elsewhere).
    if (!WriteWholeFile(QFile::encodeName(file), bytes, {{}, true, true}, &reason)) {
        NoteWriteFailure(file, reason);
        return false;
    }
    return true;
}

QString TakeIniWriteFailure()
{
    return std::exchange(WriteFailure(), QString());
}

QByteArray CutToIniBuffer(const QByteArray& value)
{
    const int limit = kIniBufferSize - 1;
    int length = 0;
    while (length < value.size()) {
        int width = IsCp932LeadByte(static_cast<unsigned char>(value[length])) ? 2 : 1;
        if (length + width > limit)
            break;
        length += width;
    }
    return value.left(length);
}

QStringList SettingsFiles::Chain() const
{
    QStringList chain;
    for (const QString* one : {&file, &userCopy, &defaults})
        if (!one->isEmpty())
            chain.append(*one);
    return chain;
}

QString GetIniString(const SettingsFiles& files, const QString& section, const QString& key,
                     const MessageBoxFunction& show, QString* answeredBy)
{
    QByteArray sectionBytes;
    QByteArray keyBytes;
    QByteArray value;
    bool read = false;
    // A user's copy from an older version lacks the keys added since, a veltro.ini holds only
    // what it changes: the next file answers.
    if (ToCp932(section, &sectionBytes) && ToCp932(key, &keyBytes))
        for (const QString& file : files.Chain())
            if ((read = ReadProfileString(file, sectionBytes, keyBytes, &value))) {
                if (answeredBy)
                    *answeredBy = file;
                break;
            }
    value = CutToIniBuffer(value);
    if (!read || value.isEmpty()) {
        ShowMessage(show, QStringLiteral("GetIniString Error"), QStringLiteral("警告メッセージ"), MessageIcon::None,
                    MessageButtons::Ok);
        return QString();
    }
    int nul = value.indexOf('\0');
    if (nul >= 0)
        value.truncate(nul);
    return DecodeCp932Lossy(value);
}

void WriteIniString(const SettingsFiles& files, const QString& section, const QString& key, const QString& value)
{
    QByteArray sectionBytes;
    QByteArray keyBytes;
    QByteArray valueBytes;
    if (ToCp932(section, &sectionBytes) && ToCp932(key, &keyBytes) && ToCp932(value, &valueBytes))
        WriteProfileString(files.file, sectionBytes, keyBytes, valueBytes);
}

QString ItemKey(char letter, int itemNo)
{
    return QStringLiteral("%1%2").arg(QChar::fromLatin1(letter)).arg(itemNo, kItemKeyDigits, 10, QLatin1Char('0'));
}
