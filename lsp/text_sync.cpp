#include "text_sync.h"

#include <algorithm>
#include <utility>

size_t TextOffset(const std::string& text, int64_t line, int64_t character)
{
    size_t at = 0;
    const size_t size = text.size();
    for (int64_t n = 0; n < line; ++n) {
        while (at < size && text[at] != '\n' && text[at] != '\r')
            ++at;
        if (at == size)
            return size;
        at += text[at] == '\r' && at + 1 < size && text[at + 1] == '\n' ? 2 : 1;
    }
    for (int64_t units = 0; at < size && text[at] != '\n' && text[at] != '\r';) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
        if (units > character)
            break;
        at = std::min(size, at + bytes);
    }
    return at;
}

void ApplyChange(std::string* text, const nlohmann::json& change)
{
    const std::string& replacement = change.at("text").get_ref<const std::string&>();
    const auto found = change.find("range");
    if (found == change.end()) {
        *text = replacement;
        return;
    }
    const nlohmann::json& start = found->at("start");
    const nlohmann::json& end = found->at("end");
    size_t from = TextOffset(*text, start.at("line").get<int64_t>(), start.at("character").get<int64_t>());
    size_t to = TextOffset(*text, end.at("line").get<int64_t>(), end.at("character").get<int64_t>());
    if (to < from)
        std::swap(from, to);
    text->replace(from, to - from, replacement);
}
