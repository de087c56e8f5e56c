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

// Preparation passes.
int FileCheckConvert(const char* source, const char* intermediate);
int FileCheckConvert2(const char* intermediate, const char* source);
int Token_Analysis(const char* source);

// Token reader. line may be null; when given it counts every line break consumed.
int32_t ReadToken(TextFile* file, char* token, int32_t* line);
int32_t KeywordNo(const char* text);
int32_t SkipConstruct(TextFile* file, const char* start, int32_t* line);
int32_t SkipToToken(TextFile* file, const char* text, int32_t* line);

#endif
