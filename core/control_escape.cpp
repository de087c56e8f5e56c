#include "control_escape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool IsControl(char16_t c, bool keepLineFeeds)
{
    if (c == u'\t' || (c == u'\n' && keepLineFeeds))
        return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

QString EscapeControls(const QString& text, bool keepLineFeeds)
{
    const auto found = std::find_if(text.cbegin(), text.cend(),
                                    [keepLineFeeds](QChar c) { return IsControl(c.unicode(), keepLineFeeds); });
    if (found == text.cend())
        return text;
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!IsControl(u, keepLineFeeds))
            out += c;
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else
            out += (u < 0x80 ? QLatin1String("\\x") : QLatin1String("\\u")) +
                   QString::number(u, 16).toUpper().rightJustified(u < 0x80 ? 2 : 4, QLatin1Char('0'));
    }
    return out;
}

namespace {

// A byte that may need escaping: a C0 control, DEL, or the lead byte of a C1 control.
bool MayBeControl(unsigned char b)
{
    return b < 0x20 || b == 0x7F || b == 0xC2;
}

// Eight bytes at a step: true when none of them may be a control (the usual case).
bool WordIsPlain(const unsigned char* p)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const uint64_t below20 = (word - kOnes * 0x20) & ~word & kHighs;
    return (below20 | hasZero(word ^ (kOnes * 0x7F)) | hasZero(word ^ (kOnes * 0xC2))) == 0;
}

}  // namespace

QByteArray EscapeControlsUtf8(const QByteArray& utf8, bool keepLineFeeds)
{
    // Most result texts hold no control character at all: look before decoding.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.constData());
    const qsizetype size = utf8.size();
    bool any = false;
    qsizetype i = 0;
    while (i < size && !any) {
        if (i + 8 <= size && WordIsPlain(bytes + i)) {
            i += 8;
            continue;
        }
        const qsizetype end = std::min(size, i + 8);
        for (; i < end && !any; ++i) {
            const unsigned char b = bytes[i];
            if (!MayBeControl(b))
                continue;
            any = (b < 0x20 && b != '\t' && !(b == '\n' && keepLineFeeds)) || b == 0x7F ||
                  (b == 0xC2 && i + 1 < size && bytes[i + 1] <= 0x9F);
        }
    }
    return any ? EscapeControls(QString::fromUtf8(utf8), keepLineFeeds).toUtf8() : utf8;
}
