// The token index: one 32-bit record per token of the token file, built once per analysis
// (entry) so that the items, which all walk the same file, read a token with one look
// instead of scanning its bytes. A record tells, for the read starting where the previous
// one ended, how many bytes in the text starts, its length and the line breaks passed;
// a careful record sends that one read to the careful reader. The index ends before the
// first read whose result would depend on whether lines are counted, and at the end of the
// file: reads from there go the plain way.
#ifndef VELTRO_TOKEN_INDEX_H
#define VELTRO_TOKEN_INDEX_H

#include <cstdint>

#include "textio.h"

struct Analysis;

// The texts the items search the whole token file for (FindToken), which the token index
// notes per block; at most 30, each given a bit by its place.
struct IndexedWords {
    enum { MAX_WORDS = 30 };
    const char* const* words;
    int count;
    unsigned byFirstByte[256];  // the bits of the words starting with each byte
    unsigned char length[MAX_WORDS];
    IndexedWords(const char* const* list, int n);
};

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

struct TokenIndex {
    const unsigned* records;
    unsigned count;
    const TokenIndexBlock* blocks;
    unsigned blockCount;  // whole blocks only
    const IndexedWords* words;
    // For each "{" and "(": 1 + the record of the "}" or ")" that closes it (counting that
    // kind of bracket alone), or MATCH_UNCLOSED when nothing up to the end of the file does,
    // with MATCH_PAREN for a "("; 0 for other tokens and where the index cannot tell. So a
    // walk over a nested construct can pass it at one step.
    const unsigned* match;
    // Whether the index reaches the end of the file (no token follows its last record), and
    // then the line breaks in the whole file.
    bool whole;
    unsigned endBreaks;
    // Where the read of each block's first record starts, and the line breaks before it,
    // for blockCount + 1 blocks (the last one partial).
    const unsigned long long* blockOffset;
    const unsigned* blockBreaks;
};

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

// The token file mapped and indexed for the items of one analysis, until EndTokenIndex.
// Without it (or for another file) the items read the file the plain way, with the same
// results.
void BeginTokenIndex(Analysis* analysis, const char* tokenFile);
void EndTokenIndex(Analysis* analysis);

#endif
