/*
 * Holds the helpers the output formats share. Text is escaped for XML after EscapeControls has
 * handled control characters. A file gets the path the CI formats print. An item is ranked by the
 * settings page its catalogue entry sits on.
 */
#include "formats.h"

#include "item_catalog.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

QString XmlEscaped(const QString& text, bool keepLineFeeds)
{
    const QString plain = EscapeControls(text, keepLineFeeds);
    QString out;
    out.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        // The bounds check lets a high surrogate at the very end fall through to the
        // lone-surrogate case.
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
    // A path outside the current folder comes out as "..", or starts with "../". Run in /src,
    // /src/a/b.c gives "a/b.c", while /other/c.c would give "../other/c.c" and so is reported as
    // "/other/c.c".
    return relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..") ? file.absolute : relative;
}

// Searches the catalogue linearly, and the first entry with the item's number decides. kPages is
// indexed by that entry's page, so it needs one row per page, in page order.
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
