// The preparation passes that turn the source copy into the token file, and the Shift_JIS
// byte classes they share.
#ifndef VELTRO_PREPARATION_H
#define VELTRO_PREPARATION_H

#include <cstdint>
#include <string>

#include "analysis.h"

// Shift_JIS byte classes, as tests that per-byte loops can inline.
inline bool IsLeadByte(int c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsTrailByte(int c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The lines (numbered from 1) that are no code for the items: every directive line with its
// backslash continuations, and every line of an alternative of a conditional that is not
// read. Of a conditional one alternative is read: the first whose condition is a nonzero
// number, else the longest of those whose condition is not the literal 0.
struct NotCodeLines {
    std::string of;  // 1 for a line that is no code
    bool Has(int32_t line) const { return line > 0 && static_cast<size_t>(line) < of.size() && of[line] != 0; }
};
// Marks the lines of source (the first pass's copy: its directives still start with "#").
// False when the file cannot be read; lines then stays empty.
bool MarkNotCodeLines(const char* source, NotCodeLines* lines);

int FileCheckConvert(Analysis* analysis, const char* source, const char* intermediate);
int FileCheckConvert2(Analysis* analysis, const char* intermediate, const char* source);
// 0, -1 when a file cannot be opened, 1 when the source is refused: then the analysis's log
// (AnalysisLog.txt) says on which line and why (veltro_result.h).
int Token_Analysis(Analysis* analysis, const char* source, const NotCodeLines* notCode = nullptr);
enum TokenizeFailure { TOKENIZE_BAD_DOUBLE_BYTE, TOKENIZE_UNTERMINATED_LITERAL };

#endif
