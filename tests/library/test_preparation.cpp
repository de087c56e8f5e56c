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
        // Comment marks join only when their bytes touch, as a compiler reads them.
        {"comment marks apart stay apart", "a / *p * / b / / c\n",
         Written({"a", "/", "*", "p", "*", "/", "b", "/", "/", "c"})},
        // Lines that are no code keep only their comments; every line keeps its number.
        {"a continued directive keeps no code", "#define X { \\\n  f(); /* c */ \\\n}\ny;\n",
         Written({"//", "#", "define", "X", "{", "\\"}) + Written({"/*", "c", "*/"}) + "\r\n" + Written({"y", ";"})},
        {"a #if 0 branch keeps its comments", "#if 0\nx; // it's\n#endif\n",
         Written({"//", "#", "if", "0"}) + Written({"//", "it", "'", "s"}) + Written({"//", "#", "endif"})},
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
    AnalysisRun continued = RunAnalysis("s = \"ab\\\ncd\";\ngets(x);\n", {164});
    EXPECT_EQ(continued.status, 0u);
    EXPECT_EQ(continued.tokens, "(s)$ (=)$ (\"ab\\\r\ncd)$ (;)$ \r\n(gets)$ (()$ (x)$ ())$ (;)$ \r\n");
    EXPECT_EQ(continued.result, Block(ItemHeader(164) + "      3 行: gets 関数が見つかりました :[NG]\n"));
}

// A string or character literal continued with a backslash at the end of its line is one
// literal, as a compiler reads it; a literal that runs over a line break without one is not C.
TEST(Tokenizer, ContinuedLiterals)
{
    struct Case {
        const char* label;
        std::string source;
        uint32_t status;
        std::string tokens;  // status 0: the token file
    } cases[] = {
        {"string", "char *s = \"ab\\\ncd\";\n", 0, "(char)$ (*)$ (s)$ (=)$ (\"ab\\\r\ncd)$ (;)$ \r\n"},
        {"character", "c = '\\\na';\n", 0, "(c)$ (=)$ ('\\\r\na)$ (;)$ \r\n"},
        {"over three lines, tokens after it", "s = \"a\\\nb\\\nc\" x;\ny;\n", 0,
         "(s)$ (=)$ (\"a\\\r\nb\\\r\nc)$ (x)$ (;)$ \r\n(y)$ (;)$ \r\n"},
        {"CR LF line ends", "s = \"ab\\\r\ncd\";\r\n", 0, "(s)$ (=)$ (\"ab\\\r\ncd)$ (;)$ \r\n"},
        {"put back after an operator", "s =\"ab\\\ncd\";\n", 0, "(s)$ (=)$ (\"ab\\\r\ncd)$ (;)$ \r\n"},
        {"continued at the end of the file", "s = \"ab\\\n", 0, "(s)$ (=)$ (\"ab\\)$ \r\n"},
        {"no backslash: still refused", "s = \"ab\ncd\";\n", 1, ""},
        {"an escaped backslash does not continue", "s = \"ab\\\\\ncd\";\n", 1, ""},
        {"continued, then unterminated", "s = \"ab\\\ncd;\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const AnalysisRun run = RunAnalysis(c.source, {164});
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(run.tokens, c.tokens);
        }
    }
}

// A refused source leaves the result file empty; the log says on which line and why.
TEST(Tokenizer, BadInputGivesStatusOne)
{
    const std::string literal = "文字列または文字定数が行末で閉じられていない\r\n";
    const std::string kanji = "漢字コードが不正である\r\n";
    struct Case {
        const char* label;
        std::string source;
        std::string log;
    } cases[] = {
        {"unterminated literal", "x = \"abc\nint y;\n", "1 行: " + literal},
        {"lead byte before a line break", "int x;\n\nx = \x81\n", "3 行: " + kanji},
        {"lead byte followed by a non-trail byte", "x = \x81\x20;\n", "1 行: " + kanji},
        {"lone lead byte at the end of the file", "x = 1; \x81", "1 行: " + kanji},
        {"unterminated character literal", "\nc = 'a;\n", "2 行: " + literal},
        {"after a continued literal", "s = \"a\\\nb\";\nc = 'a;\n", "3 行: " + literal},
        {"a continued literal left open", "s = \"a\\\nb;\n", "2 行: " + literal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AnalysisRun run = RunAnalysis(c.source, {164});
        EXPECT_EQ(run.status, 1u);
        EXPECT_EQ(run.result, "");
        EXPECT_EQ(run.log, c.log);
    }
    EXPECT_EQ(RunAnalysis("int x;\n", {164}).log, "");  // written only for a refusal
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

TEST(Tokenizer, CtrlZIsAByteLikeAnyOther)
{
    // A C library's own text mode (Windows) ends a file at Ctrl-Z: the library reads on.
    AnalysisRun run = RunAnalysis(WithCrLf("x;\n\x1a\ngets(b);\n"), {164});
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.counts, (std::vector<int32_t>{1}));
    EXPECT_EQ(run.result, Block(ItemHeader(164) + "      3 行: gets 関数が見つかりました :[NG]\n"));
    EXPECT_NE(run.normalized.find("\x1a\r\ngets(b);\r\n"), std::string::npos);
}
