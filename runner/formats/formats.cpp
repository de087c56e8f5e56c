#include "formats.h"

#include "item_catalog.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

QString XmlEscaped(const QString& text, bool keepLineFeeds)
{
    const QString plain = EscapeControls(text, keepLineFeeds);
    QString out;
    out.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        const bool pair = c.isHighSurrogate() && i + 1 < plain.size() && plain[i + 1].isLowSurrogate();
        if (pair) {
            out += c;
            out += plain[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            out += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper();
        } else if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else if (c == u'"') {
            out += QLatin1String("&quot;");
        } else if (c == u'\t') {
            out += QLatin1String("&#9;");  // an attribute keeps its tab only as a reference
        } else {
            out += c;
        }
    }
    return out;
}

QString ReportPath(const InputFile& file)
{
    const QString relative = QDir::current().relativeFilePath(file.absolute);
    return relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..") ? file.absolute : relative;
}

ItemClass ClassOf(int item)
{
    struct PageClass {
        Weight weight;
        const char* quality;
        const char* attribute;
        const char* category;
    };
    // In the order of the settings pages (item_catalog.h).
    static const PageClass kPages[kItemPageCount] = {
        {Weight::Low, "MAINTAINABILITY", "CONVENTIONAL", "Style"},    // 規約
        {Weight::Medium, "RELIABILITY", "LOGICAL", "Bug Risk"},       // 条件式
        {Weight::Low, "MAINTAINABILITY", "CLEAR", "Clarity"},         // 演算子
        {Weight::Low, "MAINTAINABILITY", "CLEAR", "Clarity"},         // 変数
        {Weight::Medium, "SECURITY", "TRUSTWORTHY", "Security"},      // ライブラリ関数
        {Weight::Medium, "RELIABILITY", "LOGICAL", "Bug Risk"},       // 繰り返し
        {Weight::Low, "MAINTAINABILITY", "CONVENTIONAL", "Clarity"},  // その他
        {Weight::High, "RELIABILITY", "COMPLETE", "Bug Risk"},        // コンパイル前
    };
    for (const ItemEntry& entry : kItemCatalog)
        if (entry.number == item) {
            const PageClass& page = kPages[entry.page];
            return {page.weight, page.quality, page.attribute, page.category,
                    QString::fromUtf8(kItemPageCaptions[entry.page])};
        }
    // An item the catalogue does not know (a newer library's): ranked low, untagged.
    return {Weight::Low, "MAINTAINABILITY", "CONVENTIONAL", "Style", QString()};
}
