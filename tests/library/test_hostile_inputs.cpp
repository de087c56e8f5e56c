// Inputs built to break the analysis: each must finish with its status and a result file
// whose blocks are all there, whatever items exist. Large inputs are generated here; small
// ones (and every input the fuzzers ever crashed on) live in tests/fixtures/hostile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../bench/item_order.h"
#include "analysis_runner.h"
#include "items.h"

namespace {

const std::string Separator = std::string(107, '-') + "\r\n";

std::vector<uint32_t> AllItems()
{
    return std::vector<uint32_t>(ItemOrder.begin(), ItemOrder.end());
}

bool Known(uint32_t item)
{
    for (int slot = 0; slot < Items.items->count; ++slot)
        if (Items.items->slots[slot].number == item)
            return true;
    return false;
}

std::string Header(uint32_t item)
{
    char text[64];
    std::snprintf(text, sizeof text, "\r\n【 解析番号: %u 】\r\n", item);
    return text;
}

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Status 0 and, back to back, one complete block per known item in request order.
void ExpectAllBlocks(const AnalysisRun& run, const std::vector<uint32_t>& items)
{
    ASSERT_EQ(run.status, 0u);
    size_t at = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!Known(items[i]))
            continue;
        const std::string header = Header(items[i]);
        ASSERT_EQ(run.result.compare(at, header.size(), header), 0) << "block of item " << items[i];
        const size_t end = run.result.find(Separator, at + header.size());
        ASSERT_NE(end, std::string::npos) << "separator after item " << items[i];
        EXPECT_GE(run.counts[i], 0) << "item " << items[i];
        at = end + Separator.size();
    }
    EXPECT_EQ(at, run.result.size());
}

// The lines one item wrote between its header and the separator.
std::string ItemLines(const AnalysisRun& run, uint32_t item)
{
    const std::string header = Header(item);
    const size_t start = run.result.find(header);
    if (start == std::string::npos)
        return std::string();
    const size_t end = run.result.find(Separator, start + header.size());
    return run.result.substr(start + header.size(), end - start - header.size());
}

// The line numbers of an item's NG lines ("  %5d 行: ...").
std::vector<int> FindingLines(const AnalysisRun& run, uint32_t item)
{
    std::vector<int> numbers;
    const std::string lines = ItemLines(run, item);
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find("\r\n", start);
        if (end == std::string::npos)
            end = lines.size();
        int number = 0;
        if (std::sscanf(lines.c_str() + start, "  %5d", &number) == 1)
            numbers.push_back(number);
        start = end + 2;
    }
    return numbers;
}

size_t CountLines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

#define REQUIRE_ITEM(n) \
    do { \
        if (!Known(n)) \
            GTEST_SKIP() << "item " << (n) << " is not in this build"; \
    } while (0)

struct FixtureCase {
    const char* file;
    uint32_t status;
    size_t tokenLines;  // lines of the token file
};

// Status 1 leaves an empty result file: the tokenizer's message goes to standard output.
const FixtureCase FixtureCases[] = {
    {"empty.c", 0, 0},
    {"only_line_breaks.c", 0, 50},
    {"only_crs.c", 0, 1},     // a lone CR is no line break
    {"nul_in_code.c", 0, 4},  // a NUL ends the line's tokens, not the line
    {"nul_in_literal.c", 0, 3},
    {"unterminated_comment.c", 0, 3},       // copied to the end, skipped by the reader
    {"lone_lead_byte.c", 1, 1},             // bad double-byte sequence
    {"lone_lead_byte_in_comment.c", 0, 2},  // the normaliser drops it
};

TEST(HostileInputs, SmallFixturesGiveTheirStatus)
{
    for (const FixtureCase& c : FixtureCases) {
        SCOPED_TRACE(c.file);
        const std::string source = ReadFileBytes(std::string(VELTRO_FIXTURES) + "/hostile/" + c.file);
        const AnalysisRun run = RunAnalysis(source, AllItems());
        EXPECT_EQ(CountLines(run.tokens), c.tokenLines);
        if (c.status == 0) {
            ExpectAllBlocks(run, AllItems());
        } else {
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.result, "");
        }
    }
}

TEST(HostileInputs, UnterminatedCommentHidesWhatFollows)
{
    REQUIRE_ITEM(164);
    const std::string source = ReadFileBytes(std::string(VELTRO_FIXTURES) + "/hostile/unterminated_comment.c");
    const AnalysisRun run = RunAnalysis(source, {164});
    EXPECT_EQ(ItemLines(run, 164), WithCrLf("  gets 関数は見つかりませんでした :[OK]\n"));
}

// Every file kept under fixtures/hostile, fuzz finds included, must simply finish.
TEST(HostileInputs, EveryKeptFixtureFinishes)
{
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELTRO_FIXTURES) + "/hostile")) {
        SCOPED_TRACE(entry.path().filename().string());
        const AnalysisRun run = RunAnalysis(ReadFileBytes(entry.path().string()), AllItems());
        if (run.status == 0)
            ExpectAllBlocks(run, AllItems());
        else
            EXPECT_EQ(run.status, 1u);
    }
}

struct GeneratedCase {
    const char* name;  // the test's name
    std::function<std::string()> make;
};

// ctest's list names a parameterised case by its printed value: the name, not a byte dump.
void PrintTo(const GeneratedCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random() & 0xFF);
    return out;
}

const GeneratedCase GeneratedCases[] = {
    {"OneMegabyteLine", [] { return Repeat("a = b + c; ", (1 << 20) / 11) + "\r\n"; }},
    {"OneMegabyteLineWithoutLineBreak", [] { return Repeat("if (x) { y = (z); } ", 52429); }},
    {"HundredThousandNestedBracketsOnOneLine",
     [] { return "int f() " + Repeat("{", 100000) + Repeat("(", 100000) + Repeat(")", 100000) + Repeat("}", 100000); }},
    {"HundredThousandNestedBracketsOnePerLine",
     [] {
         return "int f()\r\n" + Repeat("{\r\n", 100000) + Repeat("(\r\n", 100000) + Repeat(")\r\n", 100000) +
                Repeat("}\r\n", 100000);
     }},
    // The items look ahead from every if, switch and do to the end of its statement, so
    // nesting costs depth times size: deep enough to show a fault, shallow enough to be quick.
    {"ThousandNestedIfsSwitchesAndLoops",
     [] {
         return "void f(int a)\r\n{\r\n" + Repeat("if (a) { switch (a) { case 1: do { while (a) {\r\n", 1000) +
                Repeat("} } while (a); } }\r\n", 1000) + "}\r\n";
     }},
    {"HundredThousandUnmatchedClosingBrackets", [] { return Repeat("} ) ]\r\n", 100000); }},
    {"LongestTokenAndLongestLine", [] { return std::string(1023, 'x') + "\r\n" + std::string(1022, 'y') + "\r\n"; }},
};

class LargeInput : public testing::TestWithParam<GeneratedCase> {};

TEST_P(LargeInput, FinishesWithEveryBlock)
{
    ExpectAllBlocks(RunAnalysis(GetParam().make(), AllItems()), AllItems());
}

// One test per input, so that ctest runs them side by side.
INSTANTIATE_TEST_SUITE_P(HostileInputs, LargeInput, testing::ValuesIn(GeneratedCases),
                         [](const testing::TestParamInfo<GeneratedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostileInputs, RandomBinaryDataFinishes)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const AnalysisRun run = RunAnalysis(RandomBytes(size_t{256} * 1024, seed), AllItems());
        if (run.status == 0) {
            ExpectAllBlocks(run, AllItems());
        } else {
            EXPECT_EQ(run.status, 1u);
            EXPECT_EQ(run.result, "");
        }
    }
    // Without lead bytes or quotes the tokenizer accepts anything: every item then runs.
    std::string plain = RandomBytes(size_t{256} * 1024, 4);
    for (char& c : plain) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 0x81 && b <= 0x9F) || b >= 0xE0 || c == '"' || c == '\'')
            c = ' ';
    }
    ExpectAllBlocks(RunAnalysis(plain, AllItems()), AllItems());
}

// Item 158 records at most 100 labels per switch: a repeat among them counts, one after them not.
TEST(HostileInputs, TenThousandCasesCompareTheFirstHundredLabels)
{
    REQUIRE_ITEM(158);
    std::string source = "void f(int x)\r\n{\r\n    switch (x) {\r\n";
    for (int i = 0; i < 10000; ++i) {
        const int label = i == 60 ? 7 : i == 150 ? 8 : i;
        source += "    case " + std::to_string(label) + ": x = " + std::to_string(i) + "; break;\r\n";
    }
    source += "    }\r\n}\r\n";
    const AnalysisRun run = RunAnalysis(source, AllItems());
    ExpectAllBlocks(run, AllItems());
    EXPECT_EQ(FindingLines(run, 158), std::vector<int>({3}));
}

// Item 157 compares at most 100 conditions per chain.
TEST(HostileInputs, ThreeHundredConditionChainComparesTheFirstHundred)
{
    REQUIRE_ITEM(157);
    std::string source = "void f(int a)\r\n{\r\n    if (a == 0) a++;\r\n";
    for (int i = 1; i < 300; ++i) {
        const int value = i == 50 ? 0 : i == 200 ? 1 : i;
        source += "    else if (a == " + std::to_string(value) + ") a++;\r\n";
    }
    source += "}\r\n";
    const AnalysisRun run = RunAnalysis(source, AllItems());
    ExpectAllBlocks(run, AllItems());
    EXPECT_EQ(FindingLines(run, 157), std::vector<int>({53}));
    if (Known(166)) {  // no final else: one finding at the chain's first if
        EXPECT_EQ(FindingLines(run, 166), std::vector<int>({3}));
    }
}

// Item 151 keeps 100 goto targets and 100 labels; item 16 has no table and sees every goto.
TEST(HostileInputs, ThousandLabelsAndGotos)
{
    REQUIRE_ITEM(151);
    std::string source = "void f(void)\r\n{\r\n";
    for (int i = 0; i < 1000; ++i)
        source += "    goto L" + std::to_string(i) + ";\r\n";
    for (int i = 0; i < 1000; ++i)
        source += "L" + std::to_string(i) + ": ;\r\n";
    source += "}\r\n";
    const AnalysisRun run = RunAnalysis(source, AllItems());
    ExpectAllBlocks(run, AllItems());
    const int lastTabledLabel = 2 + 1000 + 100;  // the line of L99
    for (int line : FindingLines(run, 151))
        EXPECT_GT(line, lastTabledLabel);
    if (Known(16)) {
        EXPECT_EQ(FindingLines(run, 16).size(), 1000u);
    }
}

// Conditions, labels and names longer than the items' table entries: cut or refused, never
// written past their ends.
TEST(HostileInputs, TextsLongerThanTheBuffersFinish)
{
    std::string condition = "a0";
    for (int i = 1; i < 120; ++i)
        condition += " + a" + std::to_string(i);
    const std::string name(600, 'n');
    const std::string label(900, 'L');
    std::string source;
    source += "int " + name + "(int a)\r\n{\r\n    return " + name + "(a - 1);\r\n}\r\n";
    source += "void g(int x)\r\n{\r\n";
    source += "    if (" + condition + ") x++;\r\n    else if (" + condition + ") x--;\r\n";
    source += "    if (" + condition + " == 1) x++;\r\n    else if (" + condition + " == 2) x--;\r\n";
    source += "    switch (x) {\r\n    case " + label + ": break;\r\n    case " + label + ": break;\r\n    }\r\n";
    source += "    goto " + label + ";\r\n" + label + ":\r\n" + name + ": ;\r\n";
    source += "    while (" + condition + ") { x = " + condition + "; }\r\n";
    source += "}\r\n";
    const AnalysisRun run = RunAnalysis(source, AllItems());
    ExpectAllBlocks(run, AllItems());
}

}  // namespace
