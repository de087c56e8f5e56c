#include "source_encoding.h"

#include "jis.h"
#include "sjis.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace {

const char kSubstitute[] = "\x81\xAC";  // 〓, the customary stand-in of Shift_JIS text
const char kSubstituteUtf8[] = "\xE3\x80\x93";

struct Bom {
    SourceEncoding encoding;
    QByteArrayView bytes;
};

// ORDER: UTF-32LE's mark begins with UTF-16LE's.
const Bom kBoms[] = {
    {SourceEncoding::Utf8, QByteArrayView("\xEF\xBB\xBF", 3)},
    {SourceEncoding::Utf32Le, QByteArrayView("\xFF\xFE\x00\x00", 4)},
    {SourceEncoding::Utf32Be, QByteArrayView("\x00\x00\xFE\xFF", 4)},
    {SourceEncoding::Utf16Le, QByteArrayView("\xFF\xFE", 2)},
    {SourceEncoding::Utf16Be, QByteArrayView("\xFE\xFF", 2)},
};

qsizetype BomLength(const QByteArray& bytes, SourceEncoding encoding)
{
    for (const Bom& bom : kBoms)
        if (bom.encoding == encoding && bytes.startsWith(bom.bytes))
            return bom.bytes.size();
    return 0;
}

const unsigned char* Bytes(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// C text is mostly ASCII: in UTF-16 or UTF-32 without a mark, at least half of the code units
// of the file's start are an ASCII byte padded with NULs, which no CP932 file shows.
bool HasNulPattern(const QByteArray& bytes, int unit, int asciiAt)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) / unit * unit;
    if (n == 0 || bytes.size() % unit != 0)
        return false;
    const unsigned char* p = Bytes(bytes);
    qsizetype padded = 0;
    for (qsizetype i = 0; i < n; i += unit) {
        bool match = p[i + asciiAt] != 0 && p[i + asciiAt] < 0x80;
        for (int k = 0; k < unit && match; ++k)
            match = k == asciiAt || p[i + k] == 0;
        padded += match ? 1 : 0;
    }
    return padded * 2 >= n / unit;
}

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAsciiLetter(uint c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Valid UTF-8 whose every non-ASCII character takes two bytes could as well be pairs of
// half-width katakana in CP932 (ﾃｽ = C3 BD = ý). Each character votes: a Latin-1 sign (© ° ½)
// or a Latin letter inside a word of ASCII letters (Jörg) reads as UTF-8; anything else (ý
// alone, Greek-looking pairs, Arabic) reads as katakana. Ties stay with CP932.
bool ReadsAsUtf8(const QByteArray& bytes)
{
    QString ignored;
    if (!FromCp932(bytes, &ignored))
        return true;
    const QList<uint> codes = QString::fromUtf8(bytes).toUcs4();
    int utf8 = 0;
    int cp932 = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const uint c = codes[i];
        if (c < 0x80)
            continue;
        const bool sign = (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7;
        const bool inWord =
            c >= 0xC0 && c <= 0x24F &&
            ((i > 0 && IsAsciiLetter(codes[i - 1])) || (i + 1 < codes.size() && IsAsciiLetter(codes[i + 1])));
        (sign || inWord ? utf8 : cp932) += 1;
    }
    return utf8 > cp932;
}

int LineAt(const QByteArray& bytes, qsizetype offset)
{
    return static_cast<int>(QByteArrayView(bytes).first(offset).count('\n')) + 1;
}

int FirstInvalidUtf8Line(const QByteArray& bytes)
{
    const unsigned char* p = Bytes(bytes);
    const unsigned char* end = p + bytes.size();
    for (const unsigned char* q = p; q < end;) {
        const int length = Utf8SequenceLength(q, end);
        if (length == 0)
            return LineAt(bytes, q - p);
        q += length;
    }
    return 1;
}

// Counts the characters one pass replaces by 〓, keeping the first by line across passes (the
// EUC-JP pass and the CP932 pass after it count their own). Only a pass's first replacement
// needs its line: a file full of them costs a count each, not a count of lines each.
class Replacements {
public:
    Replacements(const QByteArray& text, SourceCopy* copy) : text_(text), copy_(copy) {}
    void Note(qsizetype offset, uint32_t code)
    {
        if (!seen_) {
            seen_ = true;
            const int line = LineAt(text_, offset);
            if (copy_->replaced == 0 || line < copy_->replacedLine) {
                copy_->replacedLine = line;
                copy_->replacedCode = code;
            }
        }
        ++copy_->replaced;
    }

private:
    const QByteArray& text_;
    SourceCopy* copy_;
    bool seen_ = false;
};

// iconv's CP932 writes YEN SIGN as 0x5C and OVERLINE as 0x7E, bytes the analysis reads as a
// backslash and a tilde: in a literal, "¥" would escape its closing quote. Neither has a CP932
// form of its own, so each becomes 〓 like any character CP932 lacks. The test that walks the
// whole table keeps this list complete.
const char* const kAsciiLookalikes[] = {"\xC2\xA5", "\xE2\x80\xBE"};

// The UTF-8 text with each look-alike replaced by 〓 (counted), or false when `strict` refuses
// one; the text is returned unchanged (shared) when it holds none.
bool ReplaceLookalikes(QByteArray* text, bool strict, SourceCopy* copy)
{
    bool any = false;
    for (const char* lookalike : kAsciiLookalikes)
        any = any || text->contains(lookalike);
    if (!any)
        return true;
    QByteArray out;
    out.reserve(text->size() + 16);
    const unsigned char* begin = Bytes(*text);
    const unsigned char* end = begin + text->size();
    Replacements replacements(*text, copy);
    for (const unsigned char* p = begin; p < end;) {
        const int length = std::max(1, Utf8SequenceLength(p, end));
        const QByteArrayView character(reinterpret_cast<const char*>(p), length);
        bool lookalike = false;
        for (const char* l : kAsciiLookalikes)
            lookalike = lookalike || character == QByteArrayView(l);
        if (lookalike) {
            const uint32_t code = QString::fromUtf8(character).toUcs4().value(0);
            if (strict) {
                copy->problem = CopyProblem::Unconvertible;
                copy->line = LineAt(*text, p - begin);
                copy->codePoint = code;
                return false;
            }
            replacements.Note(p - begin, code);
            out.append(kSubstituteUtf8);
        } else {
            out.append(character);
        }
        p += length;
    }
    *text = out;
    return true;
}

// UTF-8 text into CP932; a character CP932 cannot hold becomes 〓, or with `strict` stops it.
void Utf8ToCp932(QByteArray text, bool strict, SourceCopy* copy)
{
    if (!ReplaceLookalikes(&text, strict, copy))
        return;
    const unsigned char* end = Bytes(text) + text.size();
    Replacements replacements(text, copy);
    const BadSequence substitute = [&](qsizetype offset, QByteArray* out) -> qsizetype {
        const unsigned char* p = Bytes(text) + offset;
        const int length = Utf8SequenceLength(p, end);
        if (length == 0)
            return 0;
        const uint32_t code = QString::fromUtf8(reinterpret_cast<const char*>(p), length).toUcs4().value(0);
        if (strict) {
            copy->line = LineAt(text, offset);
            copy->codePoint = code;
            return 0;
        }
        replacements.Note(offset, code);
        out->append(kSubstitute);
        return length;
    };
    if (!ConvertWith("CP932", "UTF-8", text, &copy->bytes, substitute)) {
        copy->problem = CopyProblem::Unconvertible;
        copy->bytes.clear();
    }
}

uint32_t UndecodedCode(const unsigned char* p, int length)
{
    uint32_t code = kUndecodedBytes | static_cast<uint32_t>(length) << 24;
    for (int i = 0; i < length; ++i)
        code |= static_cast<uint32_t>(p[i]) << (8 * (length - 1 - i));
    return code;
}

// EUC-JP into the CP932 copy through Unicode, so that each character lands on its CP932 form
// (Japanese Windows' own rows included). A pair JIS leaves unassigned becomes 〓 like any
// character CP932 lacks; bytes without EUC-JP's structure (only when forced) refuse the file.
void EucJpToCp932(const QByteArray& euc, bool strict, SourceCopy* copy)
{
    const unsigned char* begin = Bytes(euc);
    const unsigned char* end = begin + euc.size();
    for (const unsigned char* p = begin; p < end;) {
        const int length = EucJpCharLength(p, end);
        if (length == 0) {
            copy->problem = CopyProblem::BadUnicode;
            copy->line = LineAt(euc, p - begin);
            return;
        }
        p += length;
    }
    Replacements replacements(euc, copy);
    const BadSequence substitute = [&](qsizetype offset, QByteArray* out) -> qsizetype {
        const int length = EucJpCharLength(begin + offset, end);
        const uint32_t code = UndecodedCode(begin + offset, length);
        if (strict) {
            copy->line = LineAt(euc, offset);
            copy->codePoint = code;
            return 0;
        }
        replacements.Note(offset, code);
        out->append(kSubstituteUtf8);
        return length;
    };
    QByteArray utf8;
    if (!ConvertWith("UTF-8", kEucJpIconv, euc, &utf8, substitute)) {
        copy->problem = CopyProblem::Unconvertible;
        return;
    }
    // The first pass's 〓 (U+3013) has a CP932 form: the second pass does not count it again.
    Utf8ToCp932(utf8, strict, copy);
}

// The lossy EUC-JP reading for display: each unassigned or broken character is U+FFFD.
QString DecodeEucJp(const QByteArray& euc)
{
    const unsigned char* begin = Bytes(euc);
    const unsigned char* end = begin + euc.size();
    QByteArray utf8;
    ConvertWith("UTF-8", kEucJpIconv, euc, &utf8, [&](qsizetype offset, QByteArray* out) -> qsizetype {
        out->append("\xEF\xBF\xBD");
        return std::max(1, EucJpCharLength(begin + offset, end));
    });
    return QString::fromUtf8(utf8);
}

const char* IconvName(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Utf16Le: return "UTF-16LE";
    case SourceEncoding::Utf16Be: return "UTF-16BE";
    case SourceEncoding::Utf32Le: return "UTF-32LE";
    case SourceEncoding::Utf32Be: return "UTF-32BE";
    default: return "UTF-8";
    }
}

// "U+00A9「©」", or for a character without a code point its bytes as the file has them:
// "EUC-JP で未定義のバイト列 AD A1".
QString CharacterText(uint32_t code, SourceEncoding encoding)
{
    if ((code & kUndecodedBytes) == 0) {
        const char32_t c = code;
        return QStringLiteral("U+%1「%2」")
            .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')), QString::fromUcs4(&c, 1));
    }
    const int length = static_cast<int>((code >> 24) & 0x7F);
    QStringList bytes;
    for (int i = length - 1; i >= 0; --i) {
        const uint32_t byte = (code >> (8 * i)) & 0xFF;
        // ISO-2022-JP writes the EUC-JP bytes without their high bit and without 0x8E / 0x8F.
        if (encoding == SourceEncoding::Iso2022Jp && (byte == 0x8E || byte == 0x8F) && i == length - 1 && length > 1)
            continue;
        const uint32_t shown = encoding == SourceEncoding::Iso2022Jp ? byte & 0x7F : byte;
        bytes << QString::number(shown, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return QStringLiteral("%1 で未定義のバイト列 %2").arg(EncodingLabel(encoding), bytes.join(QLatin1Char(' ')));
}

// Which of the two Japanese 8-bit readings of bytes without a mark: the one that holds
// together; where both do (short texts, half-width kana), the one that reads more like
// Japanese, CP932 on a tie. Neither: CP932 as before, said to be a guess.
SourceEncoding ChooseJapanese(const QByteArray& bytes, bool* assumed)
{
    const Plausibility cp932 = ReadAsCp932(bytes);
    const Plausibility eucJp = ReadAsEucJp(bytes);
    if (eucJp.valid && (!cp932.valid || eucJp.score > cp932.score)) {
        *assumed = eucJp.score < 0;
        return SourceEncoding::EucJp;
    }
    *assumed = !cp932.valid || cp932.score < 0;
    return SourceEncoding::Cp932;
}

}  // namespace

SourceEncoding DetectSourceEncoding(const QByteArray& bytes, bool* assumed)
{
    bool ignored = false;
    if (!assumed)
        assumed = &ignored;
    *assumed = false;
    for (const Bom& bom : kBoms)
        if (bytes.startsWith(bom.bytes))
            return bom.encoding;
    if (HasNulPattern(bytes, 4, 0))
        return SourceEncoding::Utf32Le;
    if (HasNulPattern(bytes, 4, 3))
        return SourceEncoding::Utf32Be;
    if (HasNulPattern(bytes, 2, 0))
        return SourceEncoding::Utf16Le;
    if (HasNulPattern(bytes, 2, 1))
        return SourceEncoding::Utf16Be;
    if (IsAscii(bytes)) {
        // ISO-2022-JP is 7-bit: its escapes tell it from ASCII (a terminal's ESC [ does not).
        if (!bytes.contains('\x1B'))
            return SourceEncoding::Ascii;
        QByteArray euc;
        bool designated = false;
        const bool whole = Iso2022JpToEucJp(bytes, &euc, &designated) < 0;
        *assumed = designated && !whole;
        return designated && whole ? SourceEncoding::Iso2022Jp : SourceEncoding::Ascii;
    }
    if (IsUtf8Source(bytes)) {
        // Japanese UTF-8 takes three bytes a character, which CP932 or EUC-JP text almost never
        // forms across a whole file.
        const unsigned char* p = Bytes(bytes);
        const unsigned char* end = p + bytes.size();
        for (; p < end; p += Utf8SequenceLength(p, end))
            if (*p >= 0xE0)
                return SourceEncoding::Utf8;
        if (ReadsAsUtf8(bytes))
            return SourceEncoding::Utf8;
    }
    return ChooseJapanese(bytes, assumed);
}

const char* EncodingName(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::Ascii: return "ascii";
    case SourceEncoding::Cp932: return "cp932";
    case SourceEncoding::Utf8: return "utf-8";
    case SourceEncoding::Utf16Le: return "utf-16le";
    case SourceEncoding::Utf16Be: return "utf-16be";
    case SourceEncoding::Utf32Le: return "utf-32le";
    case SourceEncoding::Utf32Be: return "utf-32be";
    case SourceEncoding::EucJp: return "euc-jp";
    case SourceEncoding::Iso2022Jp: break;
    }
    return "iso-2022-jp";
}

QString EncodingLabel(SourceEncoding encoding)
{
    if (encoding == SourceEncoding::Cp932)
        return QStringLiteral("Shift_JIS (CP932)");
    return QString::fromLatin1(EncodingName(encoding)).toUpper();
}

SourceCopy MakeSourceCopy(const QByteArray& fileBytes, InputEncoding choice, bool strict)
{
    SourceCopy copy;
    switch (choice) {
    case InputEncoding::Auto: copy.encoding = DetectSourceEncoding(fileBytes, &copy.assumed); break;
    case InputEncoding::Cp932: copy.encoding = SourceEncoding::Cp932; break;
    case InputEncoding::Utf8: copy.encoding = SourceEncoding::Utf8; break;
    case InputEncoding::EucJp: copy.encoding = SourceEncoding::EucJp; break;
    case InputEncoding::Iso2022Jp: copy.encoding = SourceEncoding::Iso2022Jp; break;
    }
    const QByteArray text = fileBytes.mid(BomLength(fileBytes, copy.encoding));
    switch (copy.encoding) {
    case SourceEncoding::Ascii:
    case SourceEncoding::Cp932: copy.bytes = fileBytes; break;
    case SourceEncoding::Utf8:
        if (!IsAscii(text) && !IsUtf8Source(text)) {
            copy.problem = CopyProblem::NotUtf8;
            copy.line = FirstInvalidUtf8Line(fileBytes);
            return copy;
        }
        Utf8ToCp932(text, strict, &copy);
        break;
    case SourceEncoding::EucJp: EucJpToCp932(text, strict, &copy); break;
    case SourceEncoding::Iso2022Jp: {
        QByteArray euc;
        bool designated = false;
        QList<StandIn> standIns;
        const qsizetype bad = Iso2022JpToEucJp(text, &euc, &designated, &standIns);
        if (bad >= 0) {
            copy.problem = CopyProblem::BadUnicode;
            copy.line = LineAt(text, bad);
            return copy;
        }
        if (!standIns.isEmpty() && strict) {
            copy.problem = CopyProblem::Unconvertible;
            copy.line = LineAt(euc, standIns[0].offset);
            copy.codePoint = standIns[0].code;
            return copy;
        }
        Replacements replacements(euc, &copy);
        for (const StandIn& standIn : standIns)
            replacements.Note(standIn.offset, standIn.code);
        EucJpToCp932(euc, strict, &copy);
        break;
    }
    default: {
        QByteArray utf8;
        const BadSequence stop = [&copy](qsizetype, QByteArray* out) -> qsizetype {
            copy.line = static_cast<int>(out->count('\n')) + 1;
            return 0;
        };
        if (!ConvertWith("UTF-8", IconvName(copy.encoding), text, &utf8, stop)) {
            copy.problem = CopyProblem::BadUnicode;
            return copy;
        }
        Utf8ToCp932(utf8, strict, &copy);
        break;
    }
    }
    if (copy.problem != CopyProblem::None) {
        copy.bytes.clear();
        return copy;
    }
    // A lone CR ends a line for a compiler but not for the analysis, which would read two lines
    // as one: the copy ends it with LF (CP932 never has 0x0D inside a character).
    for (qsizetype cr = copy.bytes.indexOf('\r'); cr >= 0; cr = copy.bytes.indexOf('\r', cr + 1))
        if (cr + 1 == copy.bytes.size() || copy.bytes[cr + 1] != '\n')
            copy.bytes[cr] = '\n';
    const qsizetype nul = copy.bytes.indexOf('\0');
    if (nul >= 0)
        copy.nulLine = LineAt(copy.bytes, nul);
    return copy;
}

QString DecodeSource(const QByteArray& bytes, SourceEncoding encoding)
{
    const QByteArray text = bytes.mid(BomLength(bytes, encoding));
    switch (encoding) {
    case SourceEncoding::Ascii:
    case SourceEncoding::Cp932: return DecodeCp932Lossy(text);
    case SourceEncoding::Utf8: return QString::fromUtf8(text);
    case SourceEncoding::EucJp: return DecodeEucJp(text);
    case SourceEncoding::Iso2022Jp: {
        QByteArray euc;
        bool designated = false;
        Iso2022JpToEucJp(text, &euc, &designated);
        return DecodeEucJp(euc);
    }
    default: break;
    }
    QStringDecoder decoder(IconvName(encoding));
    return decoder.decode(text);
}

bool EncodeSource(const QString& text, SourceEncoding encoding, QByteArray* out)
{
    switch (encoding) {
    case SourceEncoding::Ascii:
    case SourceEncoding::Cp932: return ToCp932(text, out);
    case SourceEncoding::Utf8: *out = text.toUtf8(); return true;
    case SourceEncoding::EucJp: return ConvertWith(kEucJpIconv, "UTF-8", text.toUtf8(), out);
    case SourceEncoding::Iso2022Jp: {
        QByteArray euc;
        if (!ConvertWith(kEucJpIconv, "UTF-8", text.toUtf8(), &euc))
            return false;
        *out = EucJpToIso2022Jp(euc);
        return true;
    }
    default: break;
    }
    QStringEncoder encoder(IconvName(encoding));
    *out = encoder.encode(text);
    return !encoder.hasError();
}

QString AssumedNotice(const SourceCopy& copy)
{
    if (!copy.assumed)
        return QString();
    return QStringLiteral("文字コードを判別できませんでした。%1 とみなして解析しました。")
        .arg(EncodingLabel(copy.encoding));
}

QString ReplacedNotice(const SourceCopy& copy)
{
    if (copy.replaced == 0)
        return QString();
    return QStringLiteral("Shift_JIS (CP932) にない文字 %1 個を「〓」に置き換えて解析しました (最初は %2 行目の %3)。")
        .arg(copy.replaced)
        .arg(copy.replacedLine)
        .arg(CharacterText(copy.replacedCode, copy.encoding));
}

QString NulNotice(int line)
{
    return QStringLiteral("%1 行目に NUL 文字があります。その行の NUL より後ろはどの解析項目からも見えません。")
        .arg(line);
}

QString ProblemText(const SourceCopy& copy)
{
    switch (copy.problem) {
    case CopyProblem::None: break;
    case CopyProblem::NotUtf8: return QStringLiteral("%1 行目が UTF-8 として正しくありません。").arg(copy.line);
    case CopyProblem::BadUnicode:
        return QStringLiteral("%1 行目が %2 として正しくありません。").arg(copy.line).arg(EncodingLabel(copy.encoding));
    case CopyProblem::Unconvertible:
        if ((copy.codePoint & kUndecodedBytes) != 0)
            return QStringLiteral("%1 行目の %2 は Shift_JIS (CP932) に変換できません。")
                .arg(copy.line)
                .arg(CharacterText(copy.codePoint, copy.encoding));
        return QStringLiteral("%1 行目の文字 %2は Shift_JIS (CP932) に変換できません。")
            .arg(copy.line)
            .arg(CharacterText(copy.codePoint, copy.encoding));
    }
    return QString();
}
