// Items 26 and 167: whole-file counts of opening and closing brackets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_runner.h"
#include "items.h"

namespace {

const std::string BraceNg = "  中カッコ(｛ )の数に異常が見つかりました。[NG]\n";
const std::string BraceOk = "  中カッコ(｛ )の数に異常は見つかりませんでした。[OK]\n";
const std::string ParenNg = "  カッコ(（ )の数に異常が見つかりました。[NG]\n";
const std::string ParenOk = "  カッコ(（ )の数に異常は見つかりませんでした。[OK]\n";

} // namespace

TEST(BracketChecks, CountsOfOpeningAndClosingTokens)
{
    struct BracketCase {
        const char* label;
        std::string source;
        std::string braceLine; // item 26
        std::string parenLine; // item 167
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
        EXPECT_EQ(run.result, Block("【 解析番号: 26 】\n" + c.braceLine) + Block("【 解析番号: 167 】\n" + c.parenLine));
    }
}

TEST(BracketChecks, MissingTokenFileFailsEachItem)
{
    const uint32_t numbers[] = {26, 167};
    const VeltroItemFn functions[] = {Analysis_No26, Analysis_No167};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(numbers[i]);
        ScratchFolder folder;
        AnalysisRequest request{};
        EXPECT_EQ(functions[i]("missing_token", &request), -1);
        EXPECT_EQ(ReadFileBytes("AnalysisResult.txt"),
                  WithCrLf("【 解析番号: " + std::to_string(numbers[i]) +
                           " 】\nmissing_token ファイルの読み込みに失敗しました\n"));
    }
}

// The sixteen items of the expression, statement, text-level and bracket families in one
// request: each runs in request order with its own block, none disturbs another.
TEST(FourCheckFamilies, SixteenItemsInOneRequest)
{
    const std::string source =
        "/* sample */\n"                 // 1
        "#include <stdio.h>\n"           // 2
        "int f(int x)\n"                 // 3
        "{\n"                            // 4
        "  char b[8]; int n;\n"          // 5
        "  x += 1; x -= 1; x += 0;\n"    // 6
        "  memset(b, 0, 8);\n"           // 7
        "  n = sprintf(b, \"%d\", 010);\n" // 8
        "  if (x) goto out;\n"           // 9
        "spare:\n"                       // 10
        "out:\n"                         // 11
        "  return n　;\n"                // 12
        "}\n";                           // 13
    const std::vector<uint32_t> items = {33, 34, 86, 102, 124, 150, 16, 85, 151, 7, 24, 67, 95, 99, 26, 167};
    AnalysisRun run = RunAnalysis(WithCrLf(source), items, Limits{100, 30, 25});
    const std::string expected =
        Block("【 解析番号: 33 】\n      6 行: インクリメントに置き換えられる箇所が見つかりました :[NG]\n") +
        Block("【 解析番号: 34 】\n      6 行: デクリメントに置き換えられる箇所が見つかりました :[NG]\n") +
        Block("【 解析番号: 86 】\n      7 行: 配列の0クリアにmemsetを使用しています :[NG]\n") +
        Block("【 解析番号: 102 】\n      8 行: sprintf 関数で戻り値が使用されています :[NG]\n") +
        Block("【 解析番号: 124 】\n      6 行: 定数(0)で足し算されているところが見つかりました。[NG]\n") +
        Block("【 解析番号: 150 】\n      8 行: 8進数を使用しているところが見つかりました。[NG]\n") +
        Block("【 解析番号: 16 】\n      9 行: goto 文が見つかりました : [NG]\n") +
        Block("【 解析番号: 85 】\n      5 行: 1行に複数の文が記述されています :[NG]\n"
              "      6 行: 1行に複数の文が記述されています :[NG]\n"
              "      6 行: 1行に複数の文が記述されています :[NG]\n") +
        Block("【 解析番号: 151 】\n     10 行: 使用されていないラベルが見つかりました :[NG]\n") +
        Block("【 解析番号: 7 】\n  コメント率は  15 パーセントでした :[NG]\n") +
        Block("【 解析番号: 24 】\n     12 行: 全角スペースが見つかりました。[NG]\n") +
        Block("【 解析番号: 67 】\n  ファイル先頭行にコメントが見つかりました :[OK]\n") +
        Block("【 解析番号: 95 】\n     13 行:  ファイル最終行にコメントがありませんでした :[NG]\n") +
        Block("【 解析番号: 99 】\n      6 行:  1行の文字(バイト)数が 25 を超えています :[NG]\n"
              "      8 行:  1行の文字(バイト)数が 25 を超えています :[NG]\n") +
        Block("【 解析番号: 26 】\n  中カッコ(｛ )の数に異常は見つかりませんでした。[OK]\n") +
        Block("【 解析番号: 167 】\n  カッコ(（ )の数に異常は見つかりませんでした。[OK]\n");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 0, 1, 2, 0, 0}));
    EXPECT_EQ(run.result, expected);
}
