// The keyword lookup and the two skippers the items use to step over constructs.
#include <cstring>

#include "token_reader.h"

namespace {

// ORDER: alphabetical, so that the number is the position and a binary search finds it.
const char* const KeywordTable[32] = {
    "auto",   "break",  "case",     "char",   "const",    "continue", "default",  "do",
    "double", "else",   "enum",     "extern", "float",    "for",      "goto",     "if",
    "int",    "long",   "register", "return", "short",    "signed",   "sizeof",   "static",
    "struct", "switch", "typedef",  "union",  "unsigned", "void",     "volatile", "while",
};

}  // namespace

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
        while (ReadToken(file, token, line) == 0) {}
        return -1;
    }
    while (ReadToken(file, token, line) == 0) {
        if (IsChar(token, open)) {
            // From depth 0 or more, nothing inside the bracket's own pair can end the skip,
            // so the pair is passed at one step where the index knows it.
            const int32_t pass = depth >= 0 ? PassPair(file, open == '(', depth, line) : PAIR_WALK;
            if (pass <= 0)
                return pass;
            if (pass == PAIR_WALK)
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
