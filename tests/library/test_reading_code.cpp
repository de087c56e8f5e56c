// What is not code for an item's question is not counted: comments, literals (continued
// ones included), directive lines with their continuations, a #if 0 branch and the
// alternatives of a conditional that are not read (of one conditional the longest is read). Every row is a case met on
// real code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis_runner.h"

namespace {

// The line numbers of an item's findings, in the order written.
std::vector<int> FindingLinesOf(const std::string& result)
{
    // For each marker it steps back to the start of that marker's line, where atoi skips the
    // right-aligned number's leading spaces: '     12 行: ...' gives 12.
    std::vector<int> lines;
    for (size_t at = 0; (at = result.find("行:", at)) != std::string::npos; at += 3) {
        size_t start = result.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        lines.push_back(std::atoi(result.c_str() + start));
    }
    return lines;
}

// One run of one item; count is compared with the item's reported count, lines with the numbers
// parsed from the result.
struct ReadingCase {
    const char* label;
    uint32_t item;
    std::string source;
    int32_t count;
    std::vector<int> lines;  // of the findings that have a line
};

void ExpectReadings(const std::vector<ReadingCase>& cases)
{
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.label);
        const AnalysisRun run = RunAnalysis(c.source, {c.item});
        // ASSERT_EQ leaves ExpectReadings on a refused source, so the list's remaining cases do
        // not run.
        ASSERT_EQ(run.status, 0u);
        EXPECT_EQ(run.counts, std::vector<int32_t>{c.count});
        EXPECT_EQ(FindingLinesOf(run.result), c.lines);
    }
}

}  // namespace

TEST(ReadingCode, CommentsAreNoCode)
{
    const std::string manpage = "/* Manpage:\n *  /etc/hosts file.\n *  if (x == 1) strcpy(a, b);\n */\nint x;\n";
    const std::string windowDoc =
        "/*\n** // first\n** if( (x--)<=0 ){\n** }\n*/\nint g(int x)\n{\n    return g(x);\n}\n";
    ExpectReadings({
        {"'* /' ends no block comment: no if", 8, manpage, 0, {}},
        {"'* /' ends no block comment: no strcpy", 36, manpage, 0, {}},
        {"'* /' ends no block comment: no label", 151, manpage, 0, {}},
        {"the comment still ends at '*/'", 36, "/* a * / b */ strcpy(a, b);\n", 1, {1}},
        {"'**/' ends it", 36, "/* a **/\nstrcpy(a, b);\n", 1, {2}},
        {"'// ' in a block comment: braces", 26, windowDoc, 0, {}},
        {"'// ' in a block comment: the real recursion stays", 42, windowDoc, 1, {6}},
        {"a / *p opens no comment", 164, "x = a / *p; gets(b);\n", 1, {1}},
        {"a goto in a comment is none", 16, "return 0; /* and goto MIME mode */\n// goto\n", 0, {}},
        {"a goto statement", 16, "/* goto */\n    goto end; goto out;\nend: ;\n", 1, {2}},
        {"a literal is a literal, continued too",
         13,
         "/* c */\nint f(void)\n{\n    char *s = \"see\\\nx(malloc\";\n    return s[0];\n}\n",
         0,
         {}},
    });
}

TEST(ReadingCode, DeadBranchesAndDirectiveLines)
{
    // Each alternative opens a brace that the one '}' closes, so braces and parentheses balance
    // only when a single alternative is read.
    const std::string branches = "#ifdef A\nif (a) {\n#else\nif (b) {\n#endif\n    gets(x);\n}\n";
    // One alternative of a conditional is read. A 0, also in parentheses, skips its branch, and a
    // nonzero number is read however short. Otherwise the longest alternative is read, or of equal
    // ones the first. '#if 0' is a directive only where it is code.
    ExpectReadings({
        {"#if 0 is not read", 164, "#if 0\ngets(b);\n#endif\ngets(c);\n", 1, {4}},
        {"#if (0) with a comment", 164, "#if (0) /* off */\ngets(b);\n#endif\n", 0, {}},
        {"the #else of #if 0 is read", 164, "#if 0\ngets(a);\n#else\ngets(b);\n#endif\n", 1, {4}},
        {"#elif 0 is skipped too",
         164,
         "#if 0\ngets(a);\n#elif 0\ngets(b);\n#elif B\ngets(c);\n#else\ngets(d);\n#endif\n",
         1,
         {6}},
        {"of equal alternatives the first is read",
         164,
         "#if A\ngets(a);\n#elif B\ngets(b);\n#else\ngets(c);\n#endif\n",
         1,
         {2}},
        {"the longest alternative is read",
         164,
         "#if !ENABLE_BC\n# include \"dc.c\"\n#else\nint f(void)\n{\n    gets(a);\n}\n#endif\n",
         1,
         {6}},
        {"a nonzero number is read, however short", 164, "#if 1\ngets(a);\n#else\nx;\ny;\ngets(b);\n#endif\n", 1, {2}},
        {"an #elif 1 is read", 164, "#if 0\ngets(a);\n#elif 1\ngets(b);\n#else\nx;\ny;\ngets(c);\n#endif\n", 1, {4}},
        {"nested in a dead branch", 164, "#if 0\n#ifdef A\n#else\ngets(a);\n#endif\n#endif\ngets(b);\n", 1, {7}},
        {"#if 1 is read", 164, "#if 1\ngets(a);\n#endif\n", 1, {2}},
        {"a commented-out #if 0 is no directive", 164, "//#if 0\ngets(a);\n", 1, {2}},
        {"#if 0 inside a block comment is no directive", 164, "/*\n#if 0\n*/\ngets(a);\n", 1, {4}},
        {"#if 0 after a continued literal", 164, "s = \"a\\\n#if 0\";\ngets(a);\n", 1, {3}},
        {"an #endif without #if", 164, "#endif\ngets(a);\n", 1, {2}},
        {"alternatives each open a brace", 26, branches, 0, {}},
        {"alternatives each open a parenthesis", 167, branches, 0, {}},
        {"a #define body continued by backslashes", 26, "#define BODY { \\\n    f(); \\\n}\nint x;\n", 0, {}},
        {"a #if continued by a backslash", 167, "#if !(defined(A) \\\n    || defined(B))\n#endif\n", 0, {}},
        {"a comment opened on a directive line",
         167,
         "#define MAX 7 /* force (when\n   it comes out\n   a new word!) */\nint x;\n",
         0,
         {}},
        {"code after a comment opened on a directive line", 164, "#define MAX 7 /* (when\n  */\ngets(a);\n", 1, {3}},
        {"code after the continuation", 164, "#define X 1 \\\n    + 2\ngets(a);\n", 1, {3}},
        {"a trail byte 0x5C continues nothing", 164, "#define X 1 // \x83\x5C\ngets(a);\n", 1, {2}},
        {"do-while (0) of a macro", 81, "#define M(x) do { \\\n    f(x); \\\n} while (0)\n", 0, {}},
        {"a do-while without ';' in code stays", 81, "void f(void)\n{\n    do { g(); } while (0)\n}\n", 1, {3}},
        {"one case in each alternative",
         158,
         "switch (c) {\n#ifdef A\ncase 1: a(); break;\n#else\ncase 1: b(); break;\n#endif\n}\n",
         0,
         {}},
        {"a duplicate case in code stays", 158, "switch (c) {\ncase 1: a(); break;\ncase 1: b(); break;\n}\n", 1, {1}},
        {"a comment in a dead branch still counts", 95, "#if 0\nx; /* c */\n#endif\nint y; // last\n", 0, {}},
    });
}

TEST(ReadingCode, LinesStayTrueAfterContinuedLiterals)
{
    ExpectReadings({
        {"closing quote alone on its line", 164, "printf(\"\\\nhello\\n\\\n\"\n, b);\ngets(x);\n", 1, {5}},
        {"a token after the literal is on its last line", 164, "s = \"a\\\nb\"; gets(x);\ngets(y);\n", 2, {2, 3}},
        {"full-width space after a continued literal", 24, "s = \"a\\\nb\";\nt = \"\x81\x40\";\n", 1, {3}},
        {"full-width space on a literal's first line", 24, "s = \"\x81\x40\\\nb\";\n", 1, {1}},
        {"full-width space on a literal's last line", 24, "s = \"a\\\n\x81\x40\";\n", 1, {2}},
        {"last line of a file ending in a continued literal",
         95,
         "int a;\nint b;\nint c;\nint d;\nint e;\nint f;\nchar *s = \"x\\\n",
         1,
         {7}},
    });
}
