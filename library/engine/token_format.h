// The token file's form, in one place: the tokenizer writes every token as "(text)$ " and
// ends each source line with a line break; the reader, the index and the items' text scans
// read it back with these helpers.
#ifndef VELTRO_TOKEN_FORMAT_H
#define VELTRO_TOKEN_FORMAT_H

#include <cstdint>
#include <cstring>

// The bytes of ")$ ", which follows a token's text.
enum { TOKEN_CLOSING_SIZE = 3 };

// A token's text as it stands framed in the file, for the items that search the file's
// lines as text: TOKEN_FRAMED("goto") is "(goto)", TOKEN_FRAMED_CLOSED("//") is "(//)$".
#define TOKEN_FRAMED(text) "(" text ")"
#define TOKEN_FRAMED_CLOSED(text) "(" text ")$"

// A token never exceeds 1023 bytes as the reader hands it on; a longer text is cut.
enum { TOKEN_SIZE = 1024 };

// The length of the text that starts at text, when its ")$ " lies before end and before any
// CR or LF, and the text is shorter than longest (what the token buffer holds); -1
// otherwise: such a token is left to the careful reader, which reads it character by
// character.
inline long FramedTextLength(const unsigned char* text, const unsigned char* end, long longest = TOKEN_SIZE - 1)
{
    const long room = end - text;
    // text[i + 1] and text[i + 2] must be at hand.
    long limit = room >= TOKEN_CLOSING_SIZE ? room - (TOKEN_CLOSING_SIZE - 1) : 0;
    if (limit > longest)
        limit = longest;
    for (long i = 0; i < limit; ++i) {
        const unsigned char c = text[i];
        if (c <= ')') {  // ')', CR and LF all sort low
            if (c == ')' && text[i + 1] == '$' && text[i + 2] == ' ')
                return i;
            if (c == '\n' || c == '\r')
                return -1;
        }
    }
    return -1;
}

// Between tokens only line breaks matter: the first "(" (a token's start) or LF in
// [p, end), or end.
inline unsigned char* SkipToTokenOrBreak(unsigned char* p, const unsigned char* end)
{
    while (p != end && *p != '(' && *p != '\n')
        ++p;
    return p;
}

// Whether a token's text opens a comment: "//" (second '/') or "/*" (second '*'), as
// strcmp sees it (a NUL ends the text).
inline bool IsCommentText(const unsigned char* text, unsigned long length, unsigned char second)
{
    return length >= 2 && text[0] == '/' && text[1] == second && (length == 2 || text[2] == '\0');
}

// The number of LF bytes in [from, to): raw bytes serve as well as folded characters where
// only line breaks are counted, since a CR LF holds exactly one LF.
inline int32_t CountBreaks(const unsigned char* from, const unsigned char* to)
{
    int32_t breaks = 0;
    const void* found;
    while ((found = std::memchr(from, '\n', static_cast<size_t>(to - from))) != nullptr) {
        ++breaks;
        from = static_cast<const unsigned char*>(found) + 1;
    }
    return breaks;
}

#endif
