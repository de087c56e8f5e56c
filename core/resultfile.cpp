#include "resultfile.h"

#include "settings.h"
#include "sjis.h"
#include "veltro_result.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>

namespace {

// The grammar's texts are this file's UTF-8 literals (the header's note on character sets).
static_assert(sizeof(VELTRO_RESULT_LINE_MARK) == sizeof(" \xE8\xA1\x8C: "),
              "the result grammar's texts are UTF-8 here");

// The fixed texts the layout is recognised by, in the encoding of the text read.
struct Marks {
    QByteArray headingOpen;
    QByteArray headingClose;
    QByteArray lineMark;  // after a finding's number
    QByteArray separator;
};

const Marks& MarksFor(ResultEncoding encoding)
{
    static const auto make = [](ResultEncoding e) {
        const auto encode = [e](const char* utf8) {
            const QString text = QString::fromUtf8(utf8);
            QByteArray bytes;
            if (e == ResultEncoding::Utf8 || !ToCp932(text, &bytes))
                bytes = text.toUtf8();
            return bytes;
        };
        return Marks{encode(VELTRO_RESULT_HEADING_OPEN), encode(VELTRO_RESULT_HEADING_CLOSE),
                     encode(VELTRO_RESULT_LINE_MARK), QByteArray(VELTRO_RESULT_SEPARATOR)};
    };
    static const Marks cp932 = make(ResultEncoding::Cp932);
    static const Marks utf8 = make(ResultEncoding::Utf8);
    return encoding == ResultEncoding::Utf8 ? utf8 : cp932;
}

QString Decode(QByteArrayView bytes, ResultEncoding encoding)
{
    return encoding == ResultEncoding::Utf8 ? QString::fromUtf8(bytes) : DecodeCp932Lossy(bytes.toByteArray());
}

// The file's lines as byte views: split at LF, the CR of a CR LF dropped.
QList<QByteArrayView> SplitLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        start = next;
    }
    return lines;
}

bool IsHeading(QByteArrayView line, int item, const Marks& marks)
{
    if (!line.startsWith(marks.headingOpen) || !line.endsWith(marks.headingClose))
        return false;
    const QByteArrayView number =
        line.sliced(marks.headingOpen.size(), line.size() - marks.headingOpen.size() - marks.headingClose.size());
    return number == QByteArray::number(item);
}

// A finding on a line, with the number at any width: the source line, or -1 when the line is
// not of that form. The marks are ASCII or whole characters right after ASCII, so comparing
// bytes cannot land inside a double-byte character.
int NumberedLine(QByteArrayView line, const Marks& marks, qsizetype* textStart)
{
    const QByteArrayView indent(VELTRO_RESULT_FINDING_INDENT);
    if (!line.startsWith(indent))
        return -1;
    qsizetype i = indent.size();
    while (i < line.size() && line[i] == ' ')
        ++i;
    const qsizetype digits = i;
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (line[i] - '0'), INT_MAX);
    if (i == digits || !line.sliced(i).startsWith(marks.lineMark))
        return -1;
    *textStart = i + marks.lineMark.size();
    return static_cast<int>(value);
}

// A verdict on the whole file: the one kind of NG line written without a line number.
bool IsWholeFileVerdict(QByteArrayView line)
{
    return line.startsWith(VELTRO_RESULT_FINDING_INDENT) && line.endsWith(VELTRO_RESULT_NG);
}

// "gets 関数が見つかりました :[NG]" -> "gets 関数が見つかりました": the message without its
// closing punctuation and marker (one item's findings have no marker).
QString Message(QString text)
{
    const QLatin1String ng(VELTRO_RESULT_NG);
    text = text.trimmed();
    if (text.endsWith(ng))
        text.chop(ng.size());
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

bool KnownItem(int item)
{
    for (int known : ItemOrder)
        if (known == item)
            return true;
    return false;
}

}  // namespace

namespace {

// The walk both readings share; the findings are decoded only when `findings` is set.
QList<ResultBlock> Walk(QByteArrayView bytes, const QList<int>& items, ResultEncoding encoding, bool findings,
                        int* known)
{
    const Marks& marks = MarksFor(encoding);
    const QList<QByteArrayView> lines = SplitLines(bytes);
    QList<ResultBlock> blocks;
    *known = static_cast<int>(std::count_if(items.begin(), items.end(), KnownItem));
    int next = 0;  // index into items of the block to look for
    const auto seekKnown = [&] {
        while (next < items.size() && !KnownItem(items[next]))
            ++next;
    };
    seekKnown();
    for (int i = 0; i + 1 < lines.size() && next < items.size(); ++i) {
        // Between blocks the library writes only the empty line before each heading.
        if (!lines[i].isEmpty() || !IsHeading(lines[i + 1], items[next], marks))
            continue;
        ResultBlock block;
        block.item = items[next];
        block.request = next;
        block.heading = i + 1;
        int j = i + 2;
        for (; j < lines.size() && lines[j] != QByteArrayView(marks.separator); ++j) {
            if (!findings)
                continue;
            qsizetype textStart = 0;
            const int lineNo = NumberedLine(lines[j], marks, &textStart);
            if (lineNo >= 0 || IsWholeFileVerdict(lines[j])) {
                // Everything before the line mark is ASCII: its bytes are its characters.
                const QString raw = Decode(lines[j], encoding);
                const qsizetype textChar =
                    textStart - marks.lineMark.size() + QString::fromUtf8(VELTRO_RESULT_LINE_MARK).size();
                block.findings.append({std::max(lineNo, 0), Message(lineNo >= 0 ? raw.mid(textChar) : raw), raw, j});
            }
        }
        block.end = j;
        block.complete = j < lines.size();
        // A failed item's block holds its failure lines, which may quote a file name.
        if (!block.complete)
            block.findings.clear();
        blocks.append(block);
        i = j;
        ++next;
        seekKnown();
    }
    return blocks;
}

}  // namespace

QList<ResultBlock> ReadResultBlocks(QByteArrayView bytes, const QList<int>& items, ResultEncoding encoding)
{
    int known = 0;
    return Walk(bytes, items, encoding, true, &known);
}

bool ResultIsWhole(QByteArrayView bytes, const QList<int>& items, ResultEncoding encoding)
{
    int known = 0;
    const QList<ResultBlock> blocks = Walk(bytes, items, encoding, false, &known);
    return blocks.size() == known &&
           std::all_of(blocks.begin(), blocks.end(), [](const ResultBlock& block) { return block.complete; });
}

TokenizeRefusal ReadRefusal(QByteArrayView log)
{
    TokenizeRefusal refusal;
    const QString text = DecodeCp932Lossy(log.toByteArray()).trimmed();
    const QString mark = QString::fromUtf8(VELTRO_LOG_LINE_MARK);
    const qsizetype at = text.indexOf(mark);
    bool number = false;
    const int line = at > 0 ? text.left(at).toInt(&number) : 0;
    if (!number || line < 1)
        return refusal;
    const QString reason = text.mid(at + mark.size());
    if (reason == QString::fromUtf8(VELTRO_LOG_UNTERMINATED_LITERAL))
        refusal.reason = Refusal::UnterminatedLiteral;
    else if (reason == QString::fromUtf8(VELTRO_LOG_BAD_DOUBLE_BYTE))
        refusal.reason = Refusal::BadDoubleByte;
    else
        return refusal;
    refusal.line = line;
    return refusal;
}

QString RefusalText(const TokenizeRefusal& refusal)
{
    if (refusal.reason == Refusal::None)
        return QString();
    return QString::number(refusal.line) + QString::fromUtf8(VELTRO_LOG_LINE_MARK) +
           QString::fromUtf8(refusal.reason == Refusal::UnterminatedLiteral ? VELTRO_LOG_UNTERMINATED_LITERAL
                                                                            : VELTRO_LOG_BAD_DOUBLE_BYTE);
}

QString RefusalTextBeside(const QString& resultFilePath)
{
    QFile log(QFileInfo(resultFilePath).dir().filePath(QStringLiteral("AnalysisLog.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return RefusalText(ReadRefusal(log.read(4096)));
}

QList<int> RequestedItems(const AnalysisRequest& request)
{
    QList<int> items;
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0; ++i)
        items.append(static_cast<int>(request.ItemNo[i]));
    return items;
}

QStringList ResultLines(QByteArrayView bytes, ResultEncoding encoding)
{
    // Decoded at once (a conversion per line costs more than the lines), then split: line
    // breaks are ASCII and survive the decoding as they are.
    if (bytes.isEmpty())
        return {};
    QStringList lines = Decode(bytes, encoding).split(QLatin1Char('\n'));
    if (bytes.endsWith('\n'))
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

bool ReadResultView(const QString& path, const QList<int>& items, int itemNo, ResultView* view, bool ngOnly)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const bool read = file.error() == QFileDevice::NoError;
    const QStringList lines = ResultLines(bytes);
    const QList<ResultBlock> blocks = ReadResultBlocks(bytes, items);
    QList<int> numbers(lines.size(), 0);
    QList<bool> whole(lines.size(), false);
    for (const ResultBlock& block : blocks)
        for (const ResultFinding& finding : block.findings) {
            numbers[finding.rawIndex] = finding.line;
            whole[finding.rawIndex] = finding.line == 0;
        }
    if (itemNo == 0) {
        // An item that found nothing leaves out its whole block: the empty line before its
        // heading through its separator.
        QList<bool> keep(lines.size(), true);
        if (ngOnly)
            for (const ResultBlock& block : blocks)
                if (block.findings.isEmpty())
                    for (int i = std::max(block.heading - 1, 0); i <= block.end && i < lines.size(); ++i)
                        keep[i] = false;
        for (int i = 0; i < lines.size(); ++i)
            if (keep[i]) {
                view->lines.append(lines[i]);
                view->lineNumbers.append(numbers[i]);
                view->wholeFile.append(whole[i]);
            }
        return read;
    }
    for (const ResultBlock& block : blocks) {
        if (block.item != itemNo || (ngOnly && block.findings.isEmpty()))
            continue;
        view->lines.append(QString());
        view->lineNumbers.append(0);
        view->wholeFile.append(false);
        view->lines += lines.mid(block.heading, block.end - block.heading);
        view->lineNumbers += numbers.mid(block.heading, block.end - block.heading);
        view->wholeFile += whole.mid(block.heading, block.end - block.heading);
        break;
    }
    return read;
}
