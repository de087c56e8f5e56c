// The framing under every way a pipe can cut the stream.
#include "framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<FramedMessage> ReadInPieces(const std::string& stream, size_t piece)
{
    MessageReader reader;
    std::vector<FramedMessage> messages;
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.Append(stream.data() + at, std::min(piece, stream.size() - at));
        FramedMessage message;
        while (reader.Next(&message))
            messages.push_back(message);
    }
    return messages;
}

TEST(Framing, MessagesComeOutWholeHoweverTheStreamIsCut)
{
    const std::string japanese = "{\"m\":\"解析\"}";  // the length counts bytes, not characters
    const std::string stream = Frame("{}") + "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n" +
                               "content-length:  " + std::to_string(japanese.size()) + "\r\n\r\n" + japanese +
                               "Content-Length: 12abc\r\n\r\n" +  // no usable length: reported, then skipped
                               "X-Other: 1\r\n\r\n" + Frame("[1,2]") + Frame("");
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{64}, stream.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<FramedMessage> messages = ReadInPieces(stream, piece);
        ASSERT_EQ(6u, messages.size());
        EXPECT_EQ("{}", messages[0].body);
        EXPECT_EQ(japanese, messages[1].body);
        EXPECT_FALSE(messages[2].ok);
        EXPECT_FALSE(messages[3].ok);
        EXPECT_TRUE(messages[4].ok);
        EXPECT_EQ("[1,2]", messages[4].body);
        EXPECT_TRUE(messages[5].ok);
        EXPECT_EQ("", messages[5].body);
    }
}

TEST(Framing, APartialMessageWaitsForTheRest)
{
    MessageReader reader;
    FramedMessage message;
    const std::string whole = Frame("{\"id\":1}");
    reader.Append(whole.data(), whole.size() - 1);
    EXPECT_FALSE(reader.Next(&message));
    reader.Append(whole.data() + whole.size() - 1, 1);
    ASSERT_TRUE(reader.Next(&message));
    EXPECT_EQ("{\"id\":1}", message.body);
    EXPECT_FALSE(reader.Next(&message));
}

}  // namespace
