// The token reader every analysis item walks the token file with: tokens handed over one at
// a time with their lines, comments skipped; the keyword lookup and the two skippers.
#ifndef VELTRO_TOKEN_READER_H
#define VELTRO_TOKEN_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio.h"
#include "token_format.h"
#include "token_index.h"

struct Analysis;

// Opens a file for the analysis to read, from its mapping when it is the indexed token
// file. 0, or -1 when it cannot be opened.
int OpenTokenFile(Analysis* analysis, TextFile* file, const char* name);

// Reads any token the careful way. line may be null; when given it counts every line
// break consumed. ReadToken is the one the items call.
int32_t ReadTokenCareful(TextFile* file, char* token, int32_t* line);
// ReadTokenCareful into a buffer of size bytes, which keeps the first size - 1 of the text.
int32_t ReadTokenCarefulInto(TextFile* file, char* token, size_t size, int32_t* line);
// Reads the next token without the index: the usual one inline, anything else carefully.
int32_t ReadTokenPlain(TextFile* file, char* token, int32_t* line);
// ReadToken into a room of size bytes (at least TOKEN_SIZE): a token is cut only where the
// room ends, so a room as large as the file reads every token whole.
int32_t ReadTokenWhole(TextFile* file, char* room, size_t size, int32_t* line);

// The comment skippers, from just after the written "//" or "/*" token, adding the line
// breaks passed to *line (when given). -1 at the end of the file.
// SkipLineComment: to just past the next line break.
int SkipLineComment(TextFile* file, int32_t* line);
// SkipBlockComment: to just past the next "*" directly followed by "/".
int SkipBlockComment(TextFile* file, int32_t* line);

// The next token; where the index knows it, with one look at its record.
inline int32_t ReadToken(TextFile* file, char* token, int32_t* line)
{
    if (file->pos != file->indexPos || file->cursor >= file->index->count)
        return ReadTokenPlain(file, token, line);
    const unsigned record = file->index->records[file->cursor];
    if ((record & INDEX_CAREFUL) != 0)
        return ReadIndexedCareful(file, token, line);
    unsigned char* const text = file->pos + IndexGap(record);
    const unsigned length = IndexLength(record);
    // One fixed-size copy covers nearly every token.
    if (length < 16 && file->end - text >= 16)
        std::memcpy(token, text, 16);
    else
        std::memcpy(token, text, length);
    token[length] = '\0';
    file->pos = text + length + TOKEN_CLOSING_SIZE;
    file->indexPos = file->pos;
    ++file->cursor;
    if (line != nullptr)
        *line += static_cast<int32_t>(IndexBreaks(record));
    return 0;
}
// Reads on to the next token equal to text, as ReadToken until TokenIs would, but passes
// the others without copying them. 0, or -1 at the end of the file.
int32_t FindToken(TextFile* file, const char* text, char* token, int32_t* line);

int32_t KeywordNo(const char* text);
int32_t SkipConstruct(TextFile* file, const char* start, int32_t* line);
int32_t SkipToToken(TextFile* file, const char* text, int32_t* line);

#endif
