// Splits the normalised source into the token file: one line per source line, each
// token written as "(text)$ ". It knows identifiers, numbers, quoted literals, runs of
// double-byte characters and single bytes, and joins a fixed set of operator pairs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"

namespace {

enum { LINE_SIZE = 1024 };

// The rest of the current source line starts at LineBuffer + LinePos. Reading moves the
// position instead of moving the bytes, which gives the same words for less work.
char LineBuffer[LINE_SIZE];
int LinePos;
char TokenBuffer[TOKEN_SIZE];
char SecondWord[TOKEN_SIZE];
int ErrorFlag;

enum : unsigned char { C_OTHER, C_BLANK, C_LETTER, C_DIGIT, C_QUOTE, C_LEAD, C_END };

struct ByteClasses {
    unsigned char of[256];
    ByteClasses()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = C_OTHER;
        of[0] = C_END;
        of[' '] = of['\t'] = C_BLANK;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = of[c - 'a' + 'A'] = C_LETTER;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = C_DIGIT;
        of['\''] = of['"'] = C_QUOTE;
        for (int c = 0x81; c <= 0x9F; ++c)
            of[c] = C_LEAD;
        for (int c = 0xE0; c <= 0xFC; ++c)
            of[c] = C_LEAD;
    }
};
const ByteClasses Classes;

inline unsigned char At(int pos)
{
    return static_cast<unsigned char>(LineBuffer[pos]);
}

inline bool IsWordByte(unsigned char c)
{
    unsigned char k = Classes.of[c];
    return k == C_LETTER || k == C_DIGIT || c == '_';
}

inline bool IsNumberByte(unsigned char c)
{
    return Classes.of[c] == C_DIGIT || c == '.' || c == 'X' || c == 'x' || c == 'E' || c == 'e';
}

// Reads the next basic token into word (empty at the end of the line).
// Returns the position where the token started, for UngetWord.
int GetWord(char* word)
{
    int pos = LinePos;
    while (Classes.of[At(pos)] == C_BLANK)
        ++pos;
    const int start = pos;
    int n = 0;
    unsigned char c = At(pos);
    switch (Classes.of[c]) {
    case C_END:
        break;
    case C_LEAD:
        // A run of double-byte characters; a lead byte must be followed by a trail byte.
        while (Classes.of[At(pos)] == C_LEAD) {
            word[n++] = static_cast<char>(At(pos++));
            if (!IsTrailByte(At(pos))) {
                ErrorFlag = 1;
                break;
            }
            word[n++] = static_cast<char>(At(pos++));
        }
        break;
    case C_LETTER:
        while (IsWordByte(At(pos)))
            word[n++] = static_cast<char>(At(pos++));
        break;
    case C_DIGIT:
        while (IsNumberByte(At(pos)))
            word[n++] = static_cast<char>(At(pos++));
        break;
    case C_QUOTE: {
        // The token keeps the opening quote and drops the closing one.
        const unsigned char quote = c;
        word[n++] = static_cast<char>(At(pos++));
        for (;;) {
            unsigned char b = At(pos);
            if (b == '\0')
                break; // the buffer ends inside the literal: the token ends too
            if (b == quote) {
                ++pos;
                break;
            }
            if (b == '\n') {
                ErrorFlag = 1; // unterminated literal
                break;
            }
            word[n++] = static_cast<char>(b);
            ++pos;
            if (b == '\\' || (IsLeadByte(b) && IsTrailByte(At(pos)))) {
                // An escape, or a double-byte character whose trail byte may be 0x5C:
                // the next byte comes along unexamined (never past the buffer's end).
                if (At(pos) != '\0')
                    word[n++] = static_cast<char>(At(pos++));
            }
        }
        break;
    }
    default:
        word[n++] = static_cast<char>(At(pos++));
        break;
    }
    word[n] = '\0';
    LinePos = pos;
    return start;
}

// Puts the word just read back in front of the unread rest of the line.
void UngetWord(int start)
{
    LinePos = start;
}

// Operator pairs joined into one token: first byte, and the bytes that may follow it.
struct OperatorPair {
    char first;
    const char* seconds;
};
const OperatorPair OperatorPairs[] = {
    {'!', "="}, {'&', "&"}, {'+', "+"}, {'=', "="}, {'|', "|"}, {'*', "/"},
    {'-', "->"}, {'/', "*/"}, {'<', "<="}, {'>', ">="},
};

bool JoinsWith(char first, char second)
{
    for (const OperatorPair& pair : OperatorPairs)
        if (pair.first == first)
            return second != '\0' && std::strchr(pair.seconds, second) != nullptr;
    return false;
}

// The next token of the line with operator pairs joined (empty at the end of the line).
void GetToken()
{
    GetWord(TokenBuffer);
    if (TokenBuffer[0] == '\0' || ErrorFlag)
        return;
    const int secondStart = GetWord(SecondWord);
    if (SecondWord[0] == '\0' || ErrorFlag)
        return;
    if (TokenBuffer[1] == '\0' && JoinsWith(TokenBuffer[0], SecondWord[0])) {
        // Both words of a pair are single operator bytes.
        TokenBuffer[1] = SecondWord[0];
        TokenBuffer[2] = '\0';
        return;
    }
    UngetWord(secondStart);
}

} // namespace

int iskanji(int kind, int c)
{
    switch (kind) {
    case 1:
        return (c >= 0xA1 && c <= 0xFE) ? c : 0;
    case 2:
        return IsLeadByte(c) ? c : 0;
    case 3:
        return IsTrailByte(c) ? c : 0;
    default:
        std::printf("iskanji:unknown Kanji code type.\n");
        std::exit(1);
    }
}

int Token_Analysis(const char* source)
{
    char tokenName[512 + 8];
    std::snprintf(tokenName, sizeof tokenName, "%s_token", source);

    TextFile in;
    TextFile out;
    if (TextOpen(&in, source, "r") != 0) {
        WriteResultF("Token_Analysis: %s ファイルがオープンできない\n", source);
        return -1;
    }
    if (TextOpen(&out, tokenName, "w+") != 0) {
        WriteResultF("Token_Analysis: %s ファイルがオープンできない\n", tokenName);
        TextClose(&in);
        return -1;
    }

    ErrorFlag = 0;
    LinePos = 0;
    if (TextGets(LineBuffer, LINE_SIZE, &in) != nullptr) {
        for (;;) {
            GetToken();
            if (ErrorFlag)
                break;
            if (TokenBuffer[0] == '\0') {
                TextPutc('\n', &out);
                LinePos = 0;
                if (TextGets(LineBuffer, LINE_SIZE, &in) == nullptr)
                    break;
                continue;
            }
            if (TokenBuffer[0] == '\n' && TokenBuffer[1] == '\0')
                continue; // the line's own break is written with the empty token
            TextPutc('(', &out);
            TextPuts(TokenBuffer, &out);
            TextPuts(")$ ", &out);
        }
    }
    TextClose(&in);
    TextClose(&out);
    return ErrorFlag;
}
