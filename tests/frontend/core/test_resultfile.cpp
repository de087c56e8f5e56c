#include "analysis_run.h"
#include "core_test_support.h"
#include "generated_sources.h"
#include "resultfile.h"

#include <QSet>
#include <unistd.h>

namespace {

const QString kSeparator(107, QLatin1Char('-'));

// Blocks of items 1, 13, 120, 7 and 62 as the library lays them out, with source text quoted
// in item 1's line that looks like a heading and a separator.
QStringList ResultLines()
{
    return {
        "",
        "【 解析番号: 1 】",
        "     40 行:  \"【 解析番号: 13 】\" 関数の行数は 31 行でした :[NG]",
        "  123456 行:  \"" + kSeparator + "\" 関数の行数は 40 行でした :[NG]",
        kSeparator,
        "",
        "【 解析番号: 13 】",
        "     12 行: malloc 関数が見つかりました :[NG]",
        kSeparator,
        "",
        "【 解析番号: 120 】",
        "      3 行: default の綴りが誤っています",
        kSeparator,
        "",
        "【 解析番号: 7 】",
        "  コメント率は  20 パーセントでした :[NG]",
        kSeparator,
        "",
        "【 解析番号: 62 】",
        "  switch 文のdefault 文検索で異常は見つかりませんでした。[OK]",
        kSeparator,
    };
}

struct Expected {
    int item;
    int request;
    QList<int> lines;
    QStringList messages;
};

void ExpectBlocks(const QList<ResultBlock>& blocks, const std::vector<Expected>& expected)
{
    ASSERT_EQ(expected.size(), size_t(blocks.size()));
    for (size_t b = 0; b < expected.size(); ++b) {
        const ResultBlock& block = blocks[static_cast<int>(b)];
        EXPECT_EQ(expected[b].item, block.item);
        EXPECT_EQ(expected[b].request, block.request);
        QList<int> lines;
        QStringList messages;
        for (const ResultFinding& finding : block.findings) {
            lines.append(finding.line);
            messages.append(finding.message);
        }
        EXPECT_EQ(expected[b].lines, lines) << "item " << block.item;
        if (!expected[b].messages.isEmpty()) {
            EXPECT_EQ(expected[b].messages, messages) << "item " << block.item;
        }
    }
}

TEST(ResultReaderTest, FindingsByLayoutInEitherEncoding)
{
    const QString text = ResultLines().join("\r\n") + "\r\n";
    // 2 is no item and writes no block; the blocks keep their places in the request.
    const QList<int> items = {1, 2, 13, 120, 7, 62};
    const std::vector<Expected> expected = {
        {1, 0, {40, 123456}, {}},
        {13, 2, {12}, {"malloc 関数が見つかりました"}},
        {120, 3, {3}, {"default の綴りが誤っています"}},
        {7, 4, {0}, {"コメント率は  20 パーセントでした"}},
        {62, 5, {}, {}},
    };
    ExpectBlocks(ReadResultBlocks(Cp932(text), items), expected);
    QByteArray utf8 = text.toUtf8();
    ExpectBlocks(ReadResultBlocks(utf8.replace("\r\n", "\n"), items, ResultEncoding::Utf8), expected);
}

TEST(ResultReaderTest, HeadingsCountOnlyWholeInRequestOrderAfterTheEmptyLine)
{
    struct Case {
        const char* label;
        QStringList lines;
        QList<int> items;
        std::vector<Expected> expected;
    } cases[] = {
        {"a heading inside text is no heading",
         {"", "【 解析番号: 1 】", "     40 行:  x【 解析番号: 13 】 関数の行数は 31 行でした :[NG]", kSeparator},
         {1, 13},
         {{1, 0, {40}, {}}}},
        {"a heading without the empty line before it is no heading",
         {"【 解析番号: 13 】", "     12 行: x :[NG]", kSeparator},
         {13},
         {}},
        {"an item twice gives two blocks",
         {"", "【 解析番号: 13 】", "      1 行: x :[NG]", kSeparator, "", "【 解析番号: 13 】", "      2 行: x :[NG]",
          "      2 行: x :[NG]", kSeparator},
         {13, 13},
         {{13, 0, {1}, {}}, {13, 1, {2, 2}, {}}}},
        {"items 26 and 167 judge the whole file; their OK lines and item 166's are no findings",
         {"", "【 解析番号: 26 】", "  中カッコ(｛ )の数に異常が見つかりました。[NG]", kSeparator, "",
          "【 解析番号: 167 】", "  カッコ(（ )の数に異常は見つかりませんでした。[OK]", kSeparator, "",
          "【 解析番号: 166 】", "if～else if 文でelse 文の未定義は見つかりませんでした :[OK]", kSeparator, "",
          "【 解析番号: 99 】", "  1行の文字(バイト)数に異常は見つかりませんでした :[OK]", kSeparator},
         {26, 167, 166, 99},
         {{26, 0, {0}, {"中カッコ(｛ )の数に異常が見つかりました。"}},
          {167, 1, {}, {}},
          {166, 2, {}, {}},
          {99, 3, {}, {}}}},
        {"a failed item's block has no findings and no block follows",
         {"", "【 解析番号: 13 】", "  12 行: x.c_token ファイルの読み込みに失敗しました",
          "解析番号 [13]の解析に失敗しました。"},
         {13, 62},
         {{13, 0, {}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectBlocks(ReadResultBlocks(Cp932(c.lines.join("\r\n") + "\r\n"), c.items), c.expected);
    }
}

TEST(ResultReaderTest, WholeOnlyWithEveryKnownItemsBlockClosed)
{
    const QStringList lines = ResultLines();
    struct Case {
        const char* label;
        QStringList lines;
        QList<int> items;
        bool whole;
    } cases[] = {
        {"every block", lines, {1, 13, 120, 7, 62}, true},
        {"an unknown item writes no block", lines, {1, 2, 13, 120, 7, 62}, true},
        {"the last block is missing", lines.mid(0, 17), {1, 13, 120, 7, 62}, false},
        {"the last block is cut short", lines.mid(0, 20), {1, 13, 120, 7, 62}, false},
        {"nothing at all", {}, {1}, false},
        {"nothing asked", {}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.whole, ResultIsWhole(Cp932(c.lines.join("\r\n") + "\r\n"), c.items)) << c.label;
}

// The library's log of a refused source: what it says, and nothing from anything else.
TEST(ResultReaderTest, RefusalFromTheLog)
{
    const QString literal = QStringLiteral("文字列または文字定数が行末で閉じられていない");
    const QString kanji = QStringLiteral("漢字コードが不正である");
    const struct {
        const char* label;
        QByteArray log;
        int line;
        Refusal reason;
    } cases[] = {
        {"unterminated literal", Cp932("12 行: " + literal + "\r\n"), 12, Refusal::UnterminatedLiteral},
        {"bad double-byte pair", Cp932("3 行: " + kanji + "\n"), 3, Refusal::BadDoubleByte},
        {"empty", QByteArray(), 0, Refusal::None},
        {"another reason", Cp932("3 行: ほかの理由\r\n"), 0, Refusal::None},
        {"no line", Cp932("行: " + kanji + "\r\n"), 0, Refusal::None},
        {"line 0", Cp932("0 行: " + kanji + "\r\n"), 0, Refusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TokenizeRefusal refusal = ReadRefusal(c.log);
        EXPECT_EQ(c.line, refusal.line);
        EXPECT_EQ(c.reason, refusal.reason);
    }
    EXPECT_EQ(QStringLiteral("12 行: ") + literal, RefusalText({12, Refusal::UnterminatedLiteral}));
    EXPECT_EQ(QString(), RefusalText({}));
}

class ResultViewTest : public CoreTest {
protected:
    void Write(const QStringList& lines, const char* end = "\r\n")
    {
        WriteBytes(ResultFilePath(), Cp932(lines.join(QString::fromLatin1(end)) + end));
    }
};

TEST_F(ResultViewTest, WholeFileOrOneBlockWithTheLinesOfItsFindings)
{
    Write(ResultLines());
    const QList<int> items = {1, 13, 120, 7, 62};
    struct Case {
        int item;
        QStringList lines;
        QList<int> numbers;
    } cases[] = {
        {0, ResultLines(), {0, 0, 40, 123456, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {13, {"", "【 解析番号: 13 】", "     12 行: malloc 関数が見つかりました :[NG]"}, {0, 0, 12}},
        {1, QStringList{""} + ResultLines().mid(1, 3), {0, 0, 40, 123456}},
        {62, {"", "【 解析番号: 62 】", "  switch 文のdefault 文検索で異常は見つかりませんでした。[OK]"}, {0, 0, 0}},
        {99, {}, {}},
    };
    for (const Case& c : cases) {
        ResultView view;
        ASSERT_TRUE(ReadResultView(ResultFilePath(), items, c.item, &view));
        EXPECT_EQ(c.lines, view.lines) << c.item;
        EXPECT_EQ(c.numbers, view.lineNumbers) << c.item;
    }
}

TEST_F(ResultViewTest, BlockWithoutSeparatorRunsToTheEndAndLineFeedsAreAccepted)
{
    Write(
        {"", "【 解析番号: 13 】", "a.c_token ファイルの読み込みに失敗しました", "解析番号 [13]の解析に失敗しました。"},
        "\n");
    ResultView view;
    ASSERT_TRUE(ReadResultView(ResultFilePath(), {13}, 13, &view));
    EXPECT_EQ(QStringList({"", "【 解析番号: 13 】", "a.c_token ファイルの読み込みに失敗しました",
                           "解析番号 [13]の解析に失敗しました。"}),
              view.lines);
}

// A byte that is not CP932 before a line break costs its own character only: the lines and
// the findings on them stay in step.
TEST_F(ResultViewTest, UndecodableBytesKeepTheLinesInStep)
{
    WriteBytes(ResultFilePath(), "\r\n" + Cp932("【 解析番号: 13 】") + "\r\n\x81\r\n" + Cp932("      7 行: x :[NG]") +
                                     "\xFD\r\n" + QByteArray(107, '-') + "\r\n");
    ResultView view;
    ASSERT_TRUE(ReadResultView(ResultFilePath(), {13}, 0, &view));
    EXPECT_EQ(QStringList({"", "【 解析番号: 13 】", "\uFFFD", "      7 行: x :[NG]\uFFFD", QString(107, '-')}),
              view.lines);
    EXPECT_EQ(QList<int>({0, 0, 0, 7, 0}), view.lineNumbers);
}

TEST_F(ResultViewTest, MissingFileFails)
{
    ResultView view;
    EXPECT_FALSE(ReadResultView(ResultFilePath(), {13}, 0, &view));
    EXPECT_TRUE(view.lines.isEmpty());
}

// The property that every output rests on: for every item of every source, the reader finds
// as many findings as the library counted.
TEST_F(ResultViewTest, FindingsEqualTheLibrarysCountsForEveryItem)
{
    SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
    const QString home = QDir::currentPath();
    ASSERT_EQ(0, chdir(QFile::encodeName(ProgramFolder).constData()));
    // Every item, an unknown number and one item twice; small limits so items 1, 7 and 99 fire.
    QList<int> items(std::begin(ItemOrder), std::end(ItemOrder));
    items.insert(3, 2);
    items.append(62);
    int analysed = 0;
    QSet<int> fired;  // items with a finding somewhere: the property must hold on real findings
    for (const auto& [name, bytes] : ReaderSources({VELTRO_FIXTURES "/golden", VELTRO_FUZZ_CORPUS}, 300)) {
        WriteBytes(ProgramFolder + "/source.c", bytes);
        AnalysisRequest request{};
        for (int i = 0; i < items.size(); ++i)
            request.ItemNo[i] = static_cast<uint32_t>(items[i]);
        request.FunctionLineLimit = 8;
        request.CommentRateLimit = 30;
        request.LineLengthLimit = 60;
        SetRequestPath(&request, ProgramFolder + "/source.c");
        ASSERT_TRUE(CallLibrary(&request));
        if (request.Status != 0)
            continue;  // an unterminated literal in the corpus
        ++analysed;
        const QList<ResultBlock> blocks = ReadResultBlocks(ReadBytes(ProgramFolder + "/AnalysisResult.txt"), items);
        ASSERT_EQ(items.size() - 1, blocks.size()) << name.constData();
        for (const ResultBlock& block : blocks) {
            EXPECT_TRUE(block.complete);
            if (name == "far_line.c" && block.item == 164) {
                EXPECT_EQ(123456, block.findings.value(0).line);
            }
            EXPECT_EQ(request.NgCount[block.request], block.findings.size())
                << name.constData() << " item " << block.item;
            if (!block.findings.isEmpty())
                fired.insert(block.item);
        }
    }
    EXPECT_GE(analysed, 300);
    EXPECT_EQ(kItemCount, fired.size());
    ASSERT_EQ(0, chdir(QFile::encodeName(home).constData()));
}

}  // namespace
