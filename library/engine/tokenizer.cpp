// Splits the normalised source into the token file: one line per source line, each
// token written as "(text)$ ". It knows identifiers, numbers, quoted literals, runs of
// double-byte characters and single bytes, and joins a fixed set of operator pairs.

#include <climits>
#include <cstdio>
#include <cstring>

#include "preparation.h"
#include "result_writer.h"
#include "veltro_result.h"

namespace {

// The smallest line room; a file's longest line decides the rest (see Tokenizer).
enum { LINE_SIZE = 1024 };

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

inline bool IsWordByte(unsigned char c)
{
    unsigned char k = Classes.of[c];
    return k == C_LETTER || k == C_DIGIT || c == '_';
}

inline bool IsNumberByte(unsigned char c)
{
    return Classes.of[c] == C_DIGIT || c == '.' || c == 'X' || c == 'x' || c == 'E' || c == 'e';
}

// A token is a slice of LineBuffer: every basic token is a run of the line's bytes (a
// literal without its closing quote), so it is never copied before it is written.
struct Word {
    int start;
    int length;
    bool openEscape;  // a literal that the buffer's end cut off right after a backslash
};

// Operator pairs joined into one token: first byte, and the bytes that may follow it.
struct OperatorPair {
    char first;
    const char* seconds;
};
const OperatorPair OperatorPairs[] = {
    {'!', "="}, {'&', "&"},  {'+', "+"},  {'=', "="},  {'|', "|"},
    {'*', "/"}, {'-', "->"}, {'/', "*/"}, {'<', "<="}, {'>', ">="},
};

// The bytes that may follow each first byte of a pair (null: the byte starts none), so a
// token that starts no pair costs one look.
struct PairTable {
    const char* seconds[256];
    PairTable() : seconds()
    {
        for (const OperatorPair& pair : OperatorPairs)
            seconds[static_cast<unsigned char>(pair.first)] = pair.seconds;
    }
};
const PairTable Pairs;

bool JoinsWith(char first, char second)
{
    const char* seconds = Pairs.seconds[static_cast<unsigned char>(first)];
    return seconds != nullptr && second != '\0' && std::strchr(seconds, second) != nullptr;
}

// "/*", "*/" and "//" mark a comment only with nothing between their bytes, as a compiler
// reads them: "* /" in a comment ends nothing, and "a / *p" opens no comment.
bool IsCommentMark(char first, char second)
{
    return (first == '/' && (second == '*' || second == '/')) || (first == '*' && second == '/');
}

struct Token {
    const char* text;
    int length;
    bool joined;       // it took the word after it
    bool firstFailed;  // its own first word set ErrorFlag
};

bool IsText(const Token& token, const char* text)
{
    return static_cast<size_t>(token.length) == std::strlen(text) &&
           std::memcmp(token.text, text, std::strlen(text)) == 0;
}

// The token file's bytes are gathered in OutBlock, line breaks already as CR LF, and
// written a block at a time. A token is at most a line long; each of its bytes takes at
// most two there (a '\n' after a backslash), plus 4 framing bytes.
enum { OUT_SLACK = 8 * LINE_SIZE };

// The tokenizer's state for one file.
struct Tokenizer {
    // The rest of the current source line starts at LineBuffer + LinePos. Reading moves the
    // position instead of moving the bytes, which gives the same words for less work. A
    // line is read whole, however long: the buffer has room for the file's longest line
    // (lineSize - 1 bytes), and the byte past it is room for a restored quote (see GetToken).
    // A literal continued by a backslash at the end of its line has the next line read in
    // behind it, so lineLength bytes are at hand, the last of them line lineNo's.
    char* LineBuffer;
    int lineSize;
    int lineLength;
    int LinePos;
    int ErrorFlag;
    TextFile* in;
    int32_t lineNo;
    TokenizeFailure failure;  // why ErrorFlag was set
    char Pair[3];
    int OutLength;
    int outSize;
    char* OutBlock;

    unsigned char At(int pos) const { return static_cast<unsigned char>(LineBuffer[pos]); }

    // Reads the next basic token (length 0 at the end of the line).
    Word GetWord()
    {
        int pos = LinePos;
        while (Classes.of[At(pos)] == C_BLANK)
            ++pos;
        const int start = pos;
        int stop = pos;  // one past the token's last byte
        bool openEscape = false;
        unsigned char c = At(pos);
        switch (Classes.of[c]) {
        case C_END: break;
        case C_LEAD:
            // A run of double-byte characters; a lead byte must be followed by a trail byte.
            while (Classes.of[At(pos)] == C_LEAD) {
                ++pos;
                if (!IsTrailByte(At(pos))) {
                    Fail(TOKENIZE_BAD_DOUBLE_BYTE);
                    break;
                }
                ++pos;
            }
            stop = pos;
            break;
        case C_LETTER:
            while (IsWordByte(At(pos)))
                ++pos;
            stop = pos;
            break;
        case C_DIGIT:
            while (IsNumberByte(At(pos)))
                ++pos;
            stop = pos;
            break;
        case C_QUOTE: {
            // The token keeps the opening quote and drops the closing one.
            const unsigned char quote = c;
            stop = ++pos;
            for (;;) {
                unsigned char b = At(pos);
                if (b == '\0')
                    break;  // the buffer ends inside the literal: the token ends too
                if (b == quote) {
                    stop = pos++;
                    break;
                }
                if (b == '\n') {
                    Fail(TOKENIZE_UNTERMINATED_LITERAL);
                    break;
                }
                ++pos;
                if (b == '\\' || (IsLeadByte(b) && IsTrailByte(At(pos)))) {
                    // An escape, or a double-byte character whose trail byte may be 0x5C:
                    // the next byte comes along unexamined (never past the buffer's end).
                    if (At(pos) != '\0')
                        ++pos;
                    else
                        openEscape = b == '\\';
                    // A backslash that took its line's break along continues the literal on
                    // the next line, as a compiler splices the two.
                    if (b == '\\' && At(pos - 1) == '\n' && pos == lineLength) {
                        ReadContinuation();
                        if (pos == lineLength) {
                            // The file ends here: the break is its last line's end, and
                            // is written as one.
                            stop = --pos;
                            break;
                        }
                    }
                }
                stop = pos;
            }
            break;
        }
        default: stop = ++pos; break;
        }
        LinePos = pos;
        return Word{start, stop - start, openEscape};
    }

    void Fail(TokenizeFailure why)
    {
        ErrorFlag = 1;
        failure = why;
    }

    // Reads the next line in behind the bytes at hand. At the end of the file (or of the
    // room) nothing is added: the literal then ends with its line's break.
    void ReadContinuation()
    {
        if (lineSize - lineLength < 2)
            return;
        const int n = TextGetsCount(LineBuffer + lineLength, lineSize - lineLength, in);
        if (n > 0) {
            lineLength += n;
            ++lineNo;
        }
    }

    // Reads the next source line from the start of the buffer; false at the end of the file.
    bool ReadLine()
    {
        LinePos = 0;
        lineLength = TextGetsCount(LineBuffer, lineSize, in);
        if (lineLength == 0)
            return false;
        ++lineNo;
        return true;
    }

    // The next token of the line with operator pairs joined (length 0 at the end of the line).
    // Only a single byte that starts a pair looks at the word after it. A joined pair may have
    // blanks between its bytes, so it is copied into Pair.
    Token GetToken()
    {
        const Word first = GetWord();
        Token token{LineBuffer + first.start, first.length, false, ErrorFlag != 0};
        if (first.length != 1 || ErrorFlag || Pairs.seconds[At(first.start)] == nullptr)
            return token;
        const int secondStart = LinePos;
        const Word second = GetWord();
        if (second.length == 0 || ErrorFlag)
            return token;
        if (JoinsWith(LineBuffer[first.start], LineBuffer[second.start]) &&
            (second.start == first.start + 1 || !IsCommentMark(LineBuffer[first.start], LineBuffer[second.start]))) {
            // Both words of a pair are single operator bytes.
            Pair[0] = LineBuffer[first.start];
            Pair[1] = LineBuffer[second.start];
            return Token{Pair, 2, true, false};
        }
        // The second word is put back and read again as the next token's first. Put back, a
        // literal has its closing quote again; where the buffer's end had cut it off after a
        // backslash, that backslash escapes the restored quote, which so joins the re-read token.
        LinePos = secondStart;
        if (second.openEscape) {
            const int end = second.start + second.length;
            LineBuffer[end] = LineBuffer[second.start];
            LineBuffer[end + 1] = '\0';
        }
        return token;
    }

    void Flush(TextFile* out)
    {
        TextWriteRaw(OutBlock, OutLength, out);
        OutLength = 0;
    }

    // Returns where in OutBlock the token starts.
    int PutToken(Token token, TextFile* out)
    {
        // The block goes out before a token that might not fit in OUT_SLACK bytes, so every
        // write is at most OUT_SLACK long but for a longer token, the one use of the rest of
        // the room.
        if (OutLength > OUT_SLACK - (2 * token.length + 4))
            Flush(out);
        const int start = OutLength;
        char* p = OutBlock + start;
        *p++ = '(';
        for (int i = 0; i < token.length; ++i) {
            if (token.text[i] == '\n')
                *p++ = '\r';
            *p++ = token.text[i];
        }
        *p++ = ')';
        *p++ = '$';
        *p++ = ' ';
        OutLength = static_cast<int>(p - OutBlock);
        return start;
    }

    void PutLineBreak(TextFile* out)
    {
        if (OutLength > OUT_SLACK - 2)
            Flush(out);
        OutBlock[OutLength++] = '\r';
        OutBlock[OutLength++] = '\n';
    }

    // Writes the tokens of every line of in to out; the error flag. On the lines notCode
    // names only comments are written: the reader then hands none of their code to an item,
    // and the items that measure comments still find every comment where it was.
    int Run(TextFile* out, const NotCodeLines* notCode)
    {
        ErrorFlag = 0;
        lineNo = 0;
        failure = TOKENIZE_BAD_DOUBLE_BYTE;
        OutLength = 0;
        // A token stands only once the word after it on its line has been read without error.
        // A token that starts no pair is written before that word is read, so an error in it
        // takes that token back: where it starts in OutBlock, or -1 when there is none.
        int unconfirmed = -1;
        // A literal continued by a backslash takes its line's break along; when that break
        // is the last byte of the lines at hand, it ends the line in the token file, so
        // every line keeps its number there.
        bool brokenInToken = false;
        // The comments as the token reader will skip them.
        bool inBlockComment = false;
        bool inLineComment = false;
        if (ReadLine()) {
            for (;;) {
                const int32_t tokenLine = lineNo;
                const Token token = GetToken();
                if (ErrorFlag) {
                    if (token.firstFailed && unconfirmed >= 0)
                        OutLength = unconfirmed;
                    break;
                }
                unconfirmed = -1;
                if (token.length == 0) {
                    if (!brokenInToken)
                        PutLineBreak(out);
                    brokenInToken = false;
                    inLineComment = false;
                    if (!ReadLine())
                        break;
                    continue;
                }
                if (token.length == 1 && token.text[0] == '\n')
                    continue;  // the line's own break is written with the empty token
                const bool breaks = std::memchr(token.text, '\n', static_cast<size_t>(token.length)) != nullptr;
                brokenInToken = token.text[token.length - 1] == '\n' && LinePos >= lineLength;
                bool comment = inBlockComment || inLineComment;
                if (inBlockComment) {
                    inBlockComment = !IsText(token, "*/");
                } else if (inLineComment) {
                    // The reader's skip of a line comment ends at the first line break.
                    inLineComment = !breaks;
                } else if (IsText(token, "//")) {
                    comment = inLineComment = true;
                } else if (IsText(token, "/*")) {
                    comment = inBlockComment = true;
                }
                // A "*/" outside a comment (one that a directive line opened) stays, as it was.
                if (!comment && notCode != nullptr && notCode->Has(tokenLine) && !IsText(token, "*/")) {
                    for (int i = 0; i < token.length; ++i)
                        if (token.text[i] == '\n')
                            PutLineBreak(out);
                    continue;
                }
                const int start = PutToken(token, out);
                if (!token.joined)
                    unconfirmed = start;
            }
        }
        Flush(out);  // what is left, the tokens before an error too
        return ErrorFlag;
    }
};

// Says where and why the source was refused, in the log beside the result file: the result
// file keeps its form, and the front ends read the reason from here.
void WriteTokenizeFailure(Analysis* analysis, int32_t line, TokenizeFailure failure)
{
    TextFile log;
    if (TextOpen(&log, analysis->logName, "w") != 0)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "%d" VELTRO_LOG_LINE_MARK "%s\n", static_cast<int>(line),
                  failure == TOKENIZE_UNTERMINATED_LITERAL ? VELTRO_LOG_UNTERMINATED_LITERAL
                                                           : VELTRO_LOG_BAD_DOUBLE_BYTE);
    TextPuts(text, &log);
    TextClose(&log);
}

}  // namespace

int Token_Analysis(Analysis* analysis, const char* source, const NotCodeLines* notCode)
{
    char tokenName[512 + 8];
    std::snprintf(tokenName, sizeof tokenName, "%s_token", source);

    TextFile in;
    TextFile out;
    if (TextOpen(&in, source, "r") != 0) {
        WriteResultF(analysis, "Token_Analysis: %s ファイルがオープンできない\n", source);
        return -1;
    }
    if (TextOpen(&out, tokenName, "w+") != 0) {
        WriteResultF(analysis, "Token_Analysis: %s ファイルがオープンできない\n", tokenName);
        TextClose(&in);
        return -1;
    }

    // Room for the longest line there can be, the whole file, and for its tokens written
    // out; mapped, so only the pages a file's lines reach are ever touched.
    const long long fileSize = TextFileSize(&in);
    const long long largest = (INT_MAX - OUT_SLACK) / 3 - 16;
    Tokenizer tokenizer;
    tokenizer.lineSize = static_cast<int>(fileSize + 2 < LINE_SIZE ? static_cast<long long>(LINE_SIZE)
                                          : fileSize + 2 < largest ? fileSize + 2
                                                                   : largest);
    tokenizer.outSize = OUT_SLACK + 2 * tokenizer.lineSize + 8;
    const size_t room = static_cast<size_t>(tokenizer.lineSize) + 1 + static_cast<size_t>(tokenizer.outSize);
    void* const buffers = PageAlloc(room);
    if (buffers == nullptr) {
        TextClose(&in);
        TextClose(&out);
        return -1;
    }
    tokenizer.LineBuffer = static_cast<char*>(buffers);
    tokenizer.OutBlock = tokenizer.LineBuffer + tokenizer.lineSize + 1;
    tokenizer.in = &in;
    const int error = tokenizer.Run(&out, notCode);
    if (error != 0)
        WriteTokenizeFailure(analysis, tokenizer.lineNo, tokenizer.failure);
    PageFree(buffers, room);
    TextClose(&in);
    // A token file cut short by a failed write would hide the findings of its lost lines.
    const int written = TextClose(&out);
    return error != 0 ? error : (written == 0 ? 0 : -1);
}
