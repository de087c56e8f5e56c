#include "core_test_support.h"
#include "resultfile.h"

namespace {

const QString kSeparator(107, QLatin1Char('-'));

// Blocks of items 1, 13, 173 and 62 as the library lays them out, CR LF on disk.
QStringList ResultLines()
{
    return {
        "",
        "【 解析番号: 1 】",
        "  関数の行数は 100 行以内です :[OK]",
        kSeparator,
        "",
        "【 解析番号: 13 】",
        "     12 行: malloc 関数が見つかりました :[NG]",
        kSeparator,
        "",
        "【 解析番号: 173 】",
        "  if文の条件式は問題ありません :[OK]",
        kSeparator,
        "",
        "【 解析番号: 62 】",
        "    123 行: switch 文に default がありません :[NG]",
        "  99999 行: switch 文に default がありません :[NG]",
        kSeparator,
    };
}

class ResultFileTest : public CoreTest {
protected:
    void Write(const QStringList& lines, const char* end = "\r\n")
    {
        WriteBytes(ResultFilePath(), Cp932(lines.join(QString::fromLatin1(end)) + end));
    }
};

TEST_F(ResultFileTest, WholeFileWithEmptyLinesAndSeparators)
{
    Write(ResultLines());
    QStringList lines;
    ASSERT_TRUE(ReadResultLines(ResultFilePath(), 0, &lines));
    EXPECT_EQ(ResultLines(), lines);
}

TEST_F(ResultFileTest, OneItemsBlockKeepsItem1ApartFrom13And173)
{
    Write(ResultLines());
    struct Case {
        int item;
        QStringList expected;
    } cases[] = {
        {1, {"", "【 解析番号: 1 】", "  関数の行数は 100 行以内です :[OK]"}},
        {13, {"", "【 解析番号: 13 】", "     12 行: malloc 関数が見つかりました :[NG]"}},
        {62,
         {"", "【 解析番号: 62 】", "    123 行: switch 文に default がありません :[NG]",
          "  99999 行: switch 文に default がありません :[NG]"}},
        {99, {}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        ASSERT_TRUE(ReadResultLines(ResultFilePath(), c.item, &lines));
        EXPECT_EQ(c.expected, lines) << c.item;
    }
}

TEST_F(ResultFileTest, BlockWithoutSeparatorRunsToTheEndAndLineFeedsAreAccepted)
{
    Write({"", "【 解析番号: 3 】", "解析番号 [3]の解析に失敗しました。"}, "\n");
    QStringList lines;
    ASSERT_TRUE(ReadResultLines(ResultFilePath(), 3, &lines));
    EXPECT_EQ(QStringList({"", "【 解析番号: 3 】", "解析番号 [3]の解析に失敗しました。"}), lines);
}

TEST_F(ResultFileTest, MissingFileFails)
{
    QStringList lines;
    EXPECT_FALSE(ReadResultLines(ResultFilePath(), 0, &lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(FindingLineNumberTest, FirstSevenCharactersTrimmedAndNumeric)
{
    struct Case {
        const char* entry;
        bool ok;
        int line;
    } cases[] = {
        {"    123 行: switch 文に default がありません :[NG]", true, 123},
        {"  99999 行: x :[NG]", true, 99999},
        {"  100000 行: x :[NG]", true, 10000},  // only five digits fit in seven characters
        {"      1 行:", true, 1},
        {"【 解析番号: 62 】", false, 0},
        {"  malloc 関数は見つかりませんでした :[OK]", false, 0},
        {"-----------", false, 0},
        {"", false, 0},
        {"       ", false, 0},
    };
    for (const Case& c : cases) {
        int line = -1;
        EXPECT_EQ(c.ok, FindingLineNumber(QString::fromUtf8(c.entry), &line)) << c.entry;
        if (c.ok)
            EXPECT_EQ(c.line, line) << c.entry;
    }
}

} // namespace
