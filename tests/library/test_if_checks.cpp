// The six if-condition items: which ifs each reports, and on which line. Every case
// compares the item's whole block in the result file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_runner.h"

namespace {

// One entry per item this file checks: the item number, the finding format whose %5d takes the
// line number, and the line written when the item finds nothing. ExpectLineCases and ItemBlock
// both look entries up by item number.
const std::vector<ItemTexts> Texts = {
    {8, "  %5d 行: if 文で定数の比較が見つかりました :[NG]\n", "  if 文で定数との比較は見つかりませんでした :[OK]\n"},
    {97, "  %5d 行: if文の条件式でNOT以外で偽(0)をチェックしています :[NG]\n",
     "  if文の条件式でNOT以外で偽(0)をチェックしていません :[OK]\n"},
    {130, "  %5d 行: if 文の条件式で =! が見つかりました。[NG]\n",
     "  if 文の条件式で =! は見つかりませんでした。[OK]\n"},
    {139, "  %5d 行: if 文の直後にセミコロン(；) が見つかりました。[NG]\n",
     "  if 文の直後にセミコロン(；) は見つかりませんでした。[OK]\n"},
    {161, "  %5d 行: if 文の条件式で代入(=) が見つかりました。[NG]\n",
     "  if 文の条件式で代入(=) は見つかりませんでした。[OK]\n"},
    {173, "  %5d 行: if文の条件式で真(0以外)をチェックするときに比較文(!=)が使用されています :[NG]\n",
     "  if文の条件式で真(0以外)をチェックするときに比較文(!=)は使用されていませんでした :[OK]\n"},
};

// Binds this file's Texts, so each case only names its item, source and expected finding lines.
void ExpectCases(const std::vector<LineCase>& cases)
{
    ExpectLineCases(Texts, cases);
}

// Builds one item's expected block for the all-items test: the header, then the finding lines made
// from that item's texts for the given line numbers, wrapped by Block.
std::string ItemBlock(uint32_t item, const std::vector<int>& ngLines)
{
    for (const ItemTexts& t : Texts)
        if (t.item == item)
            return Block(ItemHeader(item) + FindingLines(t.ngFormat, t.okLine, ngLines));
    // Returned for an item with no Texts entry, in place of a block, so the missing entry shows in
    // the compared text.
    return "no texts for this item\n";
}

}  // namespace

TEST(IfConditionChecks, Item8JudgesTheFirstEqualityOnly)
{
    ExpectCases({
        {"decimal constant", 8, "x = 1;\nif (n == 10) f();\n", {2}},
        {"line of the constant", 8, "if (n ==\n\n    10)\n    f();\n", {3}},
        {"named constant", 8, "if (n == MAX) f();\n", {}},
        {"constant on the left", 8, "if (10 == n) f();\n", {}},
        {"only the first == is judged", 8, "if (a == b && n == 10) f();\n", {}},
        {"parentheses around the constant", 8, "if (x == (3)) f();\n", {1}},
        {"10L arrives as 10 and L", 8, "if (x == 10L) f();\n", {1}},
        {"not decimal-digit tokens",
         8,
         "if (x == -1) a();\nif (x == 0x10) b();\nif (x == 1.5) c();\nif (x == 'a') d();\n",
         {}},
        {"else if and several ifs", 8, "if (a == 1) x();\nelse if (b == c) y();\nelse if (d == 2) z();\n", {1, 3}},
        {"loose walk needs no parenthesis", 8, "if x == 5;\n", {1}},
        {"a ) below depth 0 closes the loose walk", 8, "if x) == 5;\n", {}},
        {"condition cut off by the end of the file", 8, "if (n ==\n", {}},
    });
}

TEST(IfConditionChecks, Items97And173FindZeroNextToTheOperator)
{
    ExpectCases({
        {"x == 0", 97, "if (x == 0) f();\n", {1}},
        {"0 == x, line of the ==", 97, "if (0\n\n   == x) f();\n", {3}},
        {"x == 0, line of the 0", 97, "if (x ==\n    0) f();\n", {2}},
        {"parentheses do not separate", 97, "if (f(0) == y) g();\n", {1}},
        {"a bracket does", 97, "if (a[0] == b) g();\n", {}},
        {"comparison of two names", 97, "if (a == b) g();\n", {}},
        {"negation", 97, "if (!x) g();\n", {}},
        {"!= is not item 97's", 97, "if (p != 0) g();\n", {}},
        {"one finding per if", 97, "if (x == 0 || y == 0) g();\nif (z == 0) h();\n", {1, 2}},
        {"p != 0", 173, "if (p != 0) g();\n", {1}},
        {"p != NULL", 173, "if (p != NULL) g();\n", {}},
        {"call result", 173, "if (f(0) != y) g();\n", {1}},
        {"0 != p over lines", 173, "if (0\n\n    != p) g();\n", {3}},
        {"== is not item 173's", 173, "if (x == 0) g();\n", {}},
    });
}

TEST(IfConditionChecks, Item130ReportsAssignmentFollowedByNot)
{
    ExpectCases({
        {"a =! b", 130, "if (a =! b) f();\n", {1}},
        {"a = !b", 130, "if (a = !b) f();\n", {1}},
        {"a != b", 130, "if (a != b) f();\n", {}},
        {"a == !b", 130, "if (a == !b) f();\n", {}},
        {"line of the (", 130, "x = 1;\nif\n(a\n =! b) f();\n", {3}},
        {"two in one condition", 130, "if (a =! b && c =! d) f();\n", {1, 1}},
        {"strict walk wants a (", 130, "if a =! b;\n", {}},
        {"two = tokens before the !", 130, "if (a =\n     =! b) f();\n", {}},
    });
}

TEST(IfConditionChecks, Item139ReportsAnEmptyStatement)
{
    // The look skips braces after the condition and reports when the first other token is a
    // semicolon, so '{}' and '{{}}' pass but '{{ ; } y(); }' is reported. A closing brace that
    // belongs outside the if ends the look.
    ExpectCases({
        {"semicolon on line 5", 139, "\n\n\n\nif (x);\n", {5}},
        {"empty braces hold no semicolon",
         139,
         "if (x) {} else { y(); }\nif (a == b) { /* nothing */ } else\n c();\nif (y) {{}}\n",
         {}},
        {"braces holding a semicolon", 139, "if (x) { ; }\nif (y) {{ ; }}\n", {1, 2}},
        {"semicolon after braces only", 139, "if (x) {{ ; } y(); }\n", {1}},
        {"statement with a call", 139, "if (x) { y(); }\nif (x) y();\n", {}},
        {"nested if examined in turn", 139, "if (a) {\n    if (b);\n}\n", {2}},
        {"line of the (", 139, "x = 1;\nif\n(a &&\n b);\n", {3}},
        {"condition at the end of the file", 139, "if (a)\n", {}},
        {"unmatched } ends the look", 139, "{\n    if (x)\n}\n;\n", {}},
    });
}

TEST(IfConditionChecks, Item161ReportsAssignmentUnlessACall)
{
    // One finding per if, on the line of the '(', for '=' or a compound assignment; an assignment
    // whose value comes from a call, as in the fopen and getchar forms, passes.
    ExpectCases({
        {"x = y", 161, "if (x = y) f();\n", {1}},
        {"reported once", 161, "if (x = y && z = w) f();\n", {1}},
        {"value of a call", 161, "if (ok = check(a)) f();\n", {}},
        {"fopen idiom", 161, "if ((fp = fopen(name, mode)) == NULL) f();\n", {}},
        {"getchar idiom", 161, "if ((c = getchar()) != EOF) f();\n", {}},
        {"compound assignment", 161, "if (n += 1) f();\n", {1}},
        {"comparisons", 161, "if (a == b || a <= c || a != d) f();\n", {}},
        {"line of the (", 161, "x = 1;\nif\n(a &&\n (b = c)) f();\n", {3}},
    });
}

TEST(IfConditionChecks, NoIfGivesTheOkLine)
{
    // Items 8 and 97 would report the 'x == 0' of the while if loops were read, so every item's OK
    // line shows that only ifs are examined.
    std::vector<LineCase> cases;
    cases.reserve(std::size(Texts));
    for (const ItemTexts& t : Texts)
        cases.push_back({"no if", t.item, "int x;\nwhile (x == 0) x = 1;\n", {}});
    ExpectCases(cases);
}

TEST(IfConditionChecks, AllThirteenItemsOnOneFile)
{
    const char* source = "int main(void)\n"             // 1
                         "{\n"                          // 2
                         "    if (n == 10) a();\n"      // 3   8
                         "    if (x == 0) b();\n"       // 4   8 97
                         "    if (a =! b) c();\n"       // 5   130 161
                         "    if (x);\n"                // 6   139
                         "    if (p = q) d();\n"        // 7   161
                         "    if (p != 0) e();\n"       // 8   173
                         "    if (k == 1) f();\n"       // 9   8, 157 and 166 chain start
                         "    else if (m) g();\n"       // 10
                         "    else if (k\n"             // 11
                         "             == 1) h();\n"    // 12  8 157
                         "    for (;;) {}\n"            // 13  31 32 172
                         "    for (i = 0;\n"            // 14  76
                         "         i = n;\n"            // 15
                         "         i++) x++;\n"         // 16
                         "    while (1) { break; }\n"   // 17  31
                         "    do x++; while (x < 9)\n"  // 18  81
                         "    y = 0;\n"                 // 19
                         "    return 0;\n"              // 20
                         "}\n";                         // 21
    // The counts and the result's blocks are expected in this order, not numeric order.
    const std::vector<uint32_t> items = {8, 97, 130, 139, 161, 173, 157, 166, 31, 32, 76, 81, 172};
    AnalysisRun run = RunAnalysis(source, items);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{4, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2}));

    std::string expected;
    expected += ItemBlock(8, {3, 4, 9, 12});
    expected += ItemBlock(97, {4});
    expected += ItemBlock(130, {5});
    expected += ItemBlock(139, {6});
    expected += ItemBlock(161, {5, 7});
    expected += ItemBlock(173, {8});
    expected += Block(ItemHeader(157) + "     12 行: if～else if 文で同じ比較が見つかりました :[NG]\n");
    expected += Block(ItemHeader(166) + "      9 行: if～else if 文に対してのelse 文が見つかりませんでした :[NG]\n");
    expected += Block(ItemHeader(31) + "     13 行: for 文の無限ループが見つかりました。 [NG]\n"
                                       "     17 行: while 文の無限ループが見つかりました。 [NG]\n");
    expected += Block(ItemHeader(32) + "     13 行: for 文で意味のないループが見つかりました [NG]\n");
    expected += Block(ItemHeader(76) + "     14 行: for 文の条件式で代入文が見つかりました。[NG]\n");
    expected += Block(ItemHeader(81) + "     18 行: do ～ while 文の最後にセミコロンが見つかりませんでした :[NG]\n");
    expected += Block(ItemHeader(172) + "     13 行: for 文の条件式が明確になっていません。[NG]\n"
                                        "     14 行: for 文の条件式が明確になっていません。[NG]\n");
    EXPECT_EQ(run.result, expected);
}
