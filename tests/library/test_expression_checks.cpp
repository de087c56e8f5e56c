// Items 33, 34, 86, 102, 124 and 150: must-fire and must-not-fire snippets side by side,
// each checked as the whole result block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_runner.h"
#include "items.h"

// The six items exercised here; the last test passes Analysis_No33 through Analysis_No150 for
// these same six numbers.
DECLARE_ITEM(33);
DECLARE_ITEM(34);
DECLARE_ITEM(86);
DECLARE_ITEM(102);
DECLARE_ITEM(124);
DECLARE_ITEM(150);

namespace {

const std::string Inc = "行: インクリメントに置き換えられる箇所が見つかりました :[NG]\n";
const std::string IncOk = "  インクリメントに置き換えられる箇所は見つかりませんでした :[OK]\n";
const std::string Dec = "行: デクリメントに置き換えられる箇所が見つかりました :[NG]\n";
const std::string DecOk = "  デクリメントに置き換えられる箇所は見つかりませんでした :[OK]\n";
const std::string Zero = "行: 定数(0)で足し算されているところが見つかりました。[NG]\n";
const std::string ZeroOk = "  定数(0)で足し算されているところは見つかりませんでした。[OK]\n";

}  // namespace

// Items 33 and 34 flag += 1 and -= 1, and item 124 flags += 0, each at the line holding the
// constant. The operator is matched as the token + or - followed by =. Blanks or a comment between
// them still match, while ->, --, a negative constant, 10 or 1.0 do not.
TEST(ExpressionChecks, CompoundAssignmentOfAConstant)
{
    // In "x += += 1" the token after the first = is the second +, not 1. That token is consumed,
    // so the second += never starts a match and the case gives the OK line.
    ExpectItemBlocks({
        {"two on one line", 33, "\n\ni += 1; j += 1;\n", "      3 " + Inc + "      3 " + Inc, 2},
        {"blanks between operator and =", 33, "x +   = 1;\n", "      1 " + Inc, 1},
        {"comment inside the operator", 33, "x + /* c */ = 1;\n", "      1 " + Inc, 1},
        {"reported on the line of the constant", 33, "x +=\n\n   1;\n", "      3 " + Inc, 1},
        {"other constants and plain addition", 33, "x += 10;\nx += 1.0;\nx = x + 1;\nx -= 1;\n", IncOk, 0},
        {"in a comment or a directive", 33, "// x += 1;\n#define INC(x) x += 1\n", IncOk, 0},
        {"the token read after = is not looked at again", 33, "x += += 1;\n", IncOk, 0},
        {"decrement on line 1", 34, "x -= 1;\n", "      1 " + Dec, 1},
        {"arrow and decrement tokens are not the operator", 34, "p->n -= 1; p->n-- ; x -= -1;\n", "      1 " + Dec, 1},
        {"item 34 ignores +=", 34, "x += 1;\n", DecOk, 0},
        {"addition of 0 over two lines", 124, "x +=\n0;\n", "      2 " + Zero, 1},
        {"0.0, 00 and -= 0 are not", 124, "x += 0.0;\nx += 00;\nx -= 0;\nx += 1;\n", ZeroOk, 0},
    });
}

TEST(ExpressionChecks, MemsetClearingToZero)
{
    const std::string ng = "行: 配列の0クリアにmemsetを使用しています :[NG]\n";
    const std::string ok = "  配列の0クリアにmemsetを使用していません :[OK]\n";
    ExpectItemBlocks({
        {"plain call", 86, "memset(buf, 0, sizeof buf);\n", "      1 " + ng, 1},
        {"call over several lines", 86, "memset(buf,\n\n       0,\n       n);\n", "      3 " + ng, 1},
        {"bracketed first argument", 86, "memset((buf), 0, n);\n", "      1 " + ng, 1},
        {"two calls", 86, "memset(a, 0, n);\nx = 1;\nmemset(b, 0, n);\n", "      1 " + ng + "      3 " + ng, 2},
        {"other fill values", 86, "memset(buf, ' ', n);\nmemset(buf, 0x00, n);\nmemset(buf, 1, n);\n", ok, 0},
        {"first argument holding a comma", 86, "memset(f(a, b), 0, n);\n", ok, 0},
        {"declaration", 86, "void *memset(void *s, int c, size_t n);\n", ok, 0},
        {"not a call", 86, "p = memset; (memset)(buf, 0, n);\n", ok, 0},
        {"end of file inside the call", 86, "memset(buf,", ok, 0},
    });
}

// Only a token ending in = right before sprintf counts, with comments skipped. So += and "n ="
// across a comment are flagged at the sprintf line, while return, an opening parenthesis and ==
// are not.
TEST(ExpressionChecks, SprintfResultAssigned)
{
    const std::string ng = "行: sprintf 関数で戻り値が使用されています :[NG]\n";
    const std::string ok = "  sprintf 関数で戻り値は使用されていません :[OK]\n";
    ExpectItemBlocks({
        {"assigned", 102, "int n;\nn = sprintf(buf, \"%d\", 1);\n", "      2 " + ng, 1},
        {"compound assignment ends in =", 102, "n += sprintf(buf, \"x\");\n", "      1 " + ng, 1},
        {"comment between = and sprintf", 102, "n =\n/* why */\nsprintf(buf, \"x\");\n", "      3 " + ng, 1},
        {"first token of the file", 102, "sprintf(buf, \"x\");\n", ok, 0},
        {"return, condition and parenthesis", 102,
         "return sprintf(b, s);\nif (sprintf(b, s) < 0) {}\nn = (sprintf(b, s));\n", ok, 0},
        {"comparison is not assignment", 102, "if (n == sprintf(b, s)) {}\n", ok, 0},
    });
}

TEST(ExpressionChecks, OctalConstants)
{
    const std::string ng = "行: 8進数を使用しているところが見つかりました。[NG]\n";
    const std::string ok = "  8進数を使用しているところは見つかりませんでした。[OK]\n";
    ExpectItemBlocks({
        {"octal forms, 08 included", 150, "a = 00;\nb = 07 + 010;\nc = 08;\nd = 0777;\n",
         "      1 " + ng + "      2 " + ng + "      2 " + ng + "      3 " + ng + "      4 " + ng, 5},
        {"not octal", 150, "a = 0;\nb = 0.5;\nc = 0x1F;\nd = 1000;\ne = 0e1;\n", ok, 0},
        {"literals and comments", 150, "s = \"07\";\nc = '0';\n/* 07 */\n// 010\n#define M 0777\n", ok, 0},
    });
}

TEST(ExpressionChecks, MissingTokenFileFailsEachItem)
{
    ExpectReadFailures({{33, Analysis_No33},
                        {34, Analysis_No34},
                        {86, Analysis_No86},
                        {102, Analysis_No102},
                        {124, Analysis_No124},
                        {150, Analysis_No150}});
}
