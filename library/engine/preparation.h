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
int Token_Analysis(Analysis* analysis, const char* source);

#endif
