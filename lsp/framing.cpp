#include "framing.h"

#include <cctype>

namespace {

bool IsHeader(const std::string& line, const char* name, std::string* value)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string key = line.substr(0, colon);
    const std::string wanted = name;
    if (key.size() != wanted.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != std::tolower(static_cast<unsigned char>(wanted[i])))
            return false;
    const size_t begin = line.find_first_not_of(" \t", colon + 1);
    const size_t end = line.find_last_not_of(" \t");
    *value = begin == std::string::npos ? std::string() : line.substr(begin, end + 1 - begin);
    return true;
}

// More digits than this could pass the size_t range.
const size_t kMaxLengthDigits = 18;

// Digits only: "12abc", "-1" and numbers beyond size_t are no length.
bool ParseLength(const std::string& text, size_t* length)
{
    if (text.empty() || text.size() > kMaxLengthDigits)
        return false;
    size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    *length = value;
    return true;
}

}  // namespace

void MessageReader::Append(const char* data, size_t size)
{
    // Drop what is handed out once it outweighs what is left, so a long session stays small.
    if (start_ > 0 && start_ >= buffer_.size() - start_) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

bool MessageReader::Next(FramedMessage* message)
{
    const size_t headerEnd = buffer_.find("\r\n\r\n", start_);
    if (headerEnd == std::string::npos)
        return false;
    bool haveLength = false;
    size_t length = 0;
    for (size_t line = start_; line < headerEnd + 2;) {
        const size_t end = buffer_.find("\r\n", line);
        std::string value;
        if (IsHeader(buffer_.substr(line, end - line), "Content-Length", &value))
            haveLength = ParseLength(value, &length);
        line = end + 2;
    }
    const size_t bodyStart = headerEnd + 4;
    if (!haveLength) {
        start_ = bodyStart;
        message->ok = false;
        message->body = "a header block without a valid Content-Length";
        return true;
    }
    if (buffer_.size() - bodyStart < length)
        return false;
    message->ok = true;
    message->body = buffer_.substr(bodyStart, length);
    start_ = bodyStart + length;
    return true;
}

std::string Frame(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
