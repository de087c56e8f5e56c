// The protocol's framing on a byte stream: header lines ending in CR LF, a blank line, then a
// body of Content-Length bytes.
#ifndef VELTRO_LSP_FRAMING_H
#define VELTRO_LSP_FRAMING_H

#include <string>

struct FramedMessage {
    bool ok = true;    // false: the header block had no usable Content-Length
    std::string body;  // ok: the body; otherwise what was wrong, for the error response
};

// Collects bytes as they arrive, in pieces of any size, and hands out whole messages. A header
// block without a usable length is dropped (reported as a message that is not ok), so one bad
// frame never stops the ones after it.
class MessageReader {
public:
    void Append(const char* data, size_t size);
    bool Next(FramedMessage* message);

private:
    std::string buffer_;
    size_t start_ = 0;  // bytes before it are handed out already
};

// A body framed for sending.
std::string Frame(const std::string& body);

#endif
