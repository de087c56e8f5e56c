// An editor's edit applied to the document's text as the server holds it (incremental sync).
#ifndef VELTRO_LSP_TEXT_SYNC_H
#define VELTRO_LSP_TEXT_SYNC_H

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

// Where a position (0-based line, then UTF-16 units into it, as the protocol counts them)
// falls in the UTF-8 text. Lines end at "\n", "\r\n" or a lone "\r", as the protocol has it;
// a character past its line's end means the end of the line, a line past the text's end the
// end of the text, and a position inside a character the character's start.
size_t TextOffset(const std::string& text, int64_t line, int64_t character);

// One entry of didChange's contentChanges: with a range, its text takes the range's place;
// without one, it is the whole text. A range whose end comes before its start is taken the
// other way round.
void ApplyChange(std::string* text, const nlohmann::json& change);

#endif
