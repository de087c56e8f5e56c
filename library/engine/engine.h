// The analysis engine's shared operations: the result writer, the preparation passes and
// the token reader every analysis item walks the token file with.
#ifndef VELTRO_ENGINE_H
#define VELTRO_ENGINE_H

#include <cstdint>
#include <cstring>

#include "analysis.h"
#include "textio.h"
#include "token_format.h"
#include "veltro.h"

// Appends text to the analysis's result file. Inside a run (between BeginResultWriting and
// EndResultWriting) the file stays open, so that a line costs a copy instead of an open and
// a close; outside one (an item run on its own) every text is appended on its own. A file
// that cannot be opened drops the text.
void WriteResult(Analysis* analysis, const char* text);
// Formats completely, then hands the line to WriteResult in one call.
void WriteResultF(Analysis* analysis, const char* format, ...) __attribute__((format(printf, 2, 3)));
void BeginResultWriting(Analysis* analysis);
// The file is complete once this returns: 0, or -1 when any text of the run was lost (the
// file could not be opened, a write or the close failed).
int EndResultWriting(Analysis* analysis);
// Whether a text of the current run has been lost so far. Lines wait in the stream's
// buffer, so a loss may show only at a later line or at EndResultWriting.
bool ResultWritingFailed(const Analysis* analysis);

// Shift_JIS byte classes, as tests that per-byte loops can inline.
inline bool IsLeadByte(int c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsTrailByte(int c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Preparation passes.
int FileCheckConvert(Analysis* analysis, const char* source, const char* intermediate);
int FileCheckConvert2(Analysis* analysis, const char* intermediate, const char* source);
int Token_Analysis(Analysis* analysis, const char* source);

// Token reader. line may be null; when given it counts every line break consumed.
// ReadTokenCareful reads any token; ReadToken is the one the items call.
int32_t ReadTokenCareful(TextFile* file, char* token, int32_t* line);

// The token index: one 32-bit record per token of the token file, built once per analysis
// (entry) so that the items, which all walk the same file, read a token with one look
// instead of scanning its bytes. A record tells, for the read starting where the previous
// one ended, how many bytes in the text starts, its length and the line breaks passed;
// a careful record sends that one read to the careful reader. The index ends before the
// first read whose result would depend on whether lines are counted, and at the end of the
// file: reads from there go the plain way.
enum : unsigned {
    INDEX_LENGTH_BITS = 10,
    INDEX_GAP_BITS = 11,
    INDEX_BREAK_BITS = 10,
    INDEX_CAREFUL = 1u << 31,
    INDEX_BLOCK = 64,  // tokens summed up in one block
};
inline unsigned IndexLength(unsigned record)
{
    return record & ((1u << INDEX_LENGTH_BITS) - 1);
}
inline unsigned IndexGap(unsigned record)
{
    return (record >> INDEX_LENGTH_BITS) & ((1u << INDEX_GAP_BITS) - 1);
}
inline unsigned IndexBreaks(unsigned record)
{
    return (record >> (INDEX_LENGTH_BITS + INDEX_GAP_BITS)) & ((1u << INDEX_BREAK_BITS) - 1);
}
// A block of INDEX_BLOCK whole records: the bytes and line breaks they pass, and which of
// the searched words (IndexedWordBit) are among their tokens; BLOCK_WALK marks a block that
// must be walked token by token whatever the word (it holds a careful record).
enum : unsigned { BLOCK_WALK = 1u << 31 };
struct TokenIndexBlock {
    unsigned bytes;
    unsigned breaks;
    unsigned words;
};
enum : unsigned { MATCH_PAREN = 1u << 31, MATCH_UNCLOSED = MATCH_PAREN - 1 };
// The bit of a word the items search for, or 0 for any other text.
unsigned IndexedWordBit(const IndexedWords* words, const char* text);
// Room for the index of capacity tokens: records and match for capacity, blocks for
// capacity / INDEX_BLOCK, blockOffset and blockBreaks for one more.
struct TokenIndexRoom {
    unsigned capacity;
    unsigned* records;
    unsigned* match;
    TokenIndexBlock* blocks;
    unsigned long long* blockOffset;
    unsigned* blockBreaks;
};
// Builds the index of the mapped token file [map, map + size) in the room given, noting
// the words given.
void BuildTokenIndex(unsigned char* map, long long size, const TokenIndexRoom& room, const IndexedWords* words,
                     TokenIndex* index);
// From just after a "{" (or with paren, a "(") read through the index, moves on as a walk
// counting that kind of bracket would, adding the line breaks passed to *line (when given):
// 1 just after the bracket that closes it, -1 at the end of the file when none does. 0, with
// nothing moved, where the index cannot tell: the caller then walks.
int JumpToMatch(TextFile* file, bool paren, int32_t* line);
// For a skip that has just read an opening bracket at depth (0 or more; a skip that ends
// where its depth comes back to 0): -1 when the pair runs to the end of the file (the skip
// returns -1), 0 when passing the pair ends the skip (it returns 0), PAIR_PASSED when it was
// passed at one step (depth stays), PAIR_WALK when the skip must count the bracket and walk.
enum { PAIR_PASSED = 1, PAIR_WALK = 2 };
inline int32_t PassPair(TextFile* file, bool paren, int32_t depth, int32_t* line)
{
    const int jump = JumpToMatch(file, paren, line);
    if (jump <= 0)
        return jump < 0 ? -1 : PAIR_WALK;
    return depth == 0 ? 0 : PAIR_PASSED;
}
// Reads the token of a careful record and moves the cursor past it.
int32_t ReadIndexedCareful(TextFile* file, char* token, int32_t* line);

// Reads the next token without the index: the usual one inline, anything else carefully.
int32_t ReadTokenPlain(TextFile* file, char* token, int32_t* line);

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
    file->pos = text + length + 3;
    file->indexPos = file->pos;
    ++file->cursor;
    if (line != nullptr)
        *line += static_cast<int32_t>(IndexBreaks(record));
    return 0;
}
// Reads on to the next token equal to text, as ReadToken until TokenIs would, but passes
// the others without copying them. 0, or -1 at the end of the file.
int32_t FindToken(TextFile* file, const char* text, char* token, int32_t* line);
// The token file mapped and indexed for the items of one analysis, until EndTokenIndex.
// Without it (or for another file) the items read the file the plain way, with the same
// results.
void BeginTokenIndex(Analysis* analysis, const char* tokenFile);
void EndTokenIndex(Analysis* analysis);
// Opens a file for the analysis to read, from its mapping when it is the indexed token
// file. 0, or -1 when it cannot be opened.
int OpenTokenFile(Analysis* analysis, TextFile* file, const char* name);
int32_t KeywordNo(const char* text);
int32_t SkipConstruct(TextFile* file, const char* start, int32_t* line);
int32_t SkipToToken(TextFile* file, const char* text, int32_t* line);

#endif
