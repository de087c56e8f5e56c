// The catalogue every list of items is derived from: the orders pinned once here, and the
// per-item texts checked against their own item.
#include "item_catalog.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <set>

namespace {

TEST(ItemCatalog, RequestOrderPagesAndLoadOrder)
{
    const std::vector<std::vector<int>> pages = {
        {1, 7, 85, 67, 95, 99},
        {166, 130, 161, 139, 97, 62, 63, 120, 157, 8, 112, 173},
        {33, 34},
        {124, 150},
        {13, 14, 15, 36, 168, 169, 86, 38, 103, 165, 164, 102},
        {16, 31, 76, 151, 32, 42, 172},
        {18},
        {24, 26, 167, 81, 111, 158},
    };
    // The load reads 158 with the second group, after 63, and not with the last.
    const std::vector<std::vector<int>> loadGroups = {
        {1, 7, 85, 67, 95, 99},
        {166, 130, 161, 139, 97, 62, 63, 158, 120, 157, 8, 112, 173},
        {33, 34},
        {124, 150},
        {13, 14, 15, 36, 168, 169, 86, 38, 103, 165, 164, 102},
        {16, 31, 76, 151, 32, 42, 172},
        {18},
        {24, 26, 167, 81, 111},
    };
    std::vector<std::vector<int>> derived;
    derived.reserve(kItemPageCount);
    for (int page = 0; page < kItemPageCount; ++page)
        derived.emplace_back(ItemOrder.begin() + ItemGroupStart[page], ItemOrder.begin() + ItemGroupStart[page + 1]);
    EXPECT_EQ(derived, pages);
    EXPECT_EQ(ItemLoadGroups(), loadGroups);

    const QStringList captions = {"規約",           "条件式",   "演算子", "変数",
                                  "ライブラリ関数", "繰り返し", "その他", "コンパイル前"};
    for (int page = 0; page < kItemPageCount; ++page)
        EXPECT_EQ(ItemGroupCaption(page), captions[page]) << page;
    EXPECT_TRUE(ItemGroupCaption(kItemPageCount).isEmpty());
}

// A caption or advice text in the wrong row would show beside another item's box.
TEST(ItemCatalog, EachCaptionNamesItsOwnNumber)
{
    std::set<int> numbers;
    for (const ItemEntry& entry : kItemCatalog) {
        EXPECT_TRUE(numbers.insert(entry.number).second) << entry.number;
        const QString caption = QString::fromUtf8(entry.caption);
        const qsizetype colon = caption.indexOf(QRegularExpression(QStringLiteral("[:：]")));
        ASSERT_GT(colon, 0) << entry.number;
        EXPECT_EQ(caption.left(colon).toInt(), entry.number) << qPrintable(caption);
        EXPECT_GT(QString::fromUtf8(entry.advice).size(), 10) << entry.number;
        EXPECT_EQ(FindItem(entry.number), &entry);
    }
    EXPECT_EQ(FindItem(2), nullptr);
}

TEST(ItemCatalog, BuiltInCaptionsKeepTheirExactText)
{
    // Colons half- and full-width, leading zeros on page 1 only, the typo of 173 kept.
    const struct {
        int item;
        const char* caption;
    } cases[] = {
        {1, "001:関数の行数"},
        {24, "24:全角スペースが使用されている"},
        {166, "166：if～elseif文でelse文がない"},
        {26, "26：中カッコ（” { ”'）の対応がとれている"},
        {173, "173：if文の条件式で真(0以外)をチェックするときに比較文が使用されえている"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FindItem(c.item)->caption, c.caption) << c.item;
}

// The documents that are not written by the build state the number of items in words; adding an
// item without them fails here (the package description and man pages take it from the build).
TEST(ItemCatalog, DocumentsStateTheItemCount)
{
    const struct {
        const char* file;  // from the source tree's top
        const char* text;  // %1: the count
    } cases[] = {
        {"README.md", "runs up to %1 numbered analysis items"}, {"README.ja.md", "%1 の解析項目"},
        {"docs/performance.md", "full %1-item analysis"},       {"docs/ja/ci.md", "同じ %1 項目"},
        {"frontend/app/help/index.html", "%1 の「解析項目」"},  {"frontend/app/help/index.html", "%1 項目すべて"},
    };
    for (const auto& c : cases) {
        QFile file(QStringLiteral(VELTRO_FIXTURES "/../../") + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        const QString text = QString::fromUtf8(file.readAll()).simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text).arg(kItemCount))) << c.file << ": " << c.text;
    }
}

}  // namespace
