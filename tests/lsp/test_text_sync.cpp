// Incremental edits land where the editor meant them: positions count UTF-16 units and every
// line end the protocol knows.
#include "text_sync.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

json Range(int startLine, int startCharacter, int endLine, int endCharacter)
{
    return {{"start", {{"line", startLine}, {"character", startCharacter}}},
            {"end", {{"line", endLine}, {"character", endCharacter}}}};
}

TEST(TextSync, ChangesApplyAtUtf16PositionsOverEveryLineEnd)
{
    struct Case {
        const char* text;
        json range;
        const char* insert;
        const char* expected;
    };
    const Case cases[] = {
        // 日 is one unit, 😀 two (a surrogate pair), é one; the bytes are 3, 4 and 2.
        {"a\xE6\x97\xA5_\r\nc", Range(0, 2, 0, 2), "X", "a\xE6\x97\xA5X_\r\nc"},
        {"\xF0\x9F\x98\x80x\xC3\xA9y", Range(0, 2, 0, 4), "", "\xF0\x9F\x98\x80y"},
        {"\xF0\x9F\x98\x80x", Range(0, 1, 0, 1), "Y", "Y\xF0\x9F\x98\x80x"},  // inside the pair: before it
        {"ab\r\ncd\r\nef", Range(0, 2, 1, 0), "", "abcd\r\nef"},              // CRLF goes whole
        {"ab\r\ncd", Range(1, 1, 1, 1), "\r\n", "ab\r\nc\r\nd"},
        {"ab\rcd\nef", Range(1, 1, 2, 1), "X", "ab\rcXf"},  // a lone CR ends a line too
        {"ab\ncd", Range(0, 99, 0, 99), "X", "abX\ncd"},    // past the line's end: its end
        {"ab\ncd", Range(7, 0, 9, 0), "X", "ab\ncdX"},      // past the text's end: its end
        {"abcd", Range(0, 3, 0, 1), "", "ad"},              // backwards
        {"", Range(0, 0, 0, 0), "x", "x"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ApplyChange(&text, {{"range", c.range}, {"text", c.insert}});
        EXPECT_EQ(c.expected, text) << c.text << " " << c.range.dump();
    }
    // Without a range, the text is the whole document.
    std::string text = "old";
    ApplyChange(&text, {{"text", "new\r\n"}});
    EXPECT_EQ("new\r\n", text);
}

}  // namespace
