// Items 16, 85 and 151: gotos, statements per line and labels no goto names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis_runner.h"
#include "items.h"

DECLARE_ITEM(16);
DECLARE_ITEM(85);
DECLARE_ITEM(151);

namespace {

const std::string Goto = "行: goto 文が見つかりました : [NG]\n";
const std::string GotoOk = "  goto 文は見つかりませんでした : [OK]\n";
const std::string Multi = "行: 1行に複数の文が記述されています :[NG]\n";
const std::string MultiOk = "  1行に複数の文は記述されていません :[OK]\n";
const std::string Unused = "行: 使用されていないラベルが見つかりました :[NG]\n";
const std::string UnusedOk = "  使用されていないラベルは見つかりませんでした :[OK]\n";

}  // namespace

TEST(StatementChecks, GotoLines)
{
    // Each case gives a label, the item number, the source text, the expected lines of the block
    // and the expected NG count.
    ExpectItemBlocks({
        {"two gotos on one line give one line", 16, "int f(void)\n{\n  goto a; goto b;\n}\n", "      3 " + Goto, 1},
        // Comments and directive lines are no code, as for every item that matches tokens.
        {"the word in a comment and a directive", 16, "/* goto is bad */\n#define JUMP goto out\n", GotoOk, 0},
        {"identifier and literal", 16, "gotoX = 1;\nputs(\"goto\");\n", GotoOk, 0},
        {"a literal holding (goto) itself", 16, "puts(\"(goto)\");\n", GotoOk, 0},
        // The first source line becomes a token file line of 1008 bytes: still one line.
        {"a long token line keeps later numbers", 16, "int " + Repeat("a,", 100) + "\ngoto x;\n", "      2 " + Goto, 1},
    });
}

TEST(StatementChecks, SeveralStatementsOnOneLine)
{
    ExpectItemBlocks({
        {"two statements on line 5", 85, "\n\n\n\ni = 0; j = 0;\n", "      5 " + Multi, 1},
        {"three statements", 85, "a = 1; b = 2; c = 3;\n", "      1 " + Multi + "      1 " + Multi, 2},
        {"a for head on one line", 85, "for (i = 0; i < n; i++) {\n  x++;\n}\nfor (;;) x++;\n", MultiOk, 0},
        {"statement after a for head", 85, "x = 1; for (i = 0; i < n; i++) x++;\n", "      1 " + Multi, 1},
        {"nested parentheses in the head", 85, "for (i = f(a, b); i < g(c); i++) y = 0; z = 1;\n", "      1 " + Multi,
         1},
        {"declarations and members", 85, "int a; int b;\nstruct s { int x; int y; };\n",
         "      1 " + Multi + "      2 " + Multi + "      2 " + Multi, 3},
        {"comments and separate lines", 85, "x = 1; // y = 2;\ny = 2; /* ; */\n", MultiOk, 0},
    });
}

// Item 151 reports a label that no goto in the file names, whether that goto comes before or after
// it, at the line of the label's colon; colons of conditional expressions, case and default
// labels, bit-fields and asm operands are not labels.
TEST(StatementChecks, LabelsWithoutGoto)
{
    ExpectItemBlocks({
        {"goto after its label", 151, "start:\n  x++;\n  goto start;\n", UnusedOk, 0},
        {"goto before its label", 151, "goto end;\nx++;\nend:\n;\n", UnusedOk, 0},
        {"unused label on the line of its colon", 151, "x = 0;\nunused\n: x++;\n", "      3 " + Unused, 1},
        {"other names do not count", 151, "goto a;\nb: ;\n", "      2 " + Unused, 1},
        {"conditional expressions, nested too", 151,
         "x = a ? b : c;\ny = a ? b ? c : d : e;\nz = (a ? b : c) ? 1 : 2;\n", UnusedOk, 0},
        {"label after a conditional", 151, "x = a ? b : c; skip: ;\n", "      1 " + Unused, 1},
        {"case and default labels", 151, "switch (x) {\ncase 1: break;\ncase A: break;\ndefault: break;\n}\n", UnusedOk,
         0},
        {"case labels of more than one token", 151,
         "switch (x) {\ncase -1: break;\ncase 'a' + 1: break;\ncase X ? 1 : 2: break;\n}\n", UnusedOk, 0},
        {"a label after a case label", 151, "switch (x) {\ncase -1: again: break;\n}\n", "      2 " + Unused, 1},
        {"bit-fields", 151, "struct s {\n  int flags : 3;\n  unsigned type:4, :2;\n  uint8_t mode : 1;\n};\n", UnusedOk,
         0},
        {"asm operands", 151,
         "asm(\"mov %1, %0\" :\"=r\"(r) : \"r\"(x));\n__asm__ __volatile__(\"\"\n  :\"=r\"(r)\n  ::\"memory\");\n",
         UnusedOk, 0},
        {"a label after a label and after default", 151, "a: b: ;\nswitch (x) {\ndefault: c: ;\n}\ngoto a;\n",
         "      1 " + Unused + "      3 " + Unused, 2},
        {"gotos without labels", 151, "goto a;\ngoto b;\n", UnusedOk, 0},
        {"labels in a comment", 151, "/* note: x */\n// see: y\n", UnusedOk, 0},
        {"reported in the order recorded", 151, "b: ;\na: ;\nc: ;\ngoto a;\n",
         "      1 " + Unused + "      3 " + Unused, 2},
    });
}

TEST(StatementChecks, LabelTableHoldsAHundredNamesOf255Bytes)
{
    // 101 unused labels: the 101st is dropped.
    std::string labels;
    std::string expected;
    // Labels L1 to L101 take one line each; only the first 100 are expected, each as two spaces,
    // the number in five columns, a space and the NG text.
    for (int i = 1; i <= 101; ++i) {
        labels += "L" + std::to_string(i) + ": ;\n";
        if (i <= 100) {
            char number[8];
            std::snprintf(number, sizeof number, "%5d", i);
            expected += std::string("  ") + number + " " + Unused;
        }
    }
    // Gotos beyond the 100th still name their labels, wherever the label stands.
    std::string gotos = "early: ;\n";
    for (int i = 1; i <= 100; ++i)
        gotos += "goto G" + std::to_string(i) + ";\n";
    gotos += "goto late;\ngoto early;\nlate: ;\nnever: ;\n";
    // Names are compared as cut at 255 bytes.
    const std::string longName = std::string(255, 'n');
    // Both long-name cases pass: the names agree on their first 255 bytes, and whether the tails
    // match or differ makes no difference.
    ExpectItemBlocks({
        {"101 labels", 151, labels, expected, 100},
        {"102 goto targets", 151, gotos, "    105 " + Unused, 1},
        {"long names that agree", 151, longName + "xyz: ;\ngoto " + longName + "xyz;\n", UnusedOk, 0},
        {"long names differing after 255 bytes", 151, longName + "abc: ;\ngoto " + longName + "xyz;\n", UnusedOk, 0},
    });
}

TEST(StatementChecks, RunTwiceInOneRequestGivesTheSameBlock)
{
    AnalysisRun run = RunAnalysis("a: ;\nb: ;\ngoto b;\n", {151, 151});
    const std::string block = Block(ItemHeader(151) + "      1 " + Unused);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(run.result, block + block);
}

TEST(StatementChecks, MissingTokenFileFailsEachItem)
{
    // Each pair ties an item number to the function called for it with a token file that cannot be
    // opened.
    ExpectReadFailures({{16, Analysis_No16}, {85, Analysis_No85}, {151, Analysis_No151}});
}
