// The contract every analysis item keeps: write the header, open what it reads (on
// failure write the read-failure line and return -1), then its NG lines in the order
// found or its OK line, and return the number of findings.
#ifndef VELTRO_ITEMS_H
#define VELTRO_ITEMS_H

#include <cstdint>
#include <cstring>

#include "engine.h"

// The items and the words they search the token file for, as the engine is given them.
extern const ItemSlot ItemTable[];
extern const int ITEM_TABLE_SIZE;
extern const ItemCatalogue Items;

// Writes "【 解析番号: N 】".
void WriteHeader(Analysis* analysis, uint32_t itemNo);
// Writes "<name> ファイルの読み込みに失敗しました".
void WriteReadFailure(Analysis* analysis, const char* name);
// Writes the header and opens name for reading for the analysis; on failure writes the
// read-failure line and returns false (the item then returns -1).
bool BeginItem(Analysis* analysis, uint32_t itemNo, const char* name, TextFile* file);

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
        WriteResult(file->analysis, okLine);
    TextClose(file);
    return count;
}

// What an item does at a token its scan stops at: it may read on, writes its NG lines
// and counts them in *count. -1 (the end of the file) ends the scan.
typedef int32_t (*TokenExamination)(TextFile* file, int32_t* line, char* token, int32_t* count);

// The usual item: examines every token equal to keyword (every token when keyword is
// nullptr), then writes the OK line if nothing was found. -1 when the file cannot be read.
int32_t ScanTokens(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* keyword,
                   TokenExamination examine, const char* okLine);

// Reads a text file one line at a time, however long the line, in pieces of at most 999
// bytes, and tells whether the line holds one of the patterns (each at most 15 bytes): as
// strstr finds it in a piece, or across the boundary of two pieces.
struct LineScan {
    enum { PIECE_SIZE = 1000, TAIL_SIZE = 15 };
    TextFile* file;
    const char* const* patterns;
    int patternCount;
    char piece[PIECE_SIZE];
    // The next line; false at the end of the file. *found tells whether it holds a pattern.
    bool NextLine(bool* found);
};

// Reads the token file as text and reports every line holding one of the patterns, so
// comments are searched too. -1 when the file cannot be read.
int32_t ScanTextLines(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* const* patterns,
                      int patternCount, const char* ngFormat, const char* okLine);

// Declares item n: Item<n> runs inside an analysis, Analysis_No<n> is the same item with the
// item interface of its own (a result file appended to line by line in the current folder).
#define DECLARE_ITEM(n) \
    int32_t Item##n(Analysis* analysis, const char* tokenFile, AnalysisRequest* request); \
    int32_t Analysis_No##n(const char* tokenFile, AnalysisRequest* request)
// Defines item n: the body that follows is Item<n>'s.
#define VELTRO_ITEM(n) \
    int32_t Analysis_No##n(const char* tokenFile, AnalysisRequest* request) \
    { \
        return RunItemAlone(Item##n, tokenFile, request); \
    } \
    int32_t Item##n(Analysis* analysis, const char* tokenFile, AnalysisRequest* request)

// Token-match checks
DECLARE_ITEM(13);
DECLARE_ITEM(14);
DECLARE_ITEM(15);
DECLARE_ITEM(18);
DECLARE_ITEM(36);
DECLARE_ITEM(38);
DECLARE_ITEM(103);
DECLARE_ITEM(164);
DECLARE_ITEM(165);
DECLARE_ITEM(168);
DECLARE_ITEM(169);

// Function-length and recursion checks
DECLARE_ITEM(1);
DECLARE_ITEM(42);
// Switch completeness checks (62 is also exported)
int32_t Item62(Analysis* analysis, const char* tokenFile, AnalysisRequest* request);
extern "C" VELTRO_EXPORT int32_t Analysis_No62(const char* tokenFile, AnalysisRequest* request);
DECLARE_ITEM(63);
// Switch body checks
DECLARE_ITEM(111);
DECLARE_ITEM(112);
DECLARE_ITEM(120);
DECLARE_ITEM(158);

// If-condition checks
DECLARE_ITEM(8);
DECLARE_ITEM(97);
DECLARE_ITEM(130);
DECLARE_ITEM(139);
DECLARE_ITEM(161);
DECLARE_ITEM(173);
// If-chain checks
DECLARE_ITEM(157);
DECLARE_ITEM(166);
// Loop checks
DECLARE_ITEM(31);
DECLARE_ITEM(32);
DECLARE_ITEM(76);
DECLARE_ITEM(81);
DECLARE_ITEM(172);

// Expression checks
DECLARE_ITEM(33);
DECLARE_ITEM(34);
DECLARE_ITEM(86);
DECLARE_ITEM(102);
DECLARE_ITEM(124);
DECLARE_ITEM(150);
// Statement and label checks
DECLARE_ITEM(16);
DECLARE_ITEM(85);
DECLARE_ITEM(151);
// Text-level checks
DECLARE_ITEM(7);
DECLARE_ITEM(24);
DECLARE_ITEM(67);
DECLARE_ITEM(95);
DECLARE_ITEM(99);
// Bracket balance checks
DECLARE_ITEM(26);
DECLARE_ITEM(167);

#endif
