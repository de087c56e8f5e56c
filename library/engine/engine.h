// The analysis engine's shared operations: the result writer, the preparation passes and
// the token reader every analysis item walks the token file with.
#ifndef VELTRO_ENGINE_H
#define VELTRO_ENGINE_H

#include <cstdint>

#include "textio.h"
#include "veltro.h"

// A token never exceeds 1023 bytes: the tokenizer reads through a 1024-byte line buffer.
enum { TOKEN_SIZE = 1024 };

// Appends text to AnalysisResult.txt in the current folder; a file that cannot be
// opened drops the text silently.
void WriteResult(const char* text);
// Between these two calls (one VeltroProc call) the result file stays open, so that a
// line costs a copy instead of an open and a close; the file is complete once
// EndResultWriting returns.
void BeginResultWriting();
void EndResultWriting();
// Formats completely, then hands the line to WriteResult in one call.
void WriteResultF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shift_JIS byte classes: kind 1 EUC-JP byte, 2 lead byte, 3 trail byte.
int iskanji(int kind, int c);
// iskanji(2, c) and iskanji(3, c) as tests that per-byte loops can inline.
inline bool IsLeadByte(int c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsTrailByte(int c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Preparation passes.
int FileCheckConvert(const char* source, const char* intermediate);
int FileCheckConvert2(const char* intermediate, const char* source);
int Token_Analysis(const char* source);

// Token reader. line may be null; when given it counts every line break consumed.
// ReadTokenCareful reads any token; ReadToken reads the usual one in the caller.
int32_t ReadTokenCareful(TextFile* file, char* token, int32_t* line);

// The usual token is "(text)$ " at hand in the buffer, maybe after one CR LF, with no line
// break inside and no comment: read it without a call. Anything else goes to the careful
// reader, which starts over from the same place.
inline int32_t ReadToken(TextFile* file, char* token, int32_t* line)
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
int32_t KeywordNo(const char* text);
int32_t SkipConstruct(TextFile* file, const char* start, int32_t* line);
int32_t SkipToToken(TextFile* file, const char* text, int32_t* line);

#endif
