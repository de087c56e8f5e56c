// Items 26 and 167: whole-file counts of opening and closing brackets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_runner.h"
#include "items.h"

DECLARE_ITEM(26);
DECLARE_ITEM(167);

namespace {

const std::string BraceNg = "  中カッコ(｛ )の数に異常が見つかりました。[NG]\n";
const std::string BraceOk = "  中カッコ(｛ )の数に異常は見つかりませんでした。[OK]\n";
const std::string ParenNg = "  カッコ(（ )の数に異常が見つかりました。[NG]\n";
const std::string ParenOk = "  カッコ(（ )の数に異常は見つかりませんでした。[OK]\n";

}  // namespace

TEST(BracketChecks, CountsOfOpeningAndClosingTokens)
{
    struct BracketCase {
        const char* label;
        std::string source;
        std::string braceLine;  // item 26
        std::string parenLine;  // item 167
    } cases[] = {
        {"no brackets", "int a;\n", BraceOk, ParenOk},
        {"balanced", "int f(void)\n{\n  if ((a)) { g(); }\n}\n", BraceOk, ParenOk},
        {"closing before opening", "} {\n) (\n", BraceOk, ParenOk},
        {"one closing brace missing", "int f(void)\n{\n  if (a) {\n}\n", BraceNg, ParenOk},
        {"one closing parenthesis missing", "x = (a + (b);\n", BraceOk, ParenNg},
        {"inside literals", "s = \"(\";\nc = '{';\n", BraceOk, ParenOk},
        {"inside comments and directives", "/* { ( */\n// } )\n#define OPEN {\n  #define CALL f(\n", BraceOk, ParenOk},
        {"a directive after a TAB is code", "\t#define OPEN {\n\t#define CALL f(\n", BraceNg, ParenNg},
    };
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRun run = RunAnalysis(c.source, {26, 167});
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(run.counts, (std::vector<int32_t>{c.braceLine == BraceNg ? 1 : 0, c.parenLine == ParenNg ? 1 : 0}));
        EXPECT_EQ(run.result, Block(ItemHeader(26) + c.braceLine) + Block(ItemHeader(167) + c.parenLine));
    }
}

TEST(BracketChecks, MissingTokenFileFailsEachItem)
{
    ExpectReadFailures({{26, Analysis_No26}, {167, Analysis_No167}});
}

// The sixteen items of the expression, statement, text-level and bracket families in one
// request: each runs in request order with its own block, none disturbs another.
TEST(FourCheckFamilies, SixteenItemsInOneRequest)
{
    const std::string source = "/* sample */\n"                    // 1
                               "#include <stdio.h>\n"              // 2
                               "int f(int x)\n"                    // 3
                               "{\n"                               // 4
                               "  char b[8]; int n;\n"             // 5
                               "  x += 1; x -= 1; x += 0;\n"       // 6
                               "  memset(b, 0, 8);\n"              // 7
                               "  n = sprintf(b, \"%d\", 010);\n"  // 8
                               "  if (x) goto out;\n"              // 9
                               "spare:\n"                          // 10
                               "out:\n"                            // 11
                               "  return n　;\n"                   // 12
                               "}\n";                              // 13
    const std::vector<uint32_t> items = {33, 34, 86, 102, 124, 150, 16, 85, 151, 7, 24, 67, 95, 99, 26, 167};
    AnalysisRun run = RunAnalysis(WithCrLf(source), items, Limits{100, 30, 25});
    const std::string expected =
        Block(ItemHeader(33) + "      6 行: インクリメントに置き換えられる箇所が見つかりました :[NG]\n") +
        Block(ItemHeader(34) + "      6 行: デクリメントに置き換えられる箇所が見つかりました :[NG]\n") +
        Block(ItemHeader(86) + "      7 行: 配列の0クリアにmemsetを使用しています :[NG]\n") +
        Block(ItemHeader(102) + "      8 行: sprintf 関数で戻り値が使用されています :[NG]\n") +
        Block(ItemHeader(124) + "      6 行: 定数(0)で足し算されているところが見つかりました。[NG]\n") +
        Block(ItemHeader(150) + "      8 行: 8進数を使用しているところが見つかりました。[NG]\n") +
        Block(ItemHeader(16) + "      9 行: goto 文が見つかりました : [NG]\n") +
        Block(ItemHeader(85) + "      5 行: 1行に複数の文が記述されています :[NG]\n"
                               "      6 行: 1行に複数の文が記述されています :[NG]\n"
                               "      6 行: 1行に複数の文が記述されています :[NG]\n") +
        Block(ItemHeader(151) + "     10 行: 使用されていないラベルが見つかりました :[NG]\n") +
        Block(ItemHeader(7) + "  コメント率は  15 パーセントでした :[NG]\n") +
        Block(ItemHeader(24) + "     12 行: 全角スペースが見つかりました。[NG]\n") +
        Block(ItemHeader(67) + "  ファイル先頭行にコメントが見つかりました :[OK]\n") +
        Block(ItemHeader(95) + "     13 行:  ファイル最終行にコメントがありませんでした :[NG]\n") +
        Block(ItemHeader(99) + "      6 行:  1行の文字(バイト)数が 25 を超えています :[NG]\n"
                               "      8 行:  1行の文字(バイト)数が 25 を超えています :[NG]\n") +
        Block(ItemHeader(26) + "  中カッコ(｛ )の数に異常は見つかりませんでした。[OK]\n") +
        Block(ItemHeader(167) + "  カッコ(（ )の数に異常は見つかりませんでした。[OK]\n");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 0, 1, 2, 0, 0}));
    EXPECT_EQ(run.result, expected);
}
