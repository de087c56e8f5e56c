// The two if-chain items: where chains start and end, and which lines they report.
// Every case compares the item's whole block in the result file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_runner.h"

namespace {

// Item 157 reports a repeated condition and item 166 a chain without a final else. The %5d in each
// NG format takes the line number.
const std::vector<ItemTexts> Texts = {
    {157, "  %5d 行: if～else if 文で同じ比較が見つかりました :[NG]\n",
     "  if～else if 文で同じ比較は見つかりませんでした :[OK]\n"},
    // The OK line is written without leading blanks.
    {166, "  %5d 行: if～else if 文に対してのelse 文が見つかりませんでした :[NG]\n",
     "if～else if 文でelse 文の未定義は見つかりませんでした :[OK]\n"},
};

// An empty line list means the case expects the item's OK line, as in the no-if test.
void ExpectCases(const std::vector<LineCase>& cases)
{
    ExpectLineCases(Texts, cases);
}

// if (c0) x; on line 1, then one "else if (...) x;" per line with the given conditions.
std::string Chain(const std::vector<std::string>& conditions)
{
    std::string source;
    // Chain({"c0", "c1"}) gives "if (c0) x;\nelse if (c1) x;\n", so condition i lands on line i +
    // 1.
    for (size_t i = 0; i < conditions.size(); ++i)
        source += (i == 0 ? "if (" : "else if (") + conditions[i] + ") x;\n";
    return source;
}

}  // namespace

TEST(IfChainChecks, Item157ReportsARepeatedCondition)
{
    ExpectCases({
        {"third condition repeats the first", 157, "if (a == 1) x();\nelse if (b) y();\nelse if (a==1) z();\n", {3}},
        {"three equal conditions give two", 157, "if (x) a();\nelse if (x) b();\nelse if (x) c();\n", {2, 3}},
        {"operands swapped differ", 157, "if (a == 1) x();\nelse if (1 == a) y();\n", {}},
        {"spacing and comments do not matter", 157, "if (a == (b + 1)) x();\nelse if (a/* same */==(b+1)) y();\n", {2}},
        {"line of the closing parenthesis", 157, "if (a == 1) x();\nelse if (a ==\n         1\n        ) y();\n", {4}},
        {"braced branches", 157, "if (a) {\n    x();\n} else if (a) {\n    y();\n}\n", {3}},
        {"two separate chains", 157, "if (a) x();\nif (a) y();\n", {}},
        {"an if inside a plain else starts a new chain", 157, "if (a) x();\nelse { if (a) y(); }\n", {}},
        {"chain nested in a branch is its own",
         157,
         "if (a) {\n    if (b) x(); else if (b) y();\n} else if (c) z();\n",
         {2}},
        {"else if never starts a chain of its own",
         157,
         "if (a) x();\nelse if (b) y();\nelse if (c) z();\nelse if (b) w();\n",
         {4}},
        {"condition cut off by the end of the file keeps the counter's line", 157, "if (a) x();\nelse if (a\n", {3}},
        {"the scan goes on after a chain cut off by the end of the file",
         157,
         "if (a) {\n    if (b) x(); else if (b) y();\n",
         {2}},
    });
}

TEST(IfChainChecks, Item157ComparesTheFirst100ConditionsOf255Bytes)
{
    std::vector<std::string> conditions;
    conditions.reserve(100);
    for (int i = 0; i < 99; ++i)
        conditions.push_back("c" + std::to_string(i));
    conditions.push_back("c0");  // the 100th condition, line 100
    conditions.push_back("c0");  // the 101st is not collected
    // a252 + "==1" is 255 bytes, so a difference in its last byte is still seen. a253 + "==1" is
    // 256 bytes whose first 255 match, so that pair counts as a repeat.
    const std::string a252(252, 'a');
    const std::string a253(253, 'a');
    ExpectCases({
        {"101-condition chain", 157, Chain(conditions), {100}},
        {"255 bytes differing in the last", 157, Chain({a252 + "==1", a252 + "==2"}), {}},
        {"equal in the first 255 bytes", 157, Chain({a253 + "==1", a253 + "==2"}), {2}},
    });
}

TEST(IfChainChecks, Item166ReportsAChainWithoutFinalElse)
{
    ExpectCases({
        {"else if and a statement after", 166, "if (a) x();\nelse if (b) y();\nz = 1;\n", {1}},
        {"no else after, end of the file", 166, "if (a) x();\nelse if (b) y();\n", {}},
        {"lone if", 166, "if (a) x();\nz = 1;\n", {}},
        {"if and else", 166, "if (a) x();\nelse y();\nz = 1;\n", {}},
        {"chain ended by else", 166, "if (a) x();\nelse if (b) y();\nelse z();\nw = 1;\n", {}},
        {"lone semicolons are statements", 166, "if (a) ; else if (b) ; x = 1;\n", {1}},
        {"braced branches, condition over lines",
         166,
         "x = 0;\n\nif (a &&\n    b) {\n    x();\n} else if (c)\n    y();\nreturn;\n",
         {3}},
        {"else if never reported as its own chain",
         166,
         "if (a) x();\nelse if (b) y();\nelse if (c) z();\nw = 1;\n",
         {1}},
        {"if nested in a branch is examined by itself",
         166,
         "if (a) {\n    if (b) x(); else if (c) y();\n    w();\n} else if (d) {\n} else {\n}\n",
         {2}},
        {"the end of the file in a look-ahead ends the scan",
         166,
         "if (a) {\n    if (b) x(); else if (c) y();\n    z();\n",
         {}},
        {"two chains", 166, "if (a) x();\nelse if (b) y();\nif (c) z();\nelse if (d) w();\nv();\n", {1, 3}},
    });
}

TEST(IfChainChecks, NoIfGivesTheOkLine)
{
    // Without an if neither item finds anything, and a stray else starts no chain.
    ExpectCases({
        {"no if", 157, "int x;\nelse y;\n", {}},
        {"no if", 166, "int x;\nelse y;\n", {}},
    });
}
