#include "sjis.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

const char kReplacementUtf8[] = "\xEF\xBF\xBD";
const size_t kPiece = 256;

// One lossy step: the undecodable byte becomes U+FFFD (only meaningful towards UTF-8).
qsizetype MarkOneByte(qsizetype, QByteArray* out)
{
    out->append(kReplacementUtf8);
    return 1;
}

}  // namespace

int Utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length;
    unsigned minimum;
    unsigned code;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        minimum = 0x80;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        minimum = 0x800;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool ConvertWith(const char* to, const char* from, const QByteArray& in, QByteArray* out, const BadSequence& onBad)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray result;
    result.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    bool ok = true;
    while (true) {
        char* outPtr = result.data() + used;
        size_t outLeft = static_cast<size_t>(result.size()) - used;
        // glibc converts through UCS-4 and, on a character the target lacks, converts again
        // from the start of what it was handed: a bounded piece keeps a text with many such
        // characters from costing the square of its length.
        const size_t piece = std::min(inLeft, kPiece);
        size_t pieceLeft = piece;
        const size_t rc = inLeft == 0 ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                      : iconv(cd, &inPtr, &pieceLeft, &outPtr, &outLeft);
        const int error = errno;
        inLeft -= piece - pieceLeft;
        used = static_cast<size_t>(outPtr - result.data());
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0 && piece == 0)
                break;
            continue;
        }
        if (error == E2BIG) {
            result.resize(result.size() * 2);
            continue;
        }
        if (error == EINVAL && inLeft > pieceLeft)
            continue;  // a character cut by the piece's end: the next piece starts with it
        // EILSEQ, or a truncated sequence at the end: the handler's stand-in, or the end.
        result.resize(static_cast<qsizetype>(used));
        const qsizetype skip = onBad ? onBad(inPtr - in.constData(), &result) : 0;
        if (skip <= 0 || static_cast<size_t>(skip) > inLeft) {
            ok = false;
            break;
        }
        used = static_cast<size_t>(result.size());
        inPtr += skip;
        inLeft -= static_cast<size_t>(skip);
        // Room for the rest as first estimated: within the buffer it already has, so a text
        // with a stand-in every few bytes is not copied over for each of them.
        result.resize(static_cast<qsizetype>(used) + static_cast<qsizetype>(inLeft) * 2 + 16);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    if (!ok)
        return false;
    result.resize(static_cast<qsizetype>(used));
    *out = result;
    return true;
}

bool ToCp932(const QString& text, QByteArray* out)
{
    return ConvertWith("CP932", "UTF-8", text.toUtf8(), out);
}

bool FromCp932(const QByteArray& bytes, QString* out)
{
    QByteArray utf8;
    if (!ConvertWith("UTF-8", "CP932", bytes, &utf8))
        return false;
    *out = QString::fromUtf8(utf8);
    return true;
}

QString DecodeCp932Lossy(const QByteArray& bytes)
{
    QByteArray utf8;
    ConvertWith("UTF-8", "CP932", bytes, &utf8, MarkOneByte);
    return QString::fromUtf8(utf8);
}

bool IsCp932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsUtf8Source(const QByteArray& bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* end = p + bytes.size();
    bool multiByte = false;
    while (p < end) {
        int length = Utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        p += length;
    }
    return multiByte;
}
