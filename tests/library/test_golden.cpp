// One realistic source run through every item, compared with a result file derived by
// hand from the item rules. The fixture is built so that every item finds something:
// its first line is code (67), its last line a bare "}" (95), about one line in eight is
// a comment (7), and two continued #define lines leave a "}" and a ")" in the code
// (26, 167). It also holds what normalisation must get right for the rest of the file
// to tokenize: a quote written as a character literal before a comment with quotes, a
// literal ending in a character whose trail byte is 0x5C, katakana widened in comments,
// directives indented with blanks and with a TAB.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../bench/item_order.h"
#include "analysis_runner.h"

namespace {

const std::string FixtureFolder = std::string(VELTRO_FIXTURES) + "/golden/";

// The request order of the program's item list.
const std::vector<uint32_t> AllItemsInOrder(ItemOrder.begin(), ItemOrder.end());

// Findings per item in the same order, as derived for the fixture.
// The labels case -1: and case -2: (line 270) are neither unused labels (151) nor a repeat (158),
// nor are the bit-fields of lines 46 and 47; the empty braces of line 475 hold no semicolon (139).
const std::vector<int32_t> ExpectedCounts = {1, 1, 2, 1, 1, 4, 1, 1, 2, 1, 5, 2, 5, 1, 1, 4, 2, 1, 4, 1, 1, 1, 1, 1,
                                             1, 1, 2, 4, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 2, 1, 3, 1, 1, 1, 1, 1};

TEST(Golden, AllItemsOnOneRealisticSource)
{
    const std::string source = ReadFileBytes(FixtureFolder + "golden.c");
    const std::string expected = ReadFileBytes(FixtureFolder + "expected_AnalysisResult.txt");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(expected.empty());
    // The fixture stands for a user's file as the program receives it: CR LF throughout.
    size_t lineFeeds = 0;
    size_t crLfs = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n') {
            ++lineFeeds;
            if (i > 0 && source[i - 1] == '\r')
                ++crLfs;
        }
    }
    ASSERT_GT(lineFeeds, 0u);
    ASSERT_EQ(crLfs, lineFeeds);

    AnalysisRun run = RunAnalysis(source, AllItemsInOrder, Limits{100, 30, 100});

    EXPECT_EQ(run.status, 0u);
    ASSERT_EQ(run.counts.size(), ExpectedCounts.size());
    for (size_t i = 0; i < ExpectedCounts.size(); ++i) {
        EXPECT_EQ(run.counts[i], ExpectedCounts[i]) << "item " << AllItemsInOrder[i];
        EXPECT_GT(run.counts[i], 0) << "item " << AllItemsInOrder[i] << " never triggered";
    }
    // After a deliberate change, VELTRO_WRITE_GOLDEN=1 writes the result file again (CP932, CR LF,
    // as the library writes it); the diff is then read line by line before it is committed.
    if (std::getenv("VELTRO_WRITE_GOLDEN") != nullptr)
        WriteFileBytes(FixtureFolder + "expected_AnalysisResult.txt", run.result);
    else
        EXPECT_EQ(run.result, expected);
}

}  // namespace
