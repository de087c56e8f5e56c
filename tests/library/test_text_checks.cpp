// Items 7, 24, 67, 95 and 99: comment rate, full-width spaces, comments on the first and
// last line, and bytes per line, each checked as the whole result block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis_runner.h"
#include "items.h"

DECLARE_ITEM(7);
DECLARE_ITEM(24);
DECLARE_ITEM(67);
DECLARE_ITEM(95);
DECLARE_ITEM(99);

namespace {

// Runs one item function on a token file written byte for byte; returns the result file.
std::string RunOnTokenFile(VeltroItemFn function, const std::string& tokenText, AnalysisRequest* request,
                           int32_t* returned)
{
    // Writes the token file under a fixed name in a scratch folder, calls the item with it and the
    // request, stores the return in returned, and hands back the result file's bytes.
    ScratchFolder folder;
    WriteFileBytes("a.c_token", tokenText);
    *returned = function("a.c_token", request);
    return ReadFileBytes("AnalysisResult.txt");
}

std::string Lines(const std::string& comment, const std::string& code, int comments, int total)
{
    // The first comments of total lines are the comment line, the rest the code line: Lines("//
    // c", "x;", 2, 3) gives two comment lines, then x;.
    std::string out;
    for (int i = 0; i < total; ++i)
        out += (i < comments ? comment : code) + "\n";
    return out;
}

Limits Rate(int32_t percent)
{
    // Rate and Length each set one field of an otherwise default Limits.
    Limits limits;
    limits.commentRate = percent;
    return limits;
}

Limits Length(int32_t bytes)
{
    Limits limits;
    limits.lineLength = bytes;
    return limits;
}

std::string RateLine(const char* figure, bool ok)
{
    // figure is the percentage as printed, three columns wide, such as " 50" or "100".
    return std::string("  コメント率は ") + figure + " パーセントでした :" + (ok ? "[OK]\n" : "[NG]\n");
}

std::string LengthLine(int line, int limit)
{
    char text[128];
    std::snprintf(text, sizeof text, "  %5d 行:  1行の文字(バイト)数が %d を超えています :[NG]\n", line, limit);
    return text;
}

const std::string LengthOk = "  1行の文字(バイト)数に異常は見つかりませんでした :[OK]\n";

}  // namespace

TEST(TextChecks, CommentRate)
{
    // Item 7 passes when comment lines over all lines reach the limit: 2 of 3 is 66.7, printed 67,
    // and fails a limit of 70. Directive lines count as comment lines, a block comment counts each
    // line it spans, and a block plus a line comment on one line count twice, giving 200; an empty
    // file prints 0 and fails even a limit of 0.
    ExpectItemBlocks({
        {"equal to the limit passes", 7, "// c\nint a;\n", RateLine(" 50", true), 0, Rate(50)},
        {"four of ten", 7, Lines("// c", "x;", 4, 10), RateLine(" 40", true), 0, Rate(30)},
        {"two of ten", 7, Lines("// c", "x;", 2, 10), RateLine(" 20", false), 1, Rate(30)},
        {"29 of 100 with limit 29", 7, Lines("x; // c", "x;", 29, 100), RateLine(" 29", true), 0, Rate(29)},
        {"28 of 100 with limit 29", 7, Lines("/* c */", "x;", 28, 100), RateLine(" 28", false), 1, Rate(29)},
        {"rounded when printed", 7, Lines("// c", "x;", 2, 3), RateLine(" 67", false), 1, Rate(70)},
        {"preprocessor lines only", 7, "#include <a.h>\n#define X 1\n", RateLine("100", true), 0, Rate(30)},
        {"a block comment counts every line", 7, "/* a\n b\n c */\nint x;\n", RateLine(" 75", true), 0, Rate(30)},
        {"block then line comment counts twice", 7, "/* a */ // b\n", RateLine("200", true), 0, Rate(30)},
        {"// inside a string literal", 7, "s = \"http://x\";\nint a;\n", RateLine(" 50", true), 0, Rate(50)},
        {"no line at all", 7, "", RateLine("  0", false), 1, Rate(0)},
    });
}

TEST(TextChecks, CommentRateOnRawTokenFiles)
{
    struct RawCase {
        const char* label;
        std::string tokens;
        int32_t limit;
        std::string line;
        int32_t returned;
    } cases[] = {
        {"line comment without a final line break is not counted", "(int)$ \n(//)$ (c)$ ", 50, RateLine("  0", false),
         1},
        {"a run of stars closes a block", "(/*)$ (**/)$ \n(y)$ \n", 50, RateLine(" 50", true), 0},
        {"a star then another byte does not close", "(/*)$ (*)$ (/)$ \n(*/)$ \n(y)$ \n", 60, RateLine(" 67", true), 0},
    };
    // Each case runs item 7 alone with only the comment-rate limit set, comparing the whole result
    // file and the return.
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRequest request{};
        request.CommentRateLimit = c.limit;
        int32_t returned = 0;
        EXPECT_EQ(RunOnTokenFile(Analysis_No7, c.tokens, &request, &returned), WithCrLf(ItemHeader(7) + c.line));
        EXPECT_EQ(returned, c.returned);
    }
}

TEST(TextChecks, FullWidthSpaces)
{
    const std::string ng = "行: 全角スペースが見つかりました。[NG]\n";
    const std::string ok = "  全角スペースは見つかりませんでした。[OK]\n";
    ExpectItemBlocks({
        {"in a string literal", 24, "x;\ns = \"a　b\";\n", "      2 " + ng, 1, Limits()},
        {"in a comment", 24, "// a　b\n/* 　 */\n", ok, 0, Limits()},
        {"two in one token", 24, "s = \"a　b　c\";\n", "      1 " + ng, 1, Limits()},
        {"two tokens on one line", 24, "\nint　x;　\n", "      2 " + ng + "      2 " + ng, 2, Limits()},
        {"inside a run of Japanese text", 24, "あ　い\n", "      1 " + ng, 1, Limits()},
        {"searched byte by byte", 24, "s = \"\x88\x81@\";\n", "      1 " + ng, 1, Limits()},
        {"Japanese text without spaces", 24, "s = \"あいう\";\n", ok, 0, Limits()},
        // A token is read whole, however long.
        {"past byte 1023 of a long literal", 24, "x;\ns = \"" + std::string(1100, 'a') + "　\";\n", "      2 " + ng, 1,
         Limits()},
        {"a long literal without one", 24, "s = \"" + std::string(3000, 'a') + "\";\n", ok, 0, Limits()},
    });
}

TEST(TextChecks, CommentOnTheFirstLine)
{
    const std::string ng = "行:  ファイル先頭行にコメントが見つかりませんでした :[NG]\n";
    const std::string ok = "  ファイル先頭行にコメントが見つかりました :[OK]\n";
    // Item 67 passes when the first line that is not blank starts, after spaces, with a comment or
    // "#", or when there is no such line; a TAB before "#", code before the comment or a lone "/"
    // is reported at that line.
    ExpectItemBlocks({
        {"empty file", 67, "", ok, 0, Limits()},
        {"blank lines only", 67, "\n\n  \n", ok, 0, Limits()},
        {"declaration after two blank lines", 67, "\n\nint a;\n", "      3 " + ng, 1, Limits()},
        {"blanks before a block comment", 67, "   /* c */\nint a;\n", ok, 0, Limits()},
        {"line comment after blank lines", 67, "\n   \n// c\n", ok, 0, Limits()},
        {"preprocessor line", 67, "#include <x.h>\nint a;\n", ok, 0, Limits()},
        {"code before the comment", 67, "int a; // c\n", "      1 " + ng, 1, Limits()},
        {"directive after a TAB", 67, "\t#include <x.h>\n", "      1 " + ng, 1, Limits()},
        {"a division is not a comment", 67, "\n/ x\n", "      2 " + ng, 1, Limits()},
    });
}

TEST(TextChecks, CommentOnTheLastLine)
{
    const std::string ng = "行:  ファイル最終行にコメントがありませんでした :[NG]\n";
    const std::string ok = "  ファイル最終行にコメントが見つかりました。:[OK]\n";
    std::string longLast = "// ";
    for (int i = 0; i < 300; ++i)
        longLast += "a ";
    ExpectItemBlocks({
        {"line comment", 95, "int a;\nint b; // c\n", ok, 0, Limits()},
        {"whole block comment", 95, "int a; /* c */\n", ok, 0, Limits()},
        {"end of a block comment", 95, "/* a\n b */\n", ok, 0, Limits()},
        {"preprocessor line", 95, "int a;\n#endif\n", ok, 0, Limits()},
        {"no line break after the comment", 95, "int a; // c", ok, 0, Limits()},
        {"closing brace", 95, "int f(void)\n{\n}\n", "      3 " + ng, 1, Limits()},
        {"blank line at the end", 95, "x; // c\n\n", "      2 " + ng, 1, Limits()},
        {"*/ inside a literal", 95, "s = \"*/\";\n", "      1 " + ng, 1, Limits()},
        {"empty file", 95, "", ok, 0, Limits()},
        // 1506 bytes of tokens, the comment in the first 999: the whole line is the last line.
        {"a long last line is one line", 95, longLast + "\n", ok, 0, Limits()},
        {"a long line before the last", 95, longLast + "\nx;\n", "      2 " + ng, 1, Limits()},
    });
}

TEST(TextChecks, BytesPerLine)
{
    const std::string x75(75, 'x');
    const std::string line1200 = "//" + std::string(1198, 'y') + "\n";
    const std::string line999 = "//" + std::string(997, 'z') + "\n";
    ExpectItemBlocks({
        {"80 and 81 bytes, a TAB counting 4, a last line without a line break", 99,
         x75 + "xxxx\n" + x75 + "xxxxx\n\t" + x75 + "\n\t" + x75 + "x\n" + x75 + "xxxxx",
         LengthLine(2, 80) + LengthLine(4, 80), 2, Length(80)},
        {"CR LF is one byte", 99, WithCrLf(x75 + "xxxxx\n" + x75 + "xxxx\n"), LengthLine(1, 80), 1, Length(80)},
        {"1000 bytes whatever the limit, one finding a line", 99, line1200 + line999 + "x;\n",
         LengthLine(1, 2000) + LengthLine(2, 2000), 2, Length(2000)},
        {"998 bytes and a line break pass", 99, "//" + std::string(996, 'z') + "\n", LengthOk, 0, Length(2000)},
        // "#define X 1" gains "//", and six half-width kana in a comment become twelve bytes.
        {"measured after normalisation", 99, "#define X 1\n// \xB1\xB2\xB3\xB4\xB5\xB6\nint x;\n",
         LengthLine(1, 12) + LengthLine(2, 12), 2, Length(12)},
        {"a read ends at its first NUL", 99, std::string("ab\0cdefgh\n", 10), LengthOk, 0, Length(5)},
        // A NUL hides the rest of its line, whichever read it falls in.
        {"a NUL hides the rest of a long line", 99, std::string("a\0", 2) + std::string(1100, 'b') + "\nx;\n", LengthOk,
         0, Length(100)},
        {"and only of its own line", 99, std::string("a\0", 2) + std::string(1100, 'b') + "\n" + x75 + "xxxxxx\n",
         LengthLine(2, 80), 1, Length(80)},
        {"empty file", 99, "", LengthOk, 0, Length(80)},
    });
}

TEST(TextChecks, BytesPerLineReadsNoFurtherThanThePathField)
{
    ScratchFolder folder;
    WriteFileBytes("x.c", std::string(81, 'x') + "\n");
    // 255 bytes of path, no NUL inside the field; the byte after it must not be read.
    std::string path;
    // "./" 126 times plus "x.c" fills the 255-byte field exactly, with no NUL, and Padding puts
    // 'z' right after it.
    while (path.size() < 252)
        path += "./";
    path += "x.c";
    ASSERT_EQ(path.size(), 255u);
    AnalysisRequest request{};
    std::memcpy(request.Path, path.data(), 255);
    request.Padding = 'z';
    request.LineLengthLimit = 80;
    EXPECT_EQ(Analysis_No99("unused_token", &request), 1);
    EXPECT_EQ(ReadFileBytes("AnalysisResult.txt"), WithCrLf(ItemHeader(99) + LengthLine(1, 80)));
}

TEST(TextChecks, MissingInputFailsEachItem)
{
    ExpectReadFailures({{7, Analysis_No7}, {24, Analysis_No24}, {67, Analysis_No67}, {95, Analysis_No95}});

    // Item 99 names the source copy it could not open, not the token file.
    ScratchFolder folder;
    AnalysisRequest request{};
    // Path is zeroed before the copy so that gone.c ends at a NUL; with no such file the item
    // writes that name with the read-failure text and returns -1.
    std::memset(request.Path, 0, sizeof request.Path);
    std::memcpy(request.Path, "gone.c", 6);
    EXPECT_EQ(Analysis_No99("a.c_token", &request), -1);
    EXPECT_EQ(ReadFileBytes("AnalysisResult.txt"),
              WithCrLf(ItemHeader(99) + "gone.c ファイルの読み込みに失敗しました\n"));
}
