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

// Skips to just past the next line break (a line comment's end). -1 at the end of the file.
int SkipLineComment(TextFile* file, int32_t* line)
{
    for (;;) {
        int c = TextGetc(file);
        if (c == EOF)
            return -1;
        if (c == '\n') {
            if (line != nullptr)
                ++*line;
            return 0;
        }
    }
}

// Skips to just past the next "*" directly followed by "/". -1 at the end of the file.
int SkipBlockComment(TextFile* file, int32_t* line)
{
    int previous = 0;
    for (;;) {
        int c = TextGetc(file);
        if (c == EOF)
            return -1;
        if (c == '\n' && line != nullptr)
            ++*line;
        if (c == '/' && previous == '*')
            return 0;
        previous = c;
    }
}

// Reads one written token "(text)$ ", comments included. -1 at the end of the file.
int ReadRawToken(TextFile* file, char* token, int32_t* line)
{
    token[0] = '\0';
    for (;;) {
        int c = TextGetc(file);
        if (c == EOF)
            return -1;
        if (c == '(')
            break;
        if (c == '\n' && line != nullptr)
            ++*line;
    }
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

} // namespace

int32_t ReadToken(TextFile* file, char* token, int32_t* line)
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

int32_t SkipConstruct(TextFile* file, const char* start, int32_t* line)
{
    char token[TOKEN_SIZE];
    const char* open;
    const char* close;
    int depth;
    if (std::strcmp(start, "if") == 0 || std::strcmp(start, "switch") == 0) {
        open = "(";
        close = ")";
        depth = 0;
    } else if (std::strcmp(start, "(") == 0) {
        open = "(";
        close = ")";
        depth = 1;
    } else if (std::strcmp(start, "{") == 0) {
        open = "{";
        close = "}";
        depth = 1;
    } else if (std::strcmp(start, ";") == 0) {
        while (ReadToken(file, token, line) == 0)
            if (std::strcmp(token, ";") == 0)
                return 0;
        return -1;
    } else {
        // Not a construct opener: nothing can end the skip before the end of the file.
        while (ReadToken(file, token, line) == 0) {
        }
        return -1;
    }
    while (ReadToken(file, token, line) == 0) {
        if (std::strcmp(token, open) == 0) {
            ++depth;
        } else if (std::strcmp(token, close) == 0) {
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
        if (std::strcmp(token, text) == 0)
            return 0;
    return -1;
}
