// Reads the token file back one token at a time, counting lines and skipping comments:
// the plain reader for the usual token, and the careful one for everything else.
#include <cstring>

#include "token_reader.h"

// The scans below look at the stream's buffer directly. Raw bytes serve as well as folded
// characters wherever only line breaks are counted: a CR LF holds exactly one LF.

// The rare paths below stay out of line, so that the hot reader saves few registers.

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

// A CR between the "*" and the "/" is no line break but still stands between them, raw or
// folded. Jumps from "/" to "/" and counts line breaks only over the bytes passed.
__attribute__((noinline)) int SkipBlockComment(TextFile* file, int32_t* line)
{
    int previous = 0;  // the byte before the bytes at hand, 0 at the start: the "*" of "/*" ends nothing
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

namespace {

// Reads one written token "(text)$ " character by character, from just after its "(", into
// a buffer of size bytes.
__attribute__((noinline)) int ReadTokenText(TextFile* file, char* token, size_t size, int32_t* line)
{
    // total counts every byte of the text; only the first size - 1 are kept.
    const long kept = static_cast<long>(size) - 1;
    long total = 0;
    int before1 = 0;  // the byte read last
    int before2 = 0;  // the byte before it
    for (;;) {
        int c = TextGetc(file);
        if (c == EOF)
            return -1;
        if (c == ' ' && before1 == '$' && before2 == ')' && total >= 2) {
            total -= 2;
            break;
        }
        if (c == '\n') {
            if (before1 == '$' && before2 == ')' && total >= 2) {
                total -= 2;
                if (line != nullptr)
                    ++*line;
                break;
            }
            // A literal continued over lines is one token: its line breaks are counted, and
            // what follows its inner break is still its text, never a token of its own.
            if (line != nullptr)
                ++*line;
        }
        if (total < kept)
            token[total] = static_cast<char>(c);
        ++total;
        before2 = before1;
        before1 = c;
    }
    token[total < kept ? total : kept] = '\0';
    return 0;
}

// Reads one written token "(text)$ ", comments included, into a buffer of size bytes. -1 at
// the end of the file.
int ReadRawToken(TextFile* file, char* token, size_t size, int32_t* line)
{
    token[0] = '\0';
    // Outside a token: only line breaks matter.
    for (;;) {
        if (file->pos == file->end && !TextRefill(file))
            return -1;
        unsigned char* const p = SkipToTokenOrBreak(file->pos, file->end);
        file->pos = p;
        if (p == file->end)
            continue;
        file->pos = p + 1;
        if (*p == '(')
            break;
        if (line != nullptr)
            ++*line;
    }
    // The usual token lies whole in the buffer with no CR or LF in it and fits the token
    // buffer. Anything else goes to the careful reader, which starts over from the same place.
    const long length = FramedTextLength(file->pos, file->end, static_cast<long>(size) - 1);
    if (length >= 0) {
        std::memcpy(token, file->pos, static_cast<size_t>(length));
        token[length] = '\0';
        file->pos += length + TOKEN_CLOSING_SIZE;
        return 0;
    }
    return ReadTokenText(file, token, size, line);
}

}  // namespace

int32_t ReadTokenCareful(TextFile* file, char* token, int32_t* line)
{
    return ReadTokenCarefulInto(file, token, TOKEN_SIZE, line);
}

int32_t ReadTokenCarefulInto(TextFile* file, char* token, size_t size, int32_t* line)
{
    for (;;) {
        if (ReadRawToken(file, token, size, line) != 0) {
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
    if (file->end - p > 1 && p[0] == '(' && p[1] != '/') {
        unsigned char* const text = p + 1;
        const long length = FramedTextLength(text, file->end);
        if (length >= 0) {
            std::memcpy(token, text, static_cast<size_t>(length));
            token[length] = '\0';
            file->pos = text + length + TOKEN_CLOSING_SIZE;
            if (line != nullptr)
                *line += breaks;
            return 0;
        }
    }
    return ReadTokenCareful(file, token, line);
}

int32_t ReadTokenWhole(TextFile* file, char* room, size_t size, int32_t* line)
{
    const bool indexed = file->pos == file->indexPos && file->cursor < file->index->count;
    // A plain record's text is shorter than TOKEN_SIZE.
    if (indexed && (file->index->records[file->cursor] & INDEX_CAREFUL) == 0)
        return ReadToken(file, room, line);
    const unsigned next = file->cursor + 1;
    if (ReadTokenCarefulInto(file, room, size, line) != 0)
        return -1;
    if (indexed) {
        file->cursor = next;
        file->indexPos = file->pos;
    }
    return 0;
}
