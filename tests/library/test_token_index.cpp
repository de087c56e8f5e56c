// The token index must never change what a read gives: every walk the items make (reads
// with and without a line counter, searches for one text, look-aheads that come back, skips
// over bracket pairs) is replayed over the same token file with and without the index, and
// the traces compared.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis_runner.h"
#include "items.h"
#include "lookahead.h"

namespace {

const char* const Words[] = {"if", "for", "(", ")", "{", "}", ";", "x", "gets", "/", "*", "calloc", "vfprintf", "do"};
// Skips that may pass a bracket pair at one step through the index.
const char* const SkipStarts[] = {"{", "(", "if", "switch", ";"};

// One walk over the file, driven by seed, written down step by step.
std::vector<std::string> Walk(TextFile* file, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> trace;
    std::vector<LookAhead> marks;
    char token[TOKEN_SIZE];
    int32_t line = 1;
    for (int step = 0; step < 4000; ++step) {
        const unsigned choice = random() % 20;
        int32_t result;
        if (choice >= 16) {
            result = choice < 18 ? SkipConstruct(file, SkipStarts[random() % 5], &line) : SkipStatement(file, &line);
            token[0] = '\0';
        } else if (choice < 9) {
            result = ReadToken(file, token, choice < 6 ? &line : nullptr);
        } else if (choice < 12) {
            result = FindToken(file, Words[random() % (sizeof Words / sizeof Words[0])], token, &line);
        } else if (choice < 14 || marks.empty()) {
            marks.push_back(MarkLookAhead(file, line));
            continue;
        } else {
            ReturnFromLookAhead(file, marks.back(), &line);
            marks.pop_back();
            trace.push_back("back " + std::to_string(line) + " " + std::to_string(TextTell(file)));
            continue;
        }
        trace.push_back(std::to_string(result) + " [" + token + "] " + std::to_string(line) + " " +
                        std::to_string(TextTell(file)));
        if (result != 0 && marks.empty())
            break;
    }
    return trace;
}

void ExpectSameWalks(const std::string& bytes, unsigned seed)
{
    ScratchFolder folder;
    WriteFileBytes("t_token", bytes);
    TextFile file;
    ASSERT_EQ(TextOpen(&file, "t_token", "r"), 0);
    const std::vector<std::string> plain = Walk(&file, seed);
    TextClose(&file);

    Analysis analysis;
    InitAnalysis(&analysis, &Items, nullptr);
    BeginTokenIndex(&analysis, "t_token");
    ASSERT_EQ(OpenTokenFile(&analysis, &file, "t_token"), 0);
    const bool indexed = bytes.empty() || file.index != nullptr;
    const std::vector<std::string> fast = Walk(&file, seed);
    TextClose(&file);
    EndTokenIndex(&analysis);

    EXPECT_TRUE(indexed);
    ASSERT_EQ(plain.size(), fast.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(plain[i], fast[i]) << "step " << i;
}

// A literal's bytes, NULs included.
template <size_t N> std::string Bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

std::string Tokens(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += "(" + text + ")$ ";
    return out;
}

}  // namespace

TEST(TokenIndex, ReadsAsThePlainReaderOnHandMadeFiles)
{
    const std::string longText(1500, 'q');
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"usual lines", WithCrLf(Tokens({"if", "(", "x", ")", "{"}) + "\n" + Tokens({"gets", ";", "}"}) + "\n")},
        {"comments and blank lines", WithCrLf("(//)$ (a)$ \n\n\n(/*)$ (b)$ \n(c)$ (*/)$ (if)$ \n(x)$ \n")},
        {"a comment-looking text with a NUL after //", Bytes("(//\0z)$ (x)$ \r\n(y)$ ")},
        {"line break inside a token", WithCrLf("(\"ab\\\n)$ (x)$ \n(y)$ \n")},
        {"lone CRs", "(a)$ \r(b\rc)$ \r\r(d)$ \r\n(e)$ "},
        {"LF without CR", "(a)$ \n(b)$ \n\n(c)$ "},
        {"overlong text", WithCrLf("(" + longText + ")$ (z)$ \n(if)$ \n")},
        {"a text of exactly the buffer's room",
         WithCrLf("(" + std::string(1022, 'r') + ")$ (" + std::string(1023, 's') + ")$ (t)$ \n")},
        {"a comment spanning 3000 lines", WithCrLf("(a)$ (/*)$ " + std::string(3000, '\n') + "(*/)$ (b)$ \n")},
        {"a comment wider than a gap", WithCrLf("(a)$ (/*)$ (" + longText + ")$ " + longText + "*/(b)$ \n")},
        {"unclosed block comment", WithCrLf("(x)$ (/*)$ (a)$ \n(b)$ ")},
        {"a line comment on the last line", "(x)$ (//)$ (y)$ "},
        {"a token cut by the end of the file", "(a)$ (b"},
        {"\")$\" before a line break", "(ab)$\n(c)$ (d)$\r\n(e)$ "},
        {"empty texts and NULs", Bytes("()$ (\0)$ (x\0y)$ (gets\0)$ \r\n")},
        {"empty file", ""},
        {"brackets never closed, blank lines after them",
         WithCrLf(Tokens({"f", "(", "{", "{"}) + "\n" + Tokens({"(", "x", "}", "{"}) + "\n" + Tokens({"(", "y"}) +
                  "\n\n\n")},
        {"brackets never closed, a comment after them",
         WithCrLf(Tokens({"{", "(", "{", "if"}) + "\n" + Tokens({"}", "("}) + "(//)$ (z)$ \n\n")},
        {"searched words behind a careful read, in whole blocks",
         WithCrLf(Tokens(std::vector<std::string>(70, "x")) + "(/*)$ " + std::string(1100, '\n') + "*/(if)$ (x)$ \n" +
                  Tokens(std::vector<std::string>(130, "y")) + "(/*)$ (" + longText + ")$ */(gets)$ (do)$ \n")},
        {"a searched word with a NUL after it, alone in its block",
         WithCrLf(Tokens(std::vector<std::string>(70, "x")) + Bytes("(if\0x)$ ") +
                  Tokens(std::vector<std::string>(70, "x")) + "\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (unsigned seed = 1; seed <= 40; ++seed)
            ExpectSameWalks(c.bytes, seed);
    }
}

TEST(TokenIndex, ReadsAsThePlainReaderOnRandomFiles)
{
    const char* const pieces[] = {"(if)$ ", "(x)$ ",  "(()$ ",  "())$ ", "({)$ ", "(})$ ", "(;)$ ", "(gets)$ ",
                                  "(//)$ ", "(/*)$ ", "(*/)$ ", "*/",    "\r\n",  "\n",    "\r",    ")$ ",
                                  ")$",     "(",      "$ ",     "",      "(/)$ ", "(*)$ "};
    std::mt19937 random(20261213u);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int count = 1 + static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i) {
            const unsigned pick = random() % 32;
            if (pick < 22)
                bytes += pick == 19 ? std::string(1, '\0') : std::string(pieces[pick]);
            else if (pick < 24)
                bytes += pick == 22 ? Bytes("(if\0x)$ ") : std::string("(calloc)$ (do)$ ");
            else if (pick < 31)
                bytes += "(w" + std::to_string(random() % 50) + ")$ ";
            else
                bytes += "(" + std::string(900 + random() % 300, 'L') + ")$ ";
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectSameWalks(bytes, static_cast<unsigned>(round));
        if (HasFatalFailure())
            return;
    }
}
