#include "source_saving.h"

#include "source_reading.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// How many differing lines the line match follows before it takes the rest as one change.
const int kMatchLimit = 2000;

int UnitSize(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf16Le:
    case SourceEncoding::Utf16Be: return 2;
    case SourceEncoding::Utf32Le:
    case SourceEncoding::Utf32Be: return 4;
    default: return 1;
    }
}

uint32_t UnitAt(const QByteArray& bytes, qsizetype at, int size, bool bigEndian)
{
    uint32_t unit = 0;
    for (int k = 0; k < size; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? k : size - 1 - k)]);
        unit = unit << 8 | byte;
    }
    return unit;
}

// ISO-2022-JP's character sets by their escapes: a line kept after an edited one may need its
// set selected again. 0: ASCII (or JIS-Roman, read alike).
int ModeOf(QByteArrayView escape)
{
    static const struct {
        const char* escape;
        int mode;
    } kModes[] = {
        {"\x1B(B", 0},  {"\x1B(J", 0},  {"\x1B(I", 1},  {"\x1B$@", 2},  {"\x1B$B", 2},
        {"\x1B$(B", 2}, {"\x1B$(O", 2}, {"\x1B$(Q", 2}, {"\x1B$(D", 3}, {"\x1B$(P", 4},
    };
    for (const auto& m : kModes)
        if (escape == QByteArrayView(m.escape))
            return m.mode;
    return -1;
}

QByteArrayView EscapeAt(const QByteArray& bytes, qsizetype at)
{
    for (qsizetype length : {3, 4})
        if (at + length <= bytes.size() && ModeOf(QByteArrayView(bytes).sliced(at, length)) >= 0)
            return QByteArrayView(bytes).sliced(at, length);
    return {};
}

// Pairs (i, j) of equal entries of a and b, in order, as many as there can be: Myers' walk
// over the differences, none kept past `limit` of them.
std::vector<std::pair<int, int>> CommonEntries(const std::vector<int>& a, const std::vector<int>& b, int limit)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int max = std::min(n + m, limit);
    const int offset = max + 1;
    std::vector<int> v(static_cast<size_t>(2 * max + 3), 0);
    std::vector<std::vector<int>> trace;
    for (int d = 0; d <= max; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]);
            int x = down ? v[offset + k + 1] : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x < n || y < m)
                continue;
            std::vector<std::pair<int, int>> pairs;
            for (int back = d; back > 0; --back) {
                const std::vector<int>& before = trace[back];
                const int kk = x - y;
                const bool wentDown = kk == -back || (kk != back && before[offset + kk - 1] < before[offset + kk + 1]);
                const int previousK = wentDown ? kk + 1 : kk - 1;
                const int previousX = before[offset + previousK];
                const int previousY = previousX - previousK;
                while (x > previousX && y > previousY)
                    pairs.push_back({--x, --y});
                x = previousX;
                y = previousY;
            }
            while (x > 0 && y > 0)
                pairs.push_back({--x, --y});
            std::reverse(pairs.begin(), pairs.end());
            return pairs;
        }
    }
    return {};
}

}  // namespace

EditableSource::EditableSource(const QByteArray& bytes, SourceEncoding encoding) : encoding_(encoding), original_(bytes)
{
    if (EncodeSource(QString(QChar(0xFEFF)), encoding, &bom_) && !bytes.startsWith(bom_))
        bom_.clear();
    lines_ = SplitSourceLines(DecodeSource(bytes, encoding));

    const int unit = UnitSize(encoding);
    const bool bigEndian = encoding == SourceEncoding::Utf16Be || encoding == SourceEncoding::Utf32Be;
    const bool iso = encoding == SourceEncoding::Iso2022Jp;
    const qsizetype size = bytes.size() - (bytes.size() - bom_.size()) % unit;
    int crlf = 0, lf = 0, cr = 0;
    QByteArray escape;  // the last that selected a set
    Line line;
    qsizetype start = bom_.size();
    for (qsizetype at = start; at < size; at += unit) {
        const uint32_t c = UnitAt(bytes, at, unit, bigEndian);
        if (iso && c == 0x1B) {
            const QByteArrayView found = EscapeAt(bytes, at);
            if (!found.isEmpty())
                escape = found.toByteArray();
            continue;
        }
        if (c != '\n' && c != '\r')
            continue;
        const bool pair = c == '\r' && at + 2 * static_cast<qsizetype>(unit) <= size &&
                          UnitAt(bytes, at + unit, unit, bigEndian) == '\n';
        ++(pair ? crlf : c == '\n' ? lf : cr);
        line.bytes = bytes.mid(start, at - start);
        line.end = bytes.mid(at, pair ? 2 * unit : unit);
        bytes_.append(line);
        at += pair ? unit : 0;
        start = at + unit;
        line.startMode = ModeOf(escape) < 0 ? 0 : ModeOf(escape);
        line.startEscape = escape;
    }
    line.bytes = bytes.mid(start);
    line.end.clear();
    bytes_.append(line);
    if (bytes_.size() != lines_.size())
        bytes_.clear();  // the decoding broke lines elsewhere: a save encodes the whole text
    if (crlf + lf + cr > 0)
        newLineEnd_ = crlf >= lf && crlf >= cr ? QStringLiteral("\r\n")
                      : lf >= cr               ? QStringLiteral("\n")
                                               : QStringLiteral("\r");
}

bool EditableSource::EncodeLine(const QString& text, QByteArray* out, int line, int* badLine,
                                QString* badCharacter) const
{
    if (EncodeSource(text, encoding_, out))
        return true;
    if (badLine)
        *badLine = line;
    if (badCharacter) {
        QByteArray ignored;
        for (qsizetype j = 0; j < text.size(); ++j) {
            const qsizetype length = text[j].isHighSurrogate() && j + 1 < text.size() ? 2 : 1;
            if (!EncodeSource(text.mid(j, length), encoding_, &ignored)) {
                *badCharacter = text.mid(j, length);
                break;
            }
            j += length - 1;
        }
    }
    return false;
}

bool EditableSource::Save(const QString& edited, QByteArray* out, int* badLine, QString* badCharacter) const
{
    const QStringList lines = edited.split(QLatin1Char('\n'));
    if (lines == lines_) {
        *out = original_;
        return true;
    }
    QByteArray newEnd;
    EncodeSource(newLineEnd_, encoding_, &newEnd);
    if (bytes_.isEmpty()) {
        QByteArray whole;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            QByteArray encoded;
            if (!EncodeLine(lines[k], &encoded, static_cast<int>(k + 1), badLine, badCharacter))
                return false;
            whole += encoded + (k + 1 < lines.size() ? newEnd : QByteArray());
        }
        *out = bom_ + whole;
        return true;
    }

    // A line is kept where its text and its being the last are unchanged: the last line is the
    // one without a line end.
    QHash<QString, int> ids;
    const auto key = [&ids](const QString& text, bool last) {
        const QString k = (last ? QStringLiteral("\x01") : QStringLiteral("\x02")) + text;
        const auto found = ids.constFind(k);
        return found != ids.constEnd() ? *found : *ids.insert(k, static_cast<int>(ids.size()));
    };
    std::vector<int> a, b;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        a.push_back(key(lines_[i], i + 1 == lines_.size()));
    for (qsizetype j = 0; j < lines.size(); ++j)
        b.push_back(key(lines[j], j + 1 == lines.size()));
    // The common ends first, so the walk only meets the edited middle.
    int head = 0;
    while (head < static_cast<int>(std::min(a.size(), b.size())) && a[head] == b[head])
        ++head;
    int tail = 0;
    while (tail < static_cast<int>(std::min(a.size(), b.size())) - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::vector<std::pair<int, int>> kept;
    kept.reserve(std::min(a.size(), b.size()));
    for (int k = 0; k < head; ++k)
        kept.push_back({k, k});
    for (const auto& [i, j] : CommonEntries(std::vector<int>(a.begin() + head, a.end() - tail),
                                            std::vector<int>(b.begin() + head, b.end() - tail), kMatchLimit))
        kept.push_back({head + i, head + j});
    for (int k = tail; k > 0; --k)
        kept.push_back({static_cast<int>(a.size()) - k, static_cast<int>(b.size()) - k});
    kept.push_back({static_cast<int>(a.size()), static_cast<int>(b.size())});  // the end

    const bool iso = encoding_ == SourceEncoding::Iso2022Jp;
    int mode = 0;
    QByteArray result = bom_;
    int i = 0;
    int j = 0;
    for (const auto& [keptI, keptJ] : kept) {
        // Lines i..keptI-1 became lines j..keptJ-1: each new line ends as the line it took the
        // place of, or as a new line does.
        for (int k = j; k < keptJ; ++k) {
            QByteArray encoded;
            if (!EncodeLine(lines[k], &encoded, k + 1, badLine, badCharacter))
                return false;
            if (iso && mode != 0)
                result += "\x1B(B";
            mode = 0;
            const int replaced = i + (k - j);
            const QByteArray end = k + 1 == lines.size()                                 ? QByteArray()
                                   : replaced < keptI && !bytes_[replaced].end.isEmpty() ? bytes_[replaced].end
                                                                                         : newEnd;
            result += encoded + end;
        }
        if (keptI < bytes_.size()) {
            const Line& line = bytes_[keptI];
            if (iso && mode != line.startMode)
                result += line.startEscape.isEmpty() ? QByteArray("\x1B(B") : line.startEscape;
            result += line.bytes + line.end;
            mode = keptI + 1 < bytes_.size() ? bytes_[keptI + 1].startMode : 0;
        }
        i = keptI + 1;
        j = keptJ + 1;
    }
    if (iso && mode != 0)
        result += "\x1B(B";  // the file ends in ASCII, as it did before the edit
    *out = result;
    return true;
}
