// The preparation passes that turn the source copy into the token file, and the Shift_JIS
// byte classes they share.
#ifndef VELTRO_PREPARATION_H
#define VELTRO_PREPARATION_H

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

int FileCheckConvert(Analysis* analysis, const char* source, const char* intermediate);
int FileCheckConvert2(Analysis* analysis, const char* intermediate, const char* source);
// 0, -1 when a file cannot be opened, 1 when the source is refused: then the analysis's log
// (AnalysisLog.txt) says on which line and why (veltro_result.h).
int Token_Analysis(Analysis* analysis, const char* source);
enum TokenizeFailure { TOKENIZE_BAD_DOUBLE_BYTE, TOKENIZE_UNTERMINATED_LITERAL };

#endif
