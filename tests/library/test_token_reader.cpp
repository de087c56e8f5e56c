// The token reader and the two skippers, on token files written by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis_runner.h"
#include "token_reader.h"

namespace {

// Writes tokens as the tokenizer does: each "(text)$ ", lines joined by "\n" (on disk CR LF).
std::string TokenLines(const std::vector<std::vector<std::string>>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        for (const std::string& token : line)
            out += "(" + token + ")$ ";
        out += "\n";
    }
    return out;
}

struct ReadBack {
    std::vector<std::pair<std::string, int>> tokens;  // text and line
};

ReadBack ReadAll(const std::string& tokenFileText, bool crlf = true)
{
    ScratchFolder folder;
    WriteFileBytes("t_token", crlf ? WithCrLf(tokenFileText) : tokenFileText);
    TextFile file;
    EXPECT_EQ(TextOpen(&file, "t_token", "r"), 0);
    ReadBack back;
    char token[TOKEN_SIZE];
    int32_t line = 1;
    while (ReadToken(&file, token, &line) == 0)
        back.tokens.emplace_back(token, line);
    TextClose(&file);
    return back;
}

using Tokens = std::vector<std::pair<std::string, int>>;

}  // namespace

TEST(TokenReader, HandsOverTokensWithTheirLines)
{
    struct Case {
        const char* label;
        std::string file;
        Tokens expected;
    } cases[] = {
        {"two lines",
         TokenLines({{"int", "a", ";"}, {"return", "a", ";"}}),
         {{"int", 1}, {"a", 1}, {";", 1}, {"return", 2}, {"a", 2}, {";", 2}}},
        {"line comment skipped to its line end", TokenLines({{"//", "#", "include"}, {"x"}}), {{"x", 2}}},
        {"block comment over two lines", TokenLines({{"/*", "a"}, {"b", "*/", "c"}}), {{"c", 2}}},
        {"unclosed block comment", TokenLines({{"x", "/*", "a"}, {"b"}}), {{"x", 1}}},
        {"line comment on the last line without a break", "(x)$ (//)$ (y)$ ", {{"x", 1}}},
        {"parentheses come back single", TokenLines({{")", "("}}), {{")", 1}, {"(", 1}}},
        {"a ) inside a text stays", TokenLines({{"x)y", "\"(%d)"}}), {{"x)y", 1}, {"\"(%d)", 1}}},
        {"empty lines count", TokenLines({{}, {}, {"z"}}), {{"z", 3}}},
        {"a partly read token is not handed over", "(a)$ (b", {{"a", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadAll(c.file).tokens, c.expected);
        EXPECT_EQ(ReadAll(c.file, false).tokens, c.expected);
    }
}

TEST(TokenReader, TextHoldingTheEndingSequenceEndsThere)
{
    // ")$ " inside a literal's text ends the token; the rest is skipped as text between tokens.
    EXPECT_EQ(ReadAll("(\"a)$ b)$ (c)$ \n").tokens, (Tokens{{"\"a", 1}, {"c", 1}}));
}

TEST(TokenReader, LineBreakInsideATokenWithAndWithoutCounter)
{
    ScratchFolder folder;
    // A literal continued with a backslash carries the line break inside its token: one
    // token either way, its break counted when lines are.
    WriteFileBytes("t_token", WithCrLf("(\"ab\\\nx(y)$ (z)$ \n"));
    char token[TOKEN_SIZE];
    TextFile file;
    ASSERT_EQ(TextOpen(&file, "t_token", "r"), 0);
    int32_t line = 1;
    ASSERT_EQ(ReadToken(&file, token, &line), 0);
    EXPECT_STREQ(token, "\"ab\\\nx(y");
    EXPECT_EQ(line, 2);
    ASSERT_EQ(ReadToken(&file, token, &line), 0);
    EXPECT_STREQ(token, "z");
    EXPECT_EQ(line, 2);
    TextClose(&file);

    ASSERT_EQ(TextOpen(&file, "t_token", "r"), 0);
    ASSERT_EQ(ReadToken(&file, token, nullptr), 0);
    EXPECT_STREQ(token, "\"ab\\\nx(y");
    TextClose(&file);

    // ")$" right before a line break ends the token and is dropped, with or without a counter.
    WriteFileBytes("u_token", "(ab)$\n(c)$ ");
    for (bool counted : {false, true}) {
        line = 1;
        ASSERT_EQ(TextOpen(&file, "u_token", "r"), 0);
        ASSERT_EQ(ReadToken(&file, token, counted ? &line : nullptr), 0);
        EXPECT_STREQ(token, "ab");
        ASSERT_EQ(ReadToken(&file, token, counted ? &line : nullptr), 0);
        EXPECT_STREQ(token, "c");
        EXPECT_EQ(line, counted ? 2 : 1);
        TextClose(&file);
    }
}

TEST(TokenReader, OverlongTokenTextIsCutNotOverflowed)
{
    std::string text(3000, 'q');
    Tokens back = ReadAll("(" + text + ")$ (z)$ \n").tokens;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].first, std::string(TOKEN_SIZE - 1, 'q'));
    EXPECT_EQ(back[1].first, "z");
}

TEST(TokenReader, KeywordNumbers)
{
    const std::pair<const char*, int> cases[] = {
        {"auto", 1}, {"default", 7}, {"if", 16}, {"switch", 26}, {"while", 32}, {"Int", 0},
        {"", 0},     {"whilex", 0},  {"iff", 0}, {"a", 0},       {"zz", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeywordNo(c.first), c.second) << c.first;
}

namespace {

// Runs a skipper over the file and returns its result, the next token and the line.
struct SkipOutcome {
    int32_t result;
    std::string next;
    int32_t line;
    bool operator==(const SkipOutcome& o) const { return result == o.result && next == o.next && line == o.line; }
};

std::ostream& operator<<(std::ostream& out, const SkipOutcome& o)
{
    return out << "{" << o.result << ", '" << o.next << "', " << o.line << "}";
}

template <typename Skip> SkipOutcome RunSkip(const std::string& tokenFile, Skip skip)
{
    ScratchFolder folder;
    WriteFileBytes("t_token", WithCrLf(tokenFile));
    TextFile file;
    EXPECT_EQ(TextOpen(&file, "t_token", "r"), 0);
    int32_t line = 1;
    SkipOutcome outcome{skip(&file, &line), "", 0};
    char token[TOKEN_SIZE];
    if (ReadToken(&file, token, &line) == 0)
        outcome.next = token;
    outcome.line = line;
    TextClose(&file);
    return outcome;
}

}  // namespace

TEST(TokenReader, Skippers)
{
    auto construct = [](const char* start) {
        return [start](TextFile* f, int32_t* line) { return SkipConstruct(f, start, line); };
    };
    EXPECT_EQ(RunSkip(TokenLines({{"(", "a", "[", "(", "i", ")", "]", ")", "{"}}), construct("switch")),
              (SkipOutcome{0, "{", 1}));
    EXPECT_EQ(RunSkip(TokenLines({{"(", "x", ")"}, {")", "y"}}), construct("if")), (SkipOutcome{0, ")", 2}));
    // A ")" before any "(" goes negative; only a ")" that comes back to 0 ends the skip.
    EXPECT_EQ(RunSkip(TokenLines({{")", "(", "(", ")", "z"}}), construct("if")), (SkipOutcome{0, "z", 1}));
    EXPECT_EQ(RunSkip(TokenLines({{"a", "(", "b", ")", ")", "c"}}), construct("(")), (SkipOutcome{0, "c", 1}));
    EXPECT_EQ(RunSkip(TokenLines({{"a", ";", "{", "b", ";", "}"}, {"c", ";", "}", "d"}}), construct("{")),
              (SkipOutcome{0, "d", 2}));
    EXPECT_EQ(RunSkip(TokenLines({{"a", "=", "b"}, {";", "e"}}), construct(";")), (SkipOutcome{0, "e", 2}));
    EXPECT_EQ(RunSkip(TokenLines({{"{", "}"}, {"x"}}), construct("while")), (SkipOutcome{-1, "", 3}));
    EXPECT_EQ(RunSkip(TokenLines({{"{", "a"}}), construct("{")), (SkipOutcome{-1, "", 2}));
    // Comments inside a construct are skipped with their lines counted.
    EXPECT_EQ(RunSkip(TokenLines({{"/*", "}"}, {"*/", "}", "k"}}), construct("{")), (SkipOutcome{0, "k", 2}));

    auto to = [](const char* text) {
        return [text](TextFile* f, int32_t* line) { return SkipToToken(f, text, line); };
    };
    EXPECT_EQ(RunSkip(TokenLines({{"'a", ":", "x"}}), to(":")), (SkipOutcome{0, "x", 1}));
    EXPECT_EQ(RunSkip(TokenLines({{"a"}, {"b"}}), to(":")), (SkipOutcome{-1, "", 3}));
}
