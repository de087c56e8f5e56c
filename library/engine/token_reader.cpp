// Reads the token file back one token at a time, counting lines and skipping comments,
// and the two skippers the items use to step over constructs.
#include <cstring>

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
    while (ReadToken(file, token, line) == 0)
        if (token[0] == text[0] && std::strcmp(token, text) == 0)
            return 0;
    return -1;
}
