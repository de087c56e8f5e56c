// Items 62 (switch without default) and 63 (clause without break): nested switches are
// examined in turn, and the lines reported are the switch's and the clause label's.
#include <gtest/gtest.h>

#include "analysis_runner.h"
#include "items.h"

namespace {

// One case for item 62 or 63: the expected NG lines in order, and whether the block ends with a
// verdict.
struct SwitchCase {
    const char* label;
    uint32_t item;
    const char* source;
    std::vector<int> ngLines;
    bool verdict;  // false: the block ends after the NG lines without an OK line
};

// Both helpers pick by item alone: 62 gets the default texts, any other item the break texts.
const char* NgFormat(uint32_t item)
{
    return item == 62 ? "  %5d 行: switch 文でdefault 文が見つかりません :[NG]\n"
                      : "  %5d 行: switch 文のcase 句でbreak 文が見つかりません :[NG]\n";
}

const char* OkLine(uint32_t item)
{
    return item == 62 ? "  switch 文のdefault 文検索で異常は見つかりませんでした。[OK]\n"
                      : "  switch 文のcase 句でbreak 文の抜けは見つかりませんでした。[OK]\n";
}

void RunCases(const std::vector<SwitchCase>& cases)
{
    for (const SwitchCase& c : cases) {
        // With no findings and no verdict the block body is expected empty; otherwise FindingLines
        // builds it from the format and OK line. The expected count is the number of NG lines, so
        // a clause reported twice counts 2.
        const std::string lines =
            c.ngLines.empty() && !c.verdict ? std::string() : FindingLines(NgFormat(c.item), OkLine(c.item), c.ngLines);
        ExpectItemBlock(c.label, c.item, c.source, lines, static_cast<int32_t>(c.ngLines.size()));
    }
}

}  // namespace

TEST(SwitchDefault, EverySwitchWithoutDefaultIsReportedAtItsLine)
{
    // Item 62 reports, at the switch's line, each braced switch whose own body has no default
    // outside comments and nested switches, outer switch before inner; a default inside an if
    // block still counts.
    RunCases({
        {"no default", 62, "void f(void)\n{\n\n switch (x) { case 1: a(); break; }\n}\n", {4}, true},
        {"default present", 62, "switch (x) { case 1: a(); break; default: break; }\n", {}, true},
        {"a default inside an if block counts",
         62,
         "switch (x) {\ncase 1:\n if (y) {\n default: break;\n }\n}\n",
         {},
         true},
        {"a default in a comment does not count", 62, "switch (x) { case 1: break; /* default */ }\n", {1}, true},
        {"the inner switch's default does not serve the outer one",
         62,
         "switch (a) {\ncase 1:\n switch (b) { default: break; }\n}\n",
         {1},
         true},
        {"both without default: outer first, then inner",
         62,
         "\nswitch (a) {\ncase 1:\n switch (b) {\n case 2: break;\n }\n}\n",
         {2, 4},
         true},
        {"an outer default, a nested switch without",
         62,
         "switch (a) {\ndefault:\n switch (b) { case 2: break; }\n}\n",
         {3},
         true},
        {"two switches after one another",
         62,
         "switch (a) { case 1: break; }\nswitch (b) { default: break; }\nswitch (c) { }\n",
         {1, 3},
         true},
        // Without braces the count never comes back to 0 at a "}": no finding.
        {"a switch without braces", 62, "void f(void)\n{\n switch (x) case 1: g();\n}\n", {}, true},
        // The skip of a braceless nested switch reads to the end of the file.
        {"a braceless nested switch hides the outer body's end",
         62,
         "switch (a) { case 1: switch (b) case 2: f(); }\n",
         {},
         true},
        {"the end of the file inside the body", 62, "switch (x) { case 1:\n", {}, true},
        {"empty file", 62, "", {}, true},
    });
}

TEST(SwitchBreak, EveryClauseNotEndingInBreakIsReportedAtItsLabel)
{
    // Item 63 reports each clause from the first case on whose last statement before the next
    // label or closing brace is not a break, at the line of the clause's ":"; if (x) break; ends a
    // clause, a return does not.
    RunCases({
        {"case 1 on line 10 falls through",
         63,
         "\n\n\n\n\n\n\n\nswitch (a) {\ncase 1: a = 1;\ncase 2: a = 2; break;\n}\n",
         {10},
         true},
        {"labels following one another", 63, "switch (a) {\ncase 1:\ncase 2: b(); break;\n}\n", {}, true},
        {"a clause ending in return", 63, "switch (a) {\ncase 1: return 0;\ncase 2: break;\n}\n", {2}, true},
        {"a final default without break", 63, "switch (a) {\ncase 1: break;\ndefault: a = 3;\n}\n", {3}, true},
        {"an empty last clause", 63, "switch (a) {\ncase 1: break;\ncase 2: ;\n}\n", {3}, true},
        {"if (x) break; ends a clause", 63, "switch (a) {\ncase 1: if (x) break;\ncase 2: break;\n}\n", {}, true},
        {"the clause's line is the line of its ':'",
         63,
         "switch (a) {\ncase A +\n B: f();\ncase 2: break;\n}\n",
         {3},
         true},
        {"a leading default is not examined", 63, "switch (a) {\ndefault: f();\ncase 1: break;\n}\n", {}, true},
        {"a switch without braces is not examined", 63, "void f(void)\n{\n switch (x) case 1: g();\n}\n", {}, true},
        {"a nested switch is skipped, then examined on its own",
         63,
         "switch (a) {\ncase 1:\n switch (b) {\n case 2: f();\n }\n break;\n}\n",
         {4},
         true},
        {"braces inside a clause", 63, "switch (a) {\ncase 1: { f(); }\ncase 2: { break; }\n}\n", {2}, true},
        // The search for the first case runs into the next switch, whose clause is then
        // reported twice: once from each switch.
        {"a switch without case", 63, "switch (a) { default: break; }\nswitch (b) { case 1: f(); }\n", {2, 2}, true},
        {"the end of the file in the condition", 63, "switch (a", {}, true},
        {"the end of the file inside the body", 63, "switch (a) {\ncase 1: f();\n", {}, true},
        {"early end: nothing after the condition", 63, "void f(void) { switch (x)\n", {}, false},
        {"early end: no case after the body", 63, "switch (x) { default: break; }\n", {}, false},
        {"early end: no ':' after a label", 63, "switch (x) { case 1\n", {}, false},
        {"early end: findings stay, no verdict",
         63,
         "switch (a) {\ncase 1: f();\ncase 2: break;\n}\nswitch (b) { case 3\n",
         {2},
         false},
        {"early end: nothing after a nested switch's condition", 63, "switch (a) { case 1: switch (b)\n", {}, false},
        {"empty file", 63, "", {}, true},
    });
}

// Called directly, as through its export: the item contract without the entry's lines.
TEST(SwitchDefault, TheItemFunctionOnItsOwn)
{
    ScratchFolder folder;
    WriteFileBytes("t_token", "(switch)$ (()$ (x)$ ())$ ({)$ (})$ \n");
    EXPECT_EQ(Analysis_No62("t_token", nullptr), 1);
    EXPECT_EQ(ReadFileBytes("AnalysisResult.txt"),
              WithCrLf(ItemHeader(62) + "      1 行: switch 文でdefault 文が見つかりません :[NG]\n"));
}
