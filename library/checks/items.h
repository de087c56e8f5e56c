// The contract every analysis item keeps: write the header, open what it reads (on
// failure write the read-failure line and return -1), then its NG lines in the order
// found or its OK line, and return the number of findings.
#ifndef VELTRO_ITEMS_H
#define VELTRO_ITEMS_H

#include <cstdint>
#include <cstring>

#include "engine.h"

struct ItemSlot {
    uint32_t number;
    VeltroItemFn function;
};

extern const ItemSlot ItemTable[];
extern const int ItemTableSize;

// Writes "【 解析番号: N 】".
void WriteHeader(uint32_t itemNo);
// Writes "<name> ファイルの読み込みに失敗しました".
void WriteReadFailure(const char* name);
// Writes the header and opens name for reading; on failure writes the read-failure
// line and returns false (the item then returns -1).
bool BeginItem(uint32_t itemNo, const char* name, TextFile* file);

// Nearly every token differs from the wanted text in its first byte: decide those
// without a call.
inline bool TokenIs(const char* token, const char* text)
{
    return token[0] == text[0] && std::strcmp(token, text) == 0;
}

// Writes the OK line when nothing was found, closes the file and gives the count back.
inline int32_t FinishItem(TextFile* file, int32_t count, const char* okLine)
{
    if (count == 0)
        WriteResult(okLine);
    TextClose(file);
    return count;
}

// What an item does at a token its scan stops at: it may read on, writes its NG lines
// and counts them in *count. -1 (the end of the file) ends the scan.
typedef int32_t (*TokenExamination)(TextFile* file, int32_t* line, char* token, int32_t* count);

// The usual item: examines every token equal to keyword (every token when keyword is
// nullptr), then writes the OK line if nothing was found. -1 when the file cannot be read.
int32_t ScanTokens(uint32_t itemNo, const char* tokenFile, const char* keyword,
                   TokenExamination examine, const char* okLine);

// Reads the token file as text and reports every line holding one of the patterns, so
// comments are searched too. A line longer than 999 bytes is read in pieces, each
// counted as a line. -1 when the file cannot be read.
int32_t ScanTextLines(uint32_t itemNo, const char* tokenFile, const char* const* patterns,
                      int patternCount, const char* ngFormat, const char* okLine);

#define VELTRO_ITEM(n) int32_t Analysis_No##n(const char* tokenFile, AnalysisRequest* request)

// Token-match checks
VELTRO_ITEM(13); VELTRO_ITEM(14); VELTRO_ITEM(15); VELTRO_ITEM(18); VELTRO_ITEM(36);
VELTRO_ITEM(38); VELTRO_ITEM(103); VELTRO_ITEM(164); VELTRO_ITEM(165); VELTRO_ITEM(168);
VELTRO_ITEM(169);

// Function-length and recursion checks
VELTRO_ITEM(1); VELTRO_ITEM(42);
// Switch completeness checks (62 is also exported)
extern "C" VELTRO_EXPORT VELTRO_ITEM(62);
VELTRO_ITEM(63);
// Switch body checks
VELTRO_ITEM(111); VELTRO_ITEM(112); VELTRO_ITEM(120); VELTRO_ITEM(158);

// If-condition checks
VELTRO_ITEM(8); VELTRO_ITEM(97); VELTRO_ITEM(130); VELTRO_ITEM(139); VELTRO_ITEM(161);
VELTRO_ITEM(173);
// If-chain checks
VELTRO_ITEM(157); VELTRO_ITEM(166);
// Loop checks
VELTRO_ITEM(31); VELTRO_ITEM(32); VELTRO_ITEM(76); VELTRO_ITEM(81); VELTRO_ITEM(172);

// Expression checks
VELTRO_ITEM(33); VELTRO_ITEM(34); VELTRO_ITEM(86); VELTRO_ITEM(102); VELTRO_ITEM(124);
VELTRO_ITEM(150);
// Statement and label checks
VELTRO_ITEM(16); VELTRO_ITEM(85); VELTRO_ITEM(151);
// Text-level checks
VELTRO_ITEM(7); VELTRO_ITEM(24); VELTRO_ITEM(67); VELTRO_ITEM(95); VELTRO_ITEM(99);
// Bracket balance checks
VELTRO_ITEM(26); VELTRO_ITEM(167);

#endif
