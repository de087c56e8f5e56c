// The five loop items: which loops each reports, and on which line. Every case compares
// the item's whole block in the result file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis_runner.h"

namespace {

// Item 31's second format, for while loops; ItemLines uses it for any finding marked isWhile.
const char* const WhileNg31 = "  %5d 行: while 文の無限ループが見つかりました。 [NG]\n";

const ItemTexts Texts[] = {
    {31, "  %5d 行: for 文の無限ループが見つかりました。 [NG]\n",
     "  while, for 文の無限ループは見つかりませんでした。 [OK]\n"},
    {32, "  %5d 行: for 文で意味のないループが見つかりました [NG]\n",
     "  for 文で意味のないループは見つかりませんでした。[OK]\n"},
    {76, "  %5d 行: for 文の条件式で代入文が見つかりました。[NG]\n",
     "  for 文の条件式で代入文は見つかりませんでした。[OK]\n"},
    {81, "  %5d 行: do ～ while 文の最後にセミコロンが見つかりませんでした :[NG]\n",
     "  do ～ while 文の最後にセミコロンが見つかりました :[OK]\n"},
    {172, "  %5d 行: for 文の条件式が明確になっていません。[NG]\n",
     "  for 文の条件式で不明確は見つかりませんでした。[OK]\n"},
};

// A finding line: the line number, and for item 31 whether it names while.
struct Finding {
    int line;
    // ItemLines reads it for every item, but only item 31's cases set it.
    bool isWhile = false;
};

// Gives the item's OK line when there are no findings, otherwise one formatted line per finding in
// the given order. The item must have a Texts entry.
std::string ItemLines(uint32_t item, const std::vector<Finding>& findings)
{
    const ItemTexts* texts = nullptr;
    for (const ItemTexts& t : Texts)
        if (t.item == item)
            texts = &t;
    if (findings.empty())
        return texts->okLine;
    std::string lines;
    for (const Finding& f : findings) {
        char text[256];
        std::snprintf(text, sizeof text, f.isWhile ? WhileNg31 : texts->ngFormat, f.line);
        lines += text;
    }
    return lines;
}

struct Case {
    const char* label;
    uint32_t item;
    const char* source;
    std::vector<Finding> findings;
};

void ExpectCases(const std::vector<Case>& cases)
{
    // The expected count is the number of findings, so item 31's while findings count with its for
    // findings.
    for (const Case& c : cases)
        ExpectItemBlock(c.label, c.item, c.source, ItemLines(c.item, c.findings),
                        static_cast<int32_t>(c.findings.size()));
}

const char* const ForOnLine12 = "\n\n\n\n\n\n\n\n\n\n\nfor (;;) {\n    x++;\n}\n";

}  // namespace

TEST(LoopChecks, Item31ReportsEndlessLoops)
{
    // Item 31 reports a for whose first two clauses are empty, on the line of its '(' (3 in the
    // last case). It also reports a while whose condition is exactly the token 1, including the
    // while of a do loop.
    ExpectCases({
        {"for (;;) on line 12", 31, ForOnLine12, {{12}}},
        {"third clause not looked at", 31, "for (;; i++) x();\n", {{1}}},
        {"while (1) with and without blanks",
         31,
         "while (1) x();\nwhile(1) y();\nwhile ( 1 ) z();\n",
         {{1, true}, {2, true}, {3, true}}},
        {"while of a do loop", 31, "do {\n    x();\n} while (1);\n", {{3, true}}},
        {"not exactly the token 1",
         31,
         "while (1 == 1) a();\nwhile (TRUE) b();\nwhile (1L) c();\nwhile ((1)) d();\n",
         {}},
        {"ordinary for", 31, "for (i = 0; i < n; i++) x();\n", {}},
        {"head over three lines, line of the (", 31, "x = 0;\nfor\n(;\n ;) {}\nwhile (1) y();\n", {{3}, {5, true}}},
    });
}

TEST(LoopChecks, Item32ReportsAnEmptyBody)
{
    ExpectCases({
        {"semicolon after the head", 32, "for (i = 0; i < n; i++);\n", {{1}}},
        {"empty braces", 32, "for (i = 0; i < 1000; i++) { }\n", {{1}}},
        {"braces and semicolons", 32, "for (;;) { ; }\nfor (;;) {{}}\n", {{1}, {2}}},
        {"body with a statement", 32, "for (i = 0; i < n; i++) sum += i;\nfor (;;) { x(); }\n", {}},
        {"only the empty inner loop", 32, "for (i = 0; i < n; i++) {\n    for (j = 0; j < n; j++) {}\n}\n", {{2}}},
        {"head over three lines, line of the (",
         32,
         "x = 0;\nfor\n(i = 0; i < n;\n i++)\n;\n\nfor (;;) {}\n",
         {{3}, {7}}},
        {"for without (", 32, "for;\n", {}},
    });
}

TEST(LoopChecks, Item76ReportsAssignmentInTheCondition)
{
    ExpectCases({
        {"i = n", 76, "for (i = 0; i = n; i++) x();\n", {{1}}},
        {"compound assignment", 76, "for (i = 0; i += 2; ) x();\n", {{1}}},
        {"comparisons", 76, "for (i = 0; i == n; i++) a();\nfor (i = 0; i <= n; i++) b();\n", {}},
        {"assignment in the first or third clause", 76, "for (i = 0; i < n; i = i + 1) x();\n", {}},
        {"empty condition", 76, "for (;;) x();\n", {}},
        {"head over three lines, line of the for",
         76,
         "x = 0;\nfor (i = 0;\n     i = n;\n     i++) x();\nfor (;\nj -= 1;) y();\n",
         {{2}, {5}}},
        {"end of the file in the condition", 76, "for (i = 0; i\n", {}},
    });
}

TEST(LoopChecks, Item81ReportsDoWhileWithoutSemicolon)
{
    // Reported on the line of the do, outer loop first. A do whose condition is cut off by the end
    // of the file is reported; one whose body never closes is not.
    ExpectCases({
        {"statement after the while", 81, "x = 0;\ndo x++; while (x < 10)\ny = 1;\n", {{2}}},
        {"closed with a semicolon", 81, "do { x++; } while (c);\n", {}},
        {"only the inner of nested do loops", 81, "do {\n    do x++; while (a)\n} while (b);\n", {{2}}},
        {"both nested do loops, outer first", 81, "do {\n    do x++; while (a)\n} while (b)\nz();\n", {{1}, {2}}},
        {"line of the do, not of the while", 81, "do\n{\n    x++;\n}\nwhile (a\n    )\ny();\n", {{1}}},
        {"end of the file after the while", 81, "do x++; while (a)\n", {{1}}},
        {"end of the file in the condition", 81, "do x++; while (a\n", {{1}}},
        {"end of the file in the body", 81, "do {\n    x++;\n", {}},
        {"no while after the body", 81, "do x++;\ny();\n", {}},
        {"a } below depth 0 ends the body", 81, "{\n    do }\nwhile (a)\ny();\n", {{2}}},
        {"scan goes on after an unfinished do", 81, "do {\n    do x++; while (a) y();\n", {{2}}},
    });
}

TEST(LoopChecks, Item172ReportsAConditionWithoutComparison)
{
    // Any condition without a comparison operator is reported on the for's line, the empty one of
    // for (;;) included. A head cut off by the end of the file is reported even in its first
    // clause.
    ExpectCases({
        {"for (;;) on line 12", 172, ForOnLine12, {{12}}},
        {"bare pointer", 172, "for (p = list; p; p = p->next) x();\n", {{1}}},
        {"call", 172, "for (i = 0; f(i); i++) x();\n", {{1}}},
        {"comparisons anywhere",
         172,
         "for (i = 0; n > i; i++) a();\nfor (i = 0; i != n; i++) b();\nfor (i = 0; f(i) < 3; i++) c();\n",
         {}},
        {"head over three lines, line of the for",
         172,
         "x = 0;\nfor (p = q;\n     p;\n     p++) x();\nfor (i = 0;\ni < n;) y();\nfor (;;) z();\n",
         {{2}, {7}}},
        {"end of the file in the first clause", 172, "x = 0;\nfor (i = 0\n", {{2}}},
        {"end of the file in the condition", 172, "for (i = 0; i\n", {{1}}},
    });
}

TEST(LoopChecks, NoLoopGivesTheOkLine)
{
    // The source's only statement with a condition is an if, so each loop item must write its OK
    // line.
    std::vector<Case> cases;
    for (const ItemTexts& t : Texts)
        cases.push_back({"no loop", t.item, "int x;\nif (x = 1) x = 0;\n", {}});
    ExpectCases(cases);
}
