// Reads the token file back one token at a time, counting lines and skipping comments; the
// token index that spares the items most of that work; and the two skippers the items use
// to step over constructs.
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "engine.h"

namespace {

// ORDER: alphabetical, so that the number is the position and a binary search finds it.
const char* const KeywordTable[32] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do",
    "double", "else", "enum", "extern", "float", "for", "goto", "if",
    "int", "long", "register", "return", "short", "signed", "sizeof", "static",
    "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while",
};

// The scans below look at the stream's buffer directly. Raw bytes serve as well as folded
// characters wherever only line breaks are counted: a CR LF holds exactly one LF.

// The rare paths below stay out of line, so that the hot reader saves few registers.

// Skips to just past the next line break (a line comment's end). -1 at the end of the file.
__attribute__((noinline)) int SkipLineComment(TextFile* file, int32_t* line)
{
    for (;;) {
        if (file->pos == file->end && !TextRefill(file))
            return -1;
        const void* found = std::memchr(file->pos, '\n', static_cast<size_t>(file->end - file->pos));
        if (found != nullptr) {
            file->pos = static_cast<unsigned char*>(const_cast<void*>(found)) + 1;
            if (line != nullptr)
                ++*line;
            return 0;
        }
        file->pos = file->end;
    }
}

// The number of LF bytes in [from, to).
int32_t CountBreaks(const unsigned char* from, const unsigned char* to)
{
    int32_t breaks = 0;
    const void* found;
    while ((found = std::memchr(from, '\n', static_cast<size_t>(to - from))) != nullptr) {
        ++breaks;
        from = static_cast<const unsigned char*>(found) + 1;
    }
    return breaks;
}

// Skips to just past the next "*" directly followed by "/". -1 at the end of the file.
// A CR between them is no line break but still stands between them, raw or folded.
// Jumps from "/" to "/" and counts line breaks only over the bytes passed.
__attribute__((noinline)) int SkipBlockComment(TextFile* file, int32_t* line)
{
    int previous = 0; // the byte before the bytes at hand, 0 at the start
    for (;;) {
        if (file->pos == file->end && !TextRefill(file))
            return -1;
        unsigned char* const from = file->pos;
        unsigned char* const end = file->end;
        unsigned char* p = from;
        const void* found;
        while ((found = std::memchr(p, '/', static_cast<size_t>(end - p))) != nullptr) {
            unsigned char* const slash = static_cast<unsigned char*>(const_cast<void*>(found));
            const int before = slash == from ? previous : slash[-1];
            if (before == '*') {
                file->pos = slash + 1;
                if (line != nullptr)
                    *line += CountBreaks(from, slash);
                return 0;
            }
            p = slash + 1;
        }
        file->pos = end;
        previous = end[-1];
        if (line != nullptr)
            *line += CountBreaks(from, end);
    }
}

// Reads one written token "(text)$ " character by character, from just after its "(".
__attribute__((noinline)) int ReadTokenText(TextFile* file, char* token, int32_t* line)
{
    // total counts every byte of the text; only the first TOKEN_SIZE - 1 are kept.
    int total = 0;
    int before1 = 0; // the byte read last
    int before2 = 0; // the byte before it
    for (;;) {
        int c = TextGetc(file);
        if (c == EOF)
            return -1;
        if (c == ' ' && before1 == '$' && before2 == ')' && total >= 2) {
            total -= 2;
            break;
        }
        if (c == '\n') {
            if (line != nullptr) {
                ++*line;
                break;
            }
            if (before1 == '$' && before2 == ')' && total >= 2) {
                total -= 2;
                break;
            }
        }
        if (total < TOKEN_SIZE - 1)
            token[total] = static_cast<char>(c);
        ++total;
        before2 = before1;
        before1 = c;
    }
    token[total < TOKEN_SIZE - 1 ? total : TOKEN_SIZE - 1] = '\0';
    return 0;
}

// Bytes the fast token scan must look at: ")" and the two line-break bytes.
struct StopBytes {
    bool of[256];
    StopBytes() : of()
    {
        of[static_cast<unsigned char>(')')] = of[static_cast<unsigned char>('\r')] = of[static_cast<unsigned char>('\n')] = true;
    }
    bool operator[](unsigned char c) const { return of[c]; }
};
const StopBytes Stops;

// Reads one written token "(text)$ ", comments included. -1 at the end of the file.
int ReadRawToken(TextFile* file, char* token, int32_t* line)
{
    token[0] = '\0';
    // Outside a token: only line breaks matter.
    for (;;) {
        if (file->pos == file->end && !TextRefill(file))
            return -1;
        unsigned char* p = file->pos;
        unsigned char* const end = file->end;
        while (p != end && *p != '(' && *p != '\n')
            ++p;
        file->pos = p;
        if (p == end)
            continue;
        file->pos = p + 1;
        if (*p == '(')
            break;
        if (line != nullptr)
            ++*line;
    }
    // The usual token lies whole in the buffer with no CR or LF in it and fits the token
    // buffer: find its ")$ " there, copying as we go. Anything else goes to the careful
    // reader, which starts over from the same place.
    const unsigned char* const p = file->pos;
    const long room = file->end - p;
    // p[i + 1] and p[i + 2] must be in the buffer.
    long limit = room >= 3 ? room - 2 : 0;
    if (limit > TOKEN_SIZE - 1)
        limit = TOKEN_SIZE - 1;
    for (long i = 0; i < limit; ++i) {
        const unsigned char c = p[i];
        if (Stops[c]) {
            if (c != ')')
                break;
            if (p[i + 1] == '$' && p[i + 2] == ' ') {
                token[i] = '\0';
                file->pos += i + 3;
                return 0;
            }
        }
        token[i] = static_cast<char>(c);
    }
    return ReadTokenText(file, token, line);
}

} // namespace

int32_t ReadTokenCareful(TextFile* file, char* token, int32_t* line)
{
    for (;;) {
        if (ReadRawToken(file, token, line) != 0) {
            token[0] = '\0';
            return -1;
        }
        if (token[0] == '/' && token[1] == '/' && token[2] == '\0') {
            if (SkipLineComment(file, line) != 0)
                return -1;
        } else if (token[0] == '/' && token[1] == '*' && token[2] == '\0') {
            if (SkipBlockComment(file, line) != 0)
                return -1;
        } else {
            return 0;
        }
    }
}

namespace {

bool IsCommentText(const unsigned char* text, unsigned length, unsigned char second)
{
    return length >= 2 && text[0] == '/' && text[1] == second && (length == 2 || text[2] == '\0');
}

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

} // namespace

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

// Follows ReadTokenCareful's way through the bytes (with lines counted) and records where
// each read ends up; whatever its fast ways would not take is left to a careful record.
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

// Pairs the brackets of record `at`: an open one waits on its kind's stack, which is
// threaded through match itself (1 + the record below it); a closing one settles the top.
void NoteBracket(BracketKind kind, unsigned at, unsigned* match, unsigned* braces, unsigned* parens)
{
    unsigned* const top = kind == OPEN_BRACE || kind == CLOSE_BRACE ? braces : parens;
    if (kind == OPEN_BRACE || kind == OPEN_PAREN) {
        match[at] = *top;
        *top = at + 1;
    } else if (kind != NOT_BRACKET && *top != 0) {
        const unsigned open = *top - 1;
        *top = match[open];
        match[open] = (at + 1) | (kind == CLOSE_PAREN ? static_cast<unsigned>(MATCH_PAREN) : 0u);
    }
}

void BuildTokenIndex(unsigned char* map, long long size, const TokenIndexRoom& room, const IndexedWords* words,
                     TokenIndex* index)
{
    const unsigned char* const end = map + size;
    const unsigned char* p = map;
    unsigned count = 0;
    TokenIndexBlock block = {0, 0, 0};
    const unsigned char* blockStart = p;
    unsigned* const records = room.records;
    TokenIndexBlock* const blocks = room.blocks;
    const unsigned capacity = room.capacity;
    unsigned braces = 0; // the stacks of open brackets (1 + the top record, 0 when empty)
    unsigned parens = 0;
    room.blockOffset[0] = 0;
    room.blockBreaks[0] = 0;
    index->records = records;
    index->blocks = blocks;
    index->words = words;
    index->match = room.match;
    index->blockOffset = room.blockOffset;
    index->blockBreaks = room.blockBreaks;
    while (count < capacity) {
        const unsigned char* const start = p;
        unsigned breaks = 0;
        const unsigned char* text = nullptr;
        unsigned length = 0;
        for (;;) {
            while (p != end && *p != '(' && *p != '\n')
                ++p;
            if (p == end)
                goto done;
            if (*p++ == '\n') {
                ++breaks;
                continue;
            }
            const long room = end - p;
            long limit = room >= 3 ? room - 2 : 0;
            if (limit > TOKEN_SIZE - 1)
                limit = TOKEN_SIZE - 1;
            long i = 0;
            for (; i < limit; ++i) {
                if (Stops[p[i]] && (p[i] != ')' || (p[i + 1] == '$' && p[i + 2] == ' ')))
                    break;
            }
            if (i == limit || p[i] != ')') {
                text = nullptr; // only the careful reader knows this one
                break;
            }
            text = p;
            length = static_cast<unsigned>(i);
            p += i + 3;
            if (IsCommentText(text, length, '/')) {
                const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
                if (found == nullptr)
                    goto done;
                p = static_cast<const unsigned char*>(found) + 1;
                ++breaks;
                continue;
            }
            if (IsCommentText(text, length, '*')) {
                // SkipBlockComment: the first "/" after an "*", not counting the " " before p.
                const unsigned char* slash = p;
                for (;;) {
                    const void* found = std::memchr(slash, '/', static_cast<size_t>(end - slash));
                    if (found == nullptr)
                        goto done;
                    slash = static_cast<const unsigned char*>(found);
                    if (slash != p && slash[-1] == '*')
                        break;
                    ++slash;
                }
                breaks += static_cast<unsigned>(CountBreaks(p, slash));
                p = slash + 1;
                continue;
            }
            break;
        }
        const unsigned long gap = text != nullptr ? static_cast<unsigned long>(text - start) : 0;
        if (text != nullptr && gap < (1u << INDEX_GAP_BITS) && breaks < (1u << INDEX_BREAK_BITS)) {
            NoteBracket(BracketOf(text, length), count, room.match, &braces, &parens);
            records[count++] = length | static_cast<unsigned>(gap << INDEX_LENGTH_BITS) |
                               (breaks << (INDEX_LENGTH_BITS + INDEX_GAP_BITS));
            block.words |= WordBitOf(words, text, length);
        } else {
            // The careful reader from start, with and without lines counted: the index goes
            // on only where both end at the same place.
            TextFile view;
            char token[TOKEN_SIZE];
            int32_t line = 0;
            ViewOf(&view, map, size, start);
            if (ReadTokenCareful(&view, token, &line) != 0)
                goto done;
            const unsigned char* const counted = view.pos;
            ViewOf(&view, map, size, start);
            if (ReadTokenCareful(&view, token, nullptr) != 0 || view.pos != counted)
                goto done;
            NoteBracket(BracketOf(reinterpret_cast<const unsigned char*>(token), static_cast<unsigned>(std::strlen(token))),
                        count, room.match, &braces, &parens);
            records[count++] = INDEX_CAREFUL;
            breaks = static_cast<unsigned>(line);
            block.words |= BLOCK_WALK;
            p = counted;
        }
        block.breaks += breaks;
        if (count % INDEX_BLOCK == 0) {
            block.bytes = static_cast<unsigned>(p - blockStart);
            const unsigned whole = count / INDEX_BLOCK;
            blocks[whole - 1] = block;
            room.blockOffset[whole] = static_cast<unsigned long long>(p - map);
            room.blockBreaks[whole] = room.blockBreaks[whole - 1] + block.breaks;
            block = TokenIndexBlock{0, 0, 0};
            blockStart = p;
        }
    }
done:
    // Brackets never closed have no match.
    for (unsigned* top : {&braces, &parens}) {
        while (*top != 0) {
            const unsigned open = *top - 1;
            *top = room.match[open];
            room.match[open] = 0;
        }
    }
    index->count = count;
    index->blockCount = count / INDEX_BLOCK;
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

} // namespace

bool JumpToMatch(TextFile* file, bool paren, int32_t* line)
{
    const TokenIndex* const index = file->index;
    const unsigned cursor = file->cursor;
    if (index == nullptr || file->pos != file->indexPos || cursor == 0 || cursor > index->count)
        return false;
    const unsigned match = index->match[cursor - 1];
    if (match == 0 || ((match & MATCH_PAREN) != 0) != paren)
        return false;
    const unsigned after = match & ~MATCH_PAREN; // the record after the closing one
    unsigned long long from;
    unsigned long long to;
    unsigned breaksFrom;
    unsigned breaksTo;
    if (!PositionOf(*index, cursor, &from, &breaksFrom) || !PositionOf(*index, after, &to, &breaksTo) ||
        file->map + from != file->pos)
        return false;
    file->pos = file->map + to;
    file->indexPos = file->pos;
    file->cursor = after;
    if (line != nullptr)
        *line += static_cast<int32_t>(breaksTo - breaksFrom);
    return true;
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
    const size_t tablesSize = 2 * tokens + blocks * (sizeof(TokenIndexBlock) + sizeof(unsigned long long) + sizeof(unsigned));
    // Mapped rather than taken from the heap: a large file's tables go straight back to the
    // system at the end, and an analysis makes no heap allocation.
    void* const tables = mmap(nullptr, tablesSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (tables == MAP_FAILED) {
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
    parts.blockBreaks = reinterpret_cast<unsigned*>(room + 2 * tokens + blocks * (sizeof(unsigned long long) + sizeof(TokenIndexBlock)));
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
    munmap(analysis->tables, analysis->tablesSize);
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

// The usual token is "(text)$ " at hand in the buffer, maybe after one CR LF, with no line
// break inside and no comment: read it here. Anything else goes to the careful reader,
// which starts over from the same place.
int32_t ReadTokenPlain(TextFile* file, char* token, int32_t* line)
{
    unsigned char* p = file->pos;
    int32_t breaks = 0;
    if (file->end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
        p += 2;
        breaks = 1;
    }
    // The text starts at p + 1; text[i + 2] must be at hand, and the token buffer holds
    // TOKEN_SIZE - 1 bytes.
    long limit = file->end - p - 3;
    if (limit > 0 && p[0] == '(' && p[1] != '/') {
        unsigned char* const text = p + 1;
        if (limit > TOKEN_SIZE - 1)
            limit = TOKEN_SIZE - 1;
        for (long i = 0; i < limit; ++i) {
            const unsigned char c = text[i];
            if (c <= ')') { // the bytes that matter, ')' CR LF, all sort low
                if (c == ')' && text[i + 1] == '$' && text[i + 2] == ' ') {
                    token[i] = '\0';
                    file->pos = text + i + 3;
                    if (line != nullptr)
                        *line += breaks;
                    return 0;
                }
                if (c == '\n' || c == '\r')
                    break;
            }
            token[i] = static_cast<char>(c);
        }
    }
    return ReadTokenCareful(file, token, line);
}

int32_t KeywordNo(const char* text)
{
    int low = 0;
    int high = 31;
    while (low <= high) {
        int mid = (low + high) / 2;
        int order = std::strcmp(text, KeywordTable[mid]);
        if (order == 0)
            return mid + 1;
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return 0;
}

// True when token is the one-byte text c.
static inline bool IsChar(const char* token, char c)
{
    return token[0] == c && token[1] == '\0';
}

int32_t SkipConstruct(TextFile* file, const char* start, int32_t* line)
{
    char token[TOKEN_SIZE];
    char open;
    char close;
    int depth;
    if (std::strcmp(start, "if") == 0 || std::strcmp(start, "switch") == 0) {
        open = '(';
        close = ')';
        depth = 0;
    } else if (IsChar(start, '(')) {
        open = '(';
        close = ')';
        depth = 1;
    } else if (IsChar(start, '{')) {
        open = '{';
        close = '}';
        depth = 1;
    } else if (IsChar(start, ';')) {
        while (ReadToken(file, token, line) == 0)
            if (IsChar(token, ';'))
                return 0;
        return -1;
    } else {
        // Not a construct opener: nothing can end the skip before the end of the file.
        while (ReadToken(file, token, line) == 0) {
        }
        return -1;
    }
    while (ReadToken(file, token, line) == 0) {
        if (IsChar(token, open)) {
            // From depth 0 or more, nothing inside the bracket's own pair can end the skip,
            // so the pair is passed at one step where the index knows it.
            if (depth >= 0 && JumpToMatch(file, open == '(', line)) {
                if (depth == 0)
                    return 0;
                continue;
            }
            ++depth;
        } else if (IsChar(token, close)) {
            --depth;
            if (depth == 0)
                return 0;
        }
    }
    return -1;
}

int32_t SkipToToken(TextFile* file, const char* text, int32_t* line)
{
    char token[TOKEN_SIZE];
    return FindToken(file, text, token, line);
}
