// The token index: one record per token of the token file, built once per analysis, so
// that the items read a token with one look, pass the blocks without a searched word at one
// step, and pass a bracket pair at one step.

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "analysis.h"
#include "token_index.h"
#include "token_reader.h"

namespace {

// A reader over the mapped bytes alone, for the index's careful reads.
void ViewOf(TextFile* view, unsigned char* map, long long size, const unsigned char* at)
{
    std::memset(view, 0, offsetof(TextFile, buffer));
    view->fd = -1;
    view->map = view->base = map;
    view->end = map + size;
    view->pos = const_cast<unsigned char*>(at);
}

// The bit of the word the text equals as strcmp sees it (a NUL ends the text), else 0.
unsigned WordBitOf(const IndexedWords* words, const unsigned char* text, unsigned length)
{
    if (length == 0)
        return 0;
    for (unsigned candidates = words->byFirstByte[text[0]]; candidates != 0; candidates &= candidates - 1) {
        const int i = __builtin_ctz(candidates);
        const unsigned size = words->length[i];
        if ((length == size || (length > size && text[size] == '\0')) && std::memcmp(text, words->words[i], size) == 0)
            return 1u << i;
    }
    return 0;
}

}  // namespace

IndexedWords::IndexedWords(const char* const* list, int n) : words(list), count(n), byFirstByte(), length()
{
    // Words past the bits there are stay unnoted: searches for them walk every block.
    if (count > MAX_WORDS)
        count = MAX_WORDS;
    for (int i = 0; i < count; ++i) {
        byFirstByte[static_cast<unsigned char>(words[i][0])] |= 1u << i;
        length[i] = static_cast<unsigned char>(std::strlen(words[i]));
    }
}
static_assert(IndexedWords::MAX_WORDS < 31, "a bit per word below BLOCK_WALK");

unsigned IndexedWordBit(const IndexedWords* words, const char* text)
{
    return WordBitOf(words, reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(std::strlen(text)));
}

namespace {

// Which bracket a token's text is, as TokenIs sees it (a NUL ends the text).
enum BracketKind { NOT_BRACKET, OPEN_BRACE, CLOSE_BRACE, OPEN_PAREN, CLOSE_PAREN };
BracketKind BracketOf(const unsigned char* text, unsigned length)
{
    if (length == 0 || (length > 1 && text[1] != '\0'))
        return NOT_BRACKET;
    switch (text[0]) {
    case '{': return OPEN_BRACE;
    case '}': return CLOSE_BRACE;
    case '(': return OPEN_PAREN;
    case ')': return CLOSE_PAREN;
    default: return NOT_BRACKET;
    }
}

// The next read as ReadTokenCareful takes it with lines counted, from where the last one
// ended: the line breaks and comments it passes, then the token's text when it is framed
// the usual way (else CAREFUL: only the careful reader knows it).
struct NextRead {
    enum Kind { TOKEN, CAREFUL, FILE_END, COMMENT_UNCLOSED } kind;
    const unsigned char* text;
    unsigned length;
    unsigned breaks;
};

// Passes what lies before the next token with the reader's own skippers, over a view of the
// mapped bytes; view->pos is left where the read goes on (after the text for a TOKEN).
NextRead ReadAhead(TextFile* view)
{
    NextRead next{NextRead::FILE_END, nullptr, 0, 0};
    int32_t breaks = 0;
    for (;;) {
        unsigned char* const p = SkipToTokenOrBreak(view->pos, view->end);
        view->pos = p;
        if (p == view->end)
            break;
        view->pos = p + 1;
        if (*p == '\n') {
            ++breaks;
            continue;
        }
        const long framed = FramedTextLength(view->pos, view->end);
        if (framed < 0) {
            next.kind = NextRead::CAREFUL;
            break;
        }
        const unsigned char* const text = view->pos;
        const unsigned length = static_cast<unsigned>(framed);
        view->pos += framed + TOKEN_CLOSING_SIZE;
        if (IsCommentText(text, length, '/') || IsCommentText(text, length, '*')) {
            const int skipped = text[1] == '/' ? SkipLineComment(view, &breaks) : SkipBlockComment(view, &breaks);
            if (skipped != 0) {
                next.kind = NextRead::COMMENT_UNCLOSED;
                break;
            }
            continue;
        }
        next = NextRead{NextRead::TOKEN, text, length, 0};
        break;
    }
    next.breaks = static_cast<unsigned>(breaks);
    return next;
}

// The index as it grows, record by record and block by block.
struct IndexBuilder {
    const TokenIndexRoom& room;
    const IndexedWords* words;
    const unsigned char* map;
    unsigned count;
    TokenIndexBlock block;  // the block being filled
    const unsigned char* blockStart;
    unsigned braces;  // the stacks of open brackets (1 + the top record, 0 when empty)
    unsigned parens;

    // Pairs the brackets of the record being added: an open one waits on its kind's stack,
    // which is threaded through match itself (1 + the record below it); a closing one
    // settles the top.
    void NoteBracket(BracketKind kind)
    {
        unsigned* const match = room.match;
        unsigned* const top = kind == OPEN_BRACE || kind == CLOSE_BRACE ? &braces : &parens;
        if (kind == OPEN_BRACE || kind == OPEN_PAREN) {
            match[count] = *top;
            *top = count + 1;
        } else if (kind != NOT_BRACKET && *top != 0) {
            const unsigned open = *top - 1;
            *top = match[open];
            match[open] = (count + 1) | (kind == CLOSE_PAREN ? static_cast<unsigned>(MATCH_PAREN) : 0u);
        }
    }

    // A read whose text starts gap bytes after where it starts, which the plain reader takes.
    // False when its gap or breaks do not fit a record: the read is then left to the careful one.
    bool AddPlain(const NextRead& next, unsigned long gap)
    {
        if (gap >= (1u << INDEX_GAP_BITS) || next.breaks >= (1u << INDEX_BREAK_BITS))
            return false;
        NoteBracket(BracketOf(next.text, next.length));
        room.records[count++] = next.length | static_cast<unsigned>(gap << INDEX_LENGTH_BITS) |
                                (next.breaks << (INDEX_LENGTH_BITS + INDEX_GAP_BITS));
        block.words |= WordBitOf(words, next.text, next.length);
        block.breaks += next.breaks;
        return true;
    }

    // A read from start that the careful reader makes: recorded only where it ends at the
    // same place with and without lines counted. Where it ends, or null when it is not.
    const unsigned char* AddCareful(unsigned char* mapStart, long long size, const unsigned char* start)
    {
        TextFile view;
        char token[TOKEN_SIZE];
        int32_t line = 0;
        ViewOf(&view, mapStart, size, start);
        if (ReadTokenCareful(&view, token, &line) != 0)
            return nullptr;
        const unsigned char* const counted = view.pos;
        ViewOf(&view, mapStart, size, start);
        if (ReadTokenCareful(&view, token, nullptr) != 0 || view.pos != counted)
            return nullptr;
        NoteBracket(
            BracketOf(reinterpret_cast<const unsigned char*>(token), static_cast<unsigned>(std::strlen(token))));
        room.records[count++] = INDEX_CAREFUL;
        block.words |= BLOCK_WALK;
        block.breaks += static_cast<unsigned>(line);
        return counted;
    }

    // Closes the block when its INDEX_BLOCK records are in; p is where the next read starts.
    void CloseFullBlock(const unsigned char* p)
    {
        if (count % INDEX_BLOCK != 0)
            return;
        block.bytes = static_cast<unsigned>(p - blockStart);
        const unsigned whole = count / INDEX_BLOCK;
        room.blocks[whole - 1] = block;
        room.blockOffset[whole] = static_cast<unsigned long long>(p - map);
        room.blockBreaks[whole] = room.blockBreaks[whole - 1] + block.breaks;
        block = TokenIndexBlock{0, 0, 0};
        blockStart = p;
    }

    // Brackets still open are never closed when the index reaches the end of the file;
    // otherwise the index cannot tell.
    void SettleOpenBrackets(bool whole)
    {
        for (unsigned* top : {&braces, &parens}) {
            const unsigned unclosed = whole ? MATCH_UNCLOSED | (top == &parens ? MATCH_PAREN : 0u) : 0u;
            while (*top != 0) {
                const unsigned open = *top - 1;
                *top = room.match[open];
                room.match[open] = unclosed;
            }
        }
    }
};

}  // namespace

void BuildTokenIndex(unsigned char* map, long long size, const TokenIndexRoom& room, const IndexedWords* words,
                     TokenIndex* index)
{
    room.blockOffset[0] = 0;
    room.blockBreaks[0] = 0;
    *index = TokenIndex();
    index->records = room.records;
    index->blocks = room.blocks;
    index->words = words;
    index->match = room.match;
    index->blockOffset = room.blockOffset;
    index->blockBreaks = room.blockBreaks;

    IndexBuilder builder{room, words, map, 0, TokenIndexBlock{0, 0, 0}, map, 0, 0};
    TextFile view;
    ViewOf(&view, map, size, map);
    while (builder.count < room.capacity) {
        // Each step: find the next read, record it plainly or carefully, close a full block.
        const unsigned char* const start = view.pos;
        const NextRead next = ReadAhead(&view);
        if (next.kind == NextRead::FILE_END) {
            index->whole = true;
            builder.block.breaks += next.breaks;  // those after the last token
            break;
        }
        if (next.kind == NextRead::COMMENT_UNCLOSED)
            break;
        if (next.kind != NextRead::TOKEN || !builder.AddPlain(next, static_cast<unsigned long>(next.text - start))) {
            const unsigned char* const end = builder.AddCareful(map, size, start);
            if (end == nullptr)
                break;
            view.pos = const_cast<unsigned char*>(end);
        }
        builder.CloseFullBlock(view.pos);
    }
    index->endBreaks = room.blockBreaks[builder.count / INDEX_BLOCK] + builder.block.breaks;
    builder.SettleOpenBrackets(index->whole);
    index->count = builder.count;
    index->blockCount = builder.count / INDEX_BLOCK;
}

namespace {

// Where the read of record `at` (at most index.count) starts and the line breaks before
// it; false when a careful record stands between it and its block's start.
bool PositionOf(const TokenIndex& index, unsigned at, unsigned long long* offset, unsigned* breaks)
{
    const unsigned first = at / INDEX_BLOCK * INDEX_BLOCK;
    unsigned long long o = index.blockOffset[at / INDEX_BLOCK];
    unsigned b = index.blockBreaks[at / INDEX_BLOCK];
    for (unsigned r = first; r < at; ++r) {
        const unsigned record = index.records[r];
        if ((record & INDEX_CAREFUL) != 0)
            return false;
        o += IndexGap(record) + IndexLength(record) + 3;
        b += IndexBreaks(record);
    }
    *offset = o;
    *breaks = b;
    return true;
}

}  // namespace

int JumpToMatch(TextFile* file, bool paren, int32_t* line)
{
    const TokenIndex* const index = file->index;
    const unsigned cursor = file->cursor;
    if (index == nullptr || file->pos != file->indexPos || cursor == 0 || cursor > index->count)
        return 0;
    const unsigned match = index->match[cursor - 1];
    if (match == 0 || ((match & MATCH_PAREN) != 0) != paren)
        return 0;
    const bool unclosed = (match & ~MATCH_PAREN) == MATCH_UNCLOSED;
    // The record after the closing one; for an unclosed bracket the end, where a walk reads
    // the last token through the index and then finds no other.
    const unsigned after = unclosed ? index->count : match & ~MATCH_PAREN;
    unsigned long long from;
    unsigned long long to;
    unsigned breaksFrom;
    unsigned breaksTo;
    if (!PositionOf(*index, cursor, &from, &breaksFrom) || !PositionOf(*index, after, &to, &breaksTo) ||
        file->map + from != file->pos)
        return 0;
    file->indexPos = file->map + to;
    file->pos = unclosed ? file->end : file->map + to;
    file->cursor = after;
    if (line != nullptr)
        *line += static_cast<int32_t>((unclosed ? index->endBreaks : breaksTo) - breaksFrom);
    return unclosed ? -1 : 1;
}

int32_t ReadIndexedCareful(TextFile* file, char* token, int32_t* line)
{
    const unsigned next = file->cursor + 1;
    if (ReadTokenCareful(file, token, line) != 0)
        return -1;
    file->cursor = next;
    file->indexPos = file->pos;
    return 0;
}

int32_t FindToken(TextFile* file, const char* text, char* token, int32_t* line)
{
    const size_t wanted = std::strlen(text);
    const unsigned char first = static_cast<unsigned char>(text[0]);
    for (;;) {
        if (file->pos == file->indexPos && file->cursor < file->index->count) {
            const unsigned word = IndexedWordBit(file->index->words, text);
            const TokenIndex& index = *file->index;
            unsigned cursor = file->cursor;
            unsigned char* p = file->pos;
            int32_t breaks = 0;
            bool found = false;
            while (cursor < index.count) {
                if (word != 0 && cursor % INDEX_BLOCK == 0) {
                    // Pass the blocks without the word at one step each.
                    unsigned block = cursor / INDEX_BLOCK;
                    while (block < index.blockCount && (index.blocks[block].words & (word | BLOCK_WALK)) == 0) {
                        p += index.blocks[block].bytes;
                        breaks += static_cast<int32_t>(index.blocks[block].breaks);
                        ++block;
                    }
                    cursor = block * INDEX_BLOCK;
                    if (cursor >= index.count)
                        break;
                }
                const unsigned record = index.records[cursor];
                if ((record & INDEX_CAREFUL) != 0)
                    break;
                const unsigned char* const at = p + IndexGap(record);
                const unsigned length = IndexLength(record);
                breaks += static_cast<int32_t>(IndexBreaks(record));
                p = const_cast<unsigned char*>(at) + length + 3;
                ++cursor;
                // strcmp's equality: a NUL inside the text ends it.
                if (at[0] == first && length >= wanted && std::memcmp(at, text, wanted) == 0 &&
                    (length == wanted || at[wanted] == '\0')) {
                    std::memcpy(token, at, length);
                    token[length] = '\0';
                    found = true;
                    break;
                }
            }
            file->pos = p;
            file->indexPos = p;
            file->cursor = cursor;
            if (line != nullptr)
                *line += breaks;
            if (found)
                return 0;
        }
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (token[0] == text[0] && std::strcmp(token, text) == 0)
            return 0;
    }
}

// Room for the tokens of a file of about 1.5 million lines at most; a larger file is
// indexed as far as the room goes.
enum : unsigned { INDEX_CAPACITY = 1u << 22 };

void BeginTokenIndex(Analysis* analysis, const char* tokenFile)
{
    if (std::strlen(tokenFile) >= sizeof analysis->tokenName)
        return;
    long long size = 0;
    unsigned char* const map = TextMapFile(tokenFile, &size);
    if (map == nullptr)
        return;
    // Every read passes at least the 4 bytes of a "()$ ".
    const unsigned capacity = size / 4 + 1 < INDEX_CAPACITY ? static_cast<unsigned>(size / 4 + 1) : INDEX_CAPACITY;
    const size_t tokens = (capacity * sizeof(unsigned) + 63) / 64 * 64;
    const size_t blocks = capacity / INDEX_BLOCK + 2;
    const size_t tablesSize =
        2 * tokens + blocks * (sizeof(TokenIndexBlock) + sizeof(unsigned long long) + sizeof(unsigned));
    // Mapped rather than taken from the heap: a large file's tables go straight back to the
    // system at the end, and an analysis makes no heap allocation.
    void* const tables = PageAlloc(tablesSize);
    if (tables == nullptr) {
        TextUnmapFile(map, size);
        return;
    }
    char* const room = static_cast<char*>(tables);
    TokenIndexRoom parts;
    parts.capacity = capacity;
    parts.records = reinterpret_cast<unsigned*>(room);
    parts.match = reinterpret_cast<unsigned*>(room + tokens);
    parts.blockOffset = reinterpret_cast<unsigned long long*>(room + 2 * tokens);
    parts.blocks = reinterpret_cast<TokenIndexBlock*>(room + 2 * tokens + blocks * sizeof(unsigned long long));
    parts.blockBreaks = reinterpret_cast<unsigned*>(room + 2 * tokens +
                                                    blocks * (sizeof(unsigned long long) + sizeof(TokenIndexBlock)));
    std::strcpy(analysis->tokenName, tokenFile);
    analysis->map = map;
    analysis->mapSize = size;
    analysis->tables = tables;
    analysis->tablesSize = tablesSize;
    BuildTokenIndex(map, size, parts, analysis->items->words, &analysis->index);
}

void EndTokenIndex(Analysis* analysis)
{
    if (analysis->tokenName[0] == '\0')
        return;
    PageFree(analysis->tables, analysis->tablesSize);
    TextUnmapFile(analysis->map, analysis->mapSize);
    analysis->tokenName[0] = '\0';
    analysis->map = nullptr;
    analysis->tables = nullptr;
    analysis->index = TokenIndex();
}

int OpenTokenFile(Analysis* analysis, TextFile* file, const char* name)
{
    if (TextOpen(file, name, "r") != 0)
        return -1;
    file->analysis = analysis;
    if (analysis != nullptr && analysis->tokenName[0] != '\0' && std::strcmp(name, analysis->tokenName) == 0) {
        file->map = analysis->map;
        file->base = file->pos = file->map;
        file->end = file->map + analysis->mapSize;
        file->index = &analysis->index;
        file->indexPos = file->pos;
    }
    return 0;
}
