// The eleven token-match items: one algorithm, one table of names and texts.
#include <gtest/gtest.h>

#include "analysis_runner.h"

namespace {

struct TokenMatchCase {
    const char* label;
    uint32_t item;
    const char* source;
    const char* lines; // the item's lines between header and separator
    int32_t count;
};

const TokenMatchCase TokenMatchCases[] = {
    {"malloc on line 12", 13, "\n\n\n\n\n\n\n\n\n\n\np = (char *)malloc(10);\n",
     "  %5d 行: malloc 関数が見つかりました :[NG]\n", 1},
    {"calloc in kana", 14, "p = calloc(1, 2);\n", "  %5d 行: calloc 関数がみつかりました :[NG]\n", 1},
    {"realloc", 15, "q = realloc(p, 4);\n", "  %5d 行: realloc 関数が見つかりました :[NG]\n", 1},
    {"float twice", 18, "float f;\nfloat g;\ndouble d;\n",
     "  %5d 行: float型が見つかりました :[NG]\n  %5d 行: float型が見つかりました :[NG]\n", 2},
    {"strcpy", 36, "strcpy(a, b);\n", "  %5d 行: strcpy 関数が見つかりました :[NG]\n", 1},
    {"mktemp", 38, "mktemp(t);\n", "  %5d 行: mktemp 関数が見つかりました :[NG]\n", 1},
    {"vfprintf wording", 103, "vfprintf(fp, f, ap);\n", "  %5d 行: vfprintf 関数が使用されています :[NG]\n", 1},
    {"two gets on one line", 164, "\n\ngets(a); gets(b);\n",
     "  %5d 行: gets 関数が見つかりました :[NG]\n  %5d 行: gets 関数が見つかりました :[NG]\n", 2},
    {"scanf", 165, "scanf(\"%d\", &x);\n", "  %5d 行: scanf 関数が見つかりました :[NG]\n", 1},
    {"strcat", 168, "strcat(a, b);\n", "  %5d 行: strcat 関数が見つかりました :[NG]\n", 1},
    {"strcmp", 169, "if (strcmp(a, b) == 0) {}\n", "  %5d 行: strcmp 関数が見つかりました :[NG]\n", 1},
    {"fgets is not gets", 164, "fgets(buf, n, fp);\n", "  gets 関数は見つかりませんでした :[OK]\n", 0},
    {"comments and directives never count", 164,
     "/* do not use gets */\n// gets is unsafe\n#define USE_GETS gets\n",
     "  gets 関数は見つかりませんでした :[OK]\n", 0},
    {"a literal never counts", 164, "printf(\"gets\");\n", "  gets 関数は見つかりませんでした :[OK]\n", 0},
    {"empty source", 13, "", "  malloc 関数は見つかりませんでした :[OK]\n", 0},
    {"OK lines", 14, "int x;\n", "  calloc 関数はみつかりませんでした :[OK]\n", 0},
    {"OK line of item 103", 103, "int x;\n", "  vfprintf 関数は使用されていません :[OK]\n", 0},
};

// Fills each "%5d" of the expected lines with the line numbers the case puts them on.
std::string Expected(const TokenMatchCase& c)
{
    std::string lines = c.lines;
    // The finding lines of a case: the source lines holding the name, in order.
    std::vector<int> numbers;
    int line = 1;
    std::string src = c.source;
    const std::string names[] = {"malloc", "calloc", "realloc", "float", "strcpy", "mktemp",
                                 "vfprintf", "gets(", "scanf", "strcat", "strcmp"};
    size_t start = 0;
    while (start <= src.size()) {
        size_t end = src.find('\n', start);
        std::string text = src.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (const std::string& name : names)
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
                if (at == 0 || text[at - 1] == ' ' || text[at - 1] == ')' || text[at - 1] == '(')
                    numbers.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
        ++line;
    }
    std::string out;
    size_t n = 0;
    for (size_t at = 0; at < lines.size();) {
        size_t mark = lines.find("%5d", at);
        if (mark == std::string::npos) {
            out += lines.substr(at);
            break;
        }
        out += lines.substr(at, mark - at);
        char field[8];
        std::snprintf(field, sizeof field, "%5d", n < numbers.size() ? numbers[n] : -1);
        ++n;
        out += field;
        at = mark + 3;
    }
    return out;
}

} // namespace

TEST(TokenMatch, EachItemReportsItsNameWithLineNumbers)
{
    for (const TokenMatchCase& c : TokenMatchCases) {
        SCOPED_TRACE(c.label);
        AnalysisRun run = RunAnalysis(c.source, {c.item});
        EXPECT_EQ(run.status, 0u);
        ASSERT_EQ(run.counts.size(), 1u);
        EXPECT_EQ(run.counts[0], c.count);
        const std::string header = ItemHeader(c.item) + "";
        EXPECT_EQ(run.result, Block(header + Expected(c)));
    }
}
