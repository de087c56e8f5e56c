// The two normalisation passes and the tokenizer, seen through the files they leave.
#include <gtest/gtest.h>

#include <string>

#include "analysis_runner.h"

namespace {

// The token file line the tokenizer writes for the given tokens.
std::string Written(std::initializer_list<const char*> tokens)
{
    std::string out;
    for (const char* token : tokens)
        out += std::string("(") + token + ")$ ";
    return out + "\r\n";
}

}  // namespace

TEST(Normalisation, RewritesCommentsAndDirectives)
{
    struct Case {
        const char* label;
        std::string source;
        std::string normalized;  // with LF; on disk every LF is CR LF
    } cases[] = {
        {"quote in a line comment doubled", "// don't stop\n", "// don''t stop\n"},
        {"quotes in a block comment doubled", "/* say \"hi\" */\n", "/* say \"\"hi\"\" */\n"},
        {"consecutive line comments", "// it's\n// isn't\n", "// it''s\n// isn''t\n"},
        {"katakana widened in comments only", "x = 1; // \xB6\xC0\xB6\xC5\n\xB6\n", "x = 1; // カタカナ\n\xB6\n"},
        {"small kana and sound marks", "/* \xA7\xAF\xDE\xDF */\n", "/* アツ”・ */\n"},
        {"directives become line comments", "#include <stdio.h>\n  #define X 1\n\t#ifdef X\nx # y\n",
         "//#include <stdio.h>\n  //#define X 1\n\t#ifdef X\nx # y\n"},
        {"// in a string is no comment", "s = \"a//b'\";\n", "s = \"a//b'\";\n"},
        {"block comment open at the end", "x; /* it's", "x; /* it''s"},
        {"stars before the slash end a block comment", "/* a **/ 'q';\n", "/* a **/ 'q';\n"},
        {"escaped quote keeps the string open", "s = \"\\\"//\";\n", "s = \"\\\"//\";\n"},
        // A character literal holding a quote opens no string (mended).
        {"quote in a character literal", "c = '\"'; // don't\n", "c = '\"'; // don''t\n"},
        {"escaped apostrophe literal", "c = '\\''; // it's\n", "c = '\\''; // it''s\n"},
        // A trail byte 0x5C never escapes the closing quote (mended): 能 is 0x94 0x5C.
        {"double-byte character ending in 0x5C", "p(\"機能\"); // it's\n", "p(\"機能\"); // it''s\n"},
        {"stray lead byte in a comment is dropped", "// \x81'x\n", "// 'x\n"},
        {"backslash as the last byte", "x\\", "x\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRun run = RunAnalysis(c.source, {164});
        EXPECT_EQ(run.normalized, WithCrLf(c.normalized));
    }
}

TEST(Normalisation, MendedLiteralsTokenize)
{
    const char* sources[] = {
        "c = '\"'; // don't\nx = gets(b);\n",
        "printf(\"機能\");\nx = gets(b);\n",
        "c = '表'; x = gets(b);\n",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        AnalysisRun run = RunAnalysis(source, {164});
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(run.counts, std::vector<int32_t>{1});
    }
}

TEST(Tokenizer, TokenForms)
{
    struct Case {
        const char* label;
        std::string source;
        std::string tokens;
    } cases[] = {
        {"a declaration", "int a;\n", Written({"int", "a", ";"})},
        {"an empty line", "\n", "\r\n"},
        {"compound assignment stays apart", "a+=1;\n", Written({"a", "+", "=", "1", ";"})},
        {"pairs join across blanks", "x = = y\n", Written({"x", "==", "y"})},
        {"arrow and decrement", "p->n--\n", Written({"p", "->", "n", "--"})},
        {"shift then assign", "a<<=2\n", Written({"a", "<<", "=", "2"})},
        {"every joined pair", "!= && ++ == || */ -- -> /* // << <= >> >=\n",
         Written({"!=", "&&", "++", "==", "||", "*/", "--", "->", "/*", "//", "<<", "<=", ">>", ">="})},
        {"three minus signs", "a---b\n", Written({"a", "--", "-", "b"})},
        {"string literal drops its closing quote", "s = \"ab\";\n", Written({"s", "=", "\"ab", ";"})},
        {"character literal with escape", "c = '\\n';\n", Written({"c", "=", "'\\n", ";"})},
        {"empty literal", "s = \"\";\n", Written({"s", "=", "\"", ";"})},
        {"leading underscore", "_count\n", Written({"_", "count"})},
        {"hexadecimal stops at letters", "0x1F\n", Written({"0x1", "F"})},
        {"float forms", "1.5e3 1.5e-3 10L\n", Written({"1.5e3", "1.5e", "-", "3", "10", "L"})},
        {"full-width space", "a　b\n", Written({"a", "　", "b"})},
        {"Japanese text without blanks", "日本語テキスト\n", Written({"日本語テキスト"})},
        {"half-width katakana in code", "\xB1\xB2\n", Written({"\xB1", "\xB2"})},
        {"escaped quote in a literal", "\"a\\\"b\"\n", Written({"\"a\\\"b"})},
        {"literal with a 0x5C trail byte", "\"能\"\n", Written({"\"能"})},
        {"a NUL ends the line's tokens", std::string("a\0b\nc\n", 6), Written({"a"}) + Written({"c"})},
        {"no final line break", "int a;", Written({"int", "a", ";"})},
        // A word put back after a one-byte operator gets its quote back; after a dangling
        // backslash that quote is escaped and stays in the token read again.
        {"put-back literal ending in a backslash", "s = \"abc\\", Written({"s", "=", "\"abc\\\""})},
        {"literal ending in a backslash, not put back", "s \"abc\\", Written({"s", "\"abc\\"})},
        {"put-back literal ending in an escaped backslash", "s = \"abc\\\\", Written({"s", "=", "\"abc\\\\"})},
        {"put-back literal cut off plainly", "s = \"abc", Written({"s", "=", "\"abc"})},
        {"empty source", "", ""},
        {"tabs are blanks", "\tint\tb;\n", Written({"int", "b", ";"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRun run = RunAnalysis(c.source, {164});
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(run.tokens, c.tokens);
    }
}

TEST(Tokenizer, LongLinesAndContinuedLiteralsKeepLineNumbers)
{
    // 1500 bytes are one line, however the reads cut it.
    AnalysisRun longLine = RunAnalysis(std::string(1500, 'a') + "\ngets(x);\n", {164});
    EXPECT_EQ(longLine.status, 0u);
    EXPECT_EQ(longLine.tokens, "(" + std::string(1500, 'a') + ")$ \r\n(gets)$ (()$ (x)$ ())$ (;)$ \r\n");
    EXPECT_EQ(longLine.result, Block(ItemHeader(164) + "      2 行: gets 関数が見つかりました :[NG]\n"));

    // A backslash at the end of a line inside a literal takes the line break along, and
    // that break ends the line in the token file.
    AnalysisRun continued = RunAnalysis("s = \"ab\\\ncd\";\n", {164});
    EXPECT_EQ(continued.status, 1u);  // the continued line reopens a literal that never ends
    AnalysisRun continuedOk = RunAnalysis("s = \"ab\\\n\"\";\ngets(x);\n", {164});
    EXPECT_EQ(continuedOk.status, 0u);
    EXPECT_EQ(continuedOk.tokens, "(s)$ (=)$ (\"ab\\\r\n)$ (\")$ (;)$ \r\n(gets)$ (()$ (x)$ ())$ (;)$ \r\n");
    EXPECT_EQ(continuedOk.result, Block(ItemHeader(164) + "      3 行: gets 関数が見つかりました :[NG]\n"));
}

TEST(Tokenizer, BadInputGivesStatusOne)
{
    struct Case {
        const char* label;
        std::string source;
    } cases[] = {
        {"unterminated literal", "x = \"abc\nint y;\n"},
        {"lead byte before a line break", "x = \x81\n"},
        {"lead byte followed by a non-trail byte", "x = \x81\x20;\n"},
        {"lone lead byte at the end of the file", "x = 1; \x81"},
        {"unterminated character literal", "c = 'a;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRun run = RunAnalysis(c.source, {164});
        EXPECT_EQ(run.status, 1u);
        EXPECT_EQ(run.result, "");  // the kanji message goes nowhere; the result file stays empty
    }
}

TEST(Tokenizer, LineEndsDoNotChangeResults)
{
    const std::string source = "#include <stdio.h>\n/* a \"comment\" */\nint main(void)\n{\n    char b[8];\n"
                               "    gets(b); // it's bad\n    p = malloc(3); strcpy(b, \"x\");\n    return 0;\n}\n";
    AnalysisRun lf = RunAnalysis(source, {164, 13, 36});
    AnalysisRun crlf = RunAnalysis(WithCrLf(source), {164, 13, 36});
    EXPECT_EQ(lf.status, 0u);
    EXPECT_EQ(lf.result, crlf.result);
    EXPECT_EQ(lf.tokens, crlf.tokens);
    EXPECT_EQ(lf.counts, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(crlf.counts, lf.counts);
}
