// The contract every analysis item keeps: write the header, open what it reads (on
// failure write the read-failure line and return -1), then its NG lines in the order
// found or its OK line, and return the number of findings.
#ifndef VELTRO_ITEMS_H
#define VELTRO_ITEMS_H

#include <cstdint>
#include <cstring>

#include "result_writer.h"
#include "token_reader.h"

// Every item, registered by its definition (VELTRO_ITEM), and the words they search the
// token file for, as the engine is given them.
extern const ItemCatalogue Items;

// Adds an item to the table; one is made by each VELTRO_ITEM before main runs.
struct ItemRegistration {
    ItemRegistration(uint32_t number, ItemFn function);
};

// Writes the heading and opens name for reading for the analysis; on failure writes the
// read-failure line and returns false (the item then returns -1).
bool BeginItem(Analysis* analysis, uint32_t itemNo, const char* name, TextFile* file);
// Writes "<name> ファイルの読み込みに失敗しました".
void WriteReadFailure(Analysis* analysis, const char* name);

// Nearly every token differs from the wanted text in its first byte: decide those
// without a call.
inline bool TokenIs(const char* token, const char* text)
{
    return token[0] == text[0] && std::strcmp(token, text) == 0;
}

// ASCII alone, whatever the process's locale.
inline bool IsNameByte(unsigned char byte, bool head)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$' ||
           (!head && byte >= '0' && byte <= '9');
}

// A C identifier, or a keyword.
inline bool IsIdentifier(const char* token)
{
    if (!IsNameByte(static_cast<unsigned char>(token[0]), true))
        return false;
    for (const char* c = token + 1; *c != '\0'; ++c)
        if (!IsNameByte(static_cast<unsigned char>(*c), false))
            return false;
    return true;
}

// Writes the OK line (okText and the marker) when nothing was found, closes the file and
// gives the count back.
inline int32_t FinishItem(TextFile* file, int32_t count, const char* okText)
{
    if (count == 0)
        WriteOkLine(file->analysis, "%s", okText);
    TextClose(file);
    return count;
}

// What an item does at a token its scan stops at: it may read on, writes its NG lines
// and counts them in *count. -1 (the end of the file) ends the scan.
typedef int32_t (*TokenExamination)(TextFile* file, int32_t* line, char* token, int32_t* count);

// The usual item: examines every token equal to keyword (every token when keyword is
// nullptr), then writes the OK line if nothing was found. -1 when the file cannot be read.
int32_t ScanTokens(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* keyword,
                   TokenExamination examine, const char* okText);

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
// comments are searched too; a finding is written as marked or not. -1 when the file cannot
// be read.
enum FindingMark { MARKED, UNMARKED };
int32_t ScanTextLines(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* const* patterns,
                      int patternCount, FindingMark mark, const char* ngText, const char* okText);

// Defines item n, registered under its number, and the body that follows, which is handed
// the number as itemNo. Analysis_No<n> is the same item with the item interface of its own
// (a result file appended to line by line in the current folder).
#define VELTRO_ITEM(n) \
    int32_t Analysis_No##n(const char* tokenFile, AnalysisRequest* request); \
    static int32_t Item##n(Analysis* analysis, uint32_t itemNo, const char* tokenFile, AnalysisRequest* request); \
    int32_t Analysis_No##n(const char* tokenFile, AnalysisRequest* request) \
    { \
        return RunItemAlone(Item##n, n, tokenFile, request); \
    } \
    static const ItemRegistration Registration##n(n, Item##n); \
    static int32_t Item##n(Analysis* analysis, uint32_t itemNo, [[maybe_unused]] const char* tokenFile, \
                           [[maybe_unused]] AnalysisRequest* request)

// Declares Analysis_No<n> for a caller outside the item's family file (a test).
#define DECLARE_ITEM(n) int32_t Analysis_No##n(const char* tokenFile, AnalysisRequest* request)

#endif
