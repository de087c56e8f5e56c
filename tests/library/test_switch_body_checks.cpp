// Items 111, 112, 120 and 158: what each look inside a switch body reports, with the line
// numbers it reports them on.
#include <gtest/gtest.h>

#include "analysis_runner.h"
#include "items.h"

DECLARE_ITEM(1);
DECLARE_ITEM(42);
DECLARE_ITEM(63);
DECLARE_ITEM(111);
DECLARE_ITEM(112);
DECLARE_ITEM(120);
DECLARE_ITEM(158);

namespace {

// For each item, the NG format with a five-column line number and the OK line; a case's list of
// expected line numbers is checked against these texts.
const std::vector<ItemTexts> BodyItemTexts = {
    {111, "  %5d 行: switch 文の直後に処理が記述されています :[NG]\n",
     "  switch 文の直後に処理は記述されていません :[OK]\n"},
    {112, "  %5d 行: switch 文の break の直後に処理が記述されています :[NG]\n",
     "  switch 文の break の直後に処理は記述されていません :[OK]\n"},
    {120, "  %5d 行: default の綴りが誤っています\n",
     "  switch 文でdefault の綴り間違いは見つかりませんでした。[OK]\n"},
    {158, "  %5d 行: switch 文に同じ case 句が見つかりました。[NG]\n",
     "  switch 文に同じ case 句は見つかりませんでした。[OK]\n"},
};

void RunCases(const std::vector<LineCase>& cases)
{
    // Cases give a label, the item, the source and the NG line numbers in the order they are
    // expected; an empty list expects no findings.
    ExpectLineCases(BodyItemTexts, cases);
}

// case 0: ... case n-1: on one line.
std::string Labels(int n)
{
    // Labels(3) gives "case 0: case 1: case 2: " on one source line, so every label it makes
    // shares one line number.
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "case " + std::to_string(i) + ": ";
    return out;
}

// One source line of 300 tokens.
}  // namespace

TEST(SwitchBody, StatementBeforeTheFirstLabel)
{
    RunCases({
        {"case first", 111, "switch (x) { case 1: break; }\n", {}},
        {"default first", 111, "switch (x) { default: break; }\n", {}},
        {"an empty body", 111, "switch (x) {}\n", {}},
        {"a statement first, on the line after the switch",
         111,
         "\n\n\n\n\n\n\n\n\nswitch (x) {\n y = 0;\ncase 1: break;\n}\n",
         {11}},
        {"a block first", 111, "switch (x) {\n{\ncase 1: break;\n}\n}\n", {2}},
        {"a comment first is not a statement", 111, "switch (x) { /* note */\ncase 1: break; }\n", {}},
        {"the whole nested condition is skipped", 111, "switch (f(a, (b))) {\n x();\ncase 1: break; }\n", {2}},
        {"no brace after the condition", 111, "switch (x) case 1: y = 0;\n", {}},
        {"a nested switch is examined too",
         111,
         "switch (a) {\ncase 1:\n switch (b) {\n  y = 1;\n case 2: break;\n }\n}\n",
         {4}},
        {"no switch", 111, "int x;\n", {}},
    });
}

// Item 112 reports a statement after a break inside the switch body, at that statement's line; a
// break under an if, braced or not, is skipped, while a break ending a loop body or an else branch
// is examined, and code after the switch's closing brace is not.
TEST(SwitchBody, StatementAfterBreak)
{
    RunCases({
        {"breaks followed by labels and the closing brace",
         112,
         "switch (x) {\ncase 1: a(); break;\ncase 2: b(); break;\n}\n",
         {}},
        {"a statement after break", 112, "switch (x) {\ncase 1: break;\n x = 1;\n}\n", {3}},
        {"code after the switch is never examined", 112, "switch (x) {\ncase 1: break;\n}\ny = 2;\n", {}},
        {"a break inside an if is skipped", 112, "switch (x) {\ncase 1: if (c) break;\n x = 1;\n break;\n}\n", {}},
        {"a braced if is skipped as well", 112, "switch (x) {\ncase 1: if (c) { break; }\n x = 1;\n break;\n}\n", {}},
        {"a break ending a loop is examined",
         112,
         "switch (x) {\ncase 1:\n for (;;) { break;\n n++; }\n break;\n}\n",
         {4}},
        {"the branch after else is scanned",
         112,
         "switch (x) {\ncase 1: if (c) { a(); } else break;\n x = 1;\n}\n",
         {3}},
        // The "}" after "break ;" closes the block; were it not counted, the loop after the
        // switch would still be taken for part of it.
        {"a closing brace after break still counts",
         112,
         "switch (x) {\ncase 1: { break; }\n y = 1; break;\n}\nwhile (1) { break;\n z = 2; }\n",
         {}},
        {"no brace after the condition", 112, "switch (x) case 1: break; y = 1;\n", {}},
        {"no switch", 112, "while (1) { break; x = 1; }\n", {}},
    });
}

TEST(SwitchBody, MisspelledDefault)
{
    RunCases({
        {"default", 120, "switch (x) { default: break; }\n", {}},
        {"defolt", 120, "\nswitch (x) {\ncase 1: break;\ndefolt: break;\n}\n", {4}},
        {"two on one line are one finding", 120, "defualt: defalut: ;\n", {1}},
        {"only whole tokens, case sensitive", 120, "defolt_1 = 0;\nDefolt = 1;\nx = defaults;\n", {}},
        {"inside a comment too", 120, "int x;\n/* defualt */\n", {2}},
        {"each line on its own", 120, "defolt:\ndefalut:\ndefualt:\n", {1, 2, 3}},
        // 300 tokens make a token line of 1500 bytes: still one line.
        {"a token line over 999 bytes counts as one", 120, Repeat("a ", 300) + "\ndefolt:\n", {2}},
        {"empty file", 120, "", {}},
    });
}

TEST(SwitchBody, RepeatedCaseLabel)
{
    // long99 + "x" is 100 bytes and reads as 99 A's once cut, so the two labels repeat;
    // long99.substr(1) + "x" is 99 bytes, so x and y stay inside the cut and differ.
    const std::string long99(99, 'A');
    RunCases({
        {"one repeat, at the line of the condition's '('",
         158,
         "switch\n(c) {\ncase 1: break;\ncase 2: break;\ncase 2: break;\n}\n",
         {2}},
        {"three equal labels", 158, "switch (c) { case 1: case 1: case 1: ; }\n", {1, 1}},
        {"A B A B", 158, "switch (c) { case A: case B: case A: case B: ; }\n", {1, 1}},
        // A label is all its tokens up to its ":", as a compiler reads it.
        {"signed labels differ", 158, "switch (c) { case -1: case -2: ; }\n", {}},
        {"signed labels repeated", 158, "switch (c) { case -1: case - 1: ; }\n", {1}},
        {"expressions compare whole", 158, "switch (c) { case A+1: case A + 2: case A +1: ; }\n", {1}},
        {"a conditional inside a label", 158, "switch (c) { case X ? 1 : 2: case X ? 1 : 3: ; }\n", {}},
        {"labels compare as text", 158, "switch (c) { case 1: case 01: case 'a': case 97: ; }\n", {}},
        {"switches do not share labels", 158, "switch (a) { case 1: ; }\nswitch (b) { case 1: ; }\n", {}},
        {"a nested switch's labels are its own, examined by itself",
         158,
         "switch (a) {\ncase 1:\n switch\n (b) {\n case 2: case 2: ;\n }\n}\n",
         {4}},
        {"the same label in an inner and an outer switch",
         158,
         "switch (a) {\ncase 1:\n switch (b) { case 1: case 2: ; }\ncase 2: ;\n}\n",
         {}},
        {"an outer repeat around an inner switch",
         158,
         "switch (a) {\ncase 1:\n switch (b) { case 3: ; }\ncase 1: ;\n}\n",
         {1}},
        {"without a brace the next body is taken",
         158,
         "switch (a) case 1: f();\nswitch (b) { case 2: case 2: ; }\n",
         {1}},
        {"the 100th label is compared", 158, "switch (c) { " + Labels(99) + "case 0: ; }\n", {1}},
        {"a 101st is not, and the scan goes on",
         158,
         "switch (c) {\n" + Labels(100) + "case 0: ;\n}\nswitch (d) { case 5: case 5: ; }\n",
         {4}},
        {"labels are cut to 99 bytes", 158, "switch (c) { case " + long99 + "x: case " + long99 + "y: ; }\n", {1}},
        {"labels differing within 99 bytes",
         158,
         "switch (c) { case " + long99.substr(1) + "x: case " + long99.substr(1) + "y: ; }\n",
         {}},
        {"the end of the file inside the body", 158, "switch (c) { case 1: case 1:\n", {1}},
        {"no switch", 158, "case 1: case 1:\n", {}},
    });
}

// All eight items of this family on one file, in one run: each block's exact lines and
// each item's count in NgCount.
TEST(FunctionAndSwitchItems, AllEightOnOneFile)
{
    const std::string source = WithCrLf("/* sample */\n"                      // 1
                                        "int count(int n)\n"                  // 2
                                        "{\n"                                 // 3
                                        "    return n ? count(n - 1) : 0;\n"  // 4
                                        "}\n"                                 // 5
                                        "int classify(int c)\n"               // 6
                                        "{\n"                                 // 7
                                        "    int r = 0;\n"                    // 8
                                        "    switch (c) {\n"                  // 9
                                        "    r = 1;\n"                        // 10
                                        "    case 1:\n"                       // 11
                                        "        r = 2;\n"                    // 12
                                        "    case 2:\n"                       // 13
                                        "        r = 3; break;\n"             // 14
                                        "        r = 4;\n"                    // 15
                                        "    case 1:\n"                       // 16
                                        "        switch (r) {\n"              // 17
                                        "        case 5: break;\n"            // 18
                                        "        defolt: r = 6;\n"            // 19
                                        "        }\n"                         // 20
                                        "        break;\n"                    // 21
                                        "    }\n"                             // 22
                                        "    return r;\n"                     // 23
                                        "}\n");                               // 24
    Limits limits;
    limits.functionLines = 10;
    // Counts follow the request order: one NG each for items 1, 42, 111, 120 and 158, two for 62
    // and 112, three for 63.
    AnalysisRun run = RunAnalysis(source, {1, 42, 62, 63, 111, 112, 120, 158}, limits);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{1, 1, 2, 3, 1, 2, 1, 1}));
    EXPECT_EQ(run.result,
              Block(ItemHeader(1) + "      6 行:  classify 関数の行数は 18 行でした :[NG]\n") +
                  Block(ItemHeader(42) + "      2 行:  count 関数の再起呼び出しが     4 行で見つかりました :[NG]\n") +
                  Block(ItemHeader(62) + "      9 行: switch 文でdefault 文が見つかりません :[NG]\n"
                                         "     17 行: switch 文でdefault 文が見つかりません :[NG]\n") +
                  Block(ItemHeader(63) + "     11 行: switch 文のcase 句でbreak 文が見つかりません :[NG]\n"
                                         "     13 行: switch 文のcase 句でbreak 文が見つかりません :[NG]\n"
                                         "     18 行: switch 文のcase 句でbreak 文が見つかりません :[NG]\n") +
                  Block(ItemHeader(111) + "     10 行: switch 文の直後に処理が記述されています :[NG]\n") +
                  Block(ItemHeader(112) + "     15 行: switch 文の break の直後に処理が記述されています :[NG]\n"
                                          "     19 行: switch 文の break の直後に処理が記述されています :[NG]\n") +
                  Block(ItemHeader(120) + "     19 行: default の綴りが誤っています\n") +
                  Block(ItemHeader(158) + "      9 行: switch 文に同じ case 句が見つかりました。[NG]\n"));
}

// A token file that cannot be opened: header, the read-failure line, and -1.
TEST(FunctionAndSwitchItems, UnreadableTokenFile)
{
    AnalysisRequest request{};
    // The function line limit of 30 is in the request passed to each item's call.
    request.FunctionLineLimit = 30;
    ExpectReadFailures({{1, Analysis_No1},
                        {42, Analysis_No42},
                        {62, Analysis_No62},
                        {63, Analysis_No63},
                        {111, Analysis_No111},
                        {112, Analysis_No112},
                        {120, Analysis_No120},
                        {158, Analysis_No158}},
                       request);
}
