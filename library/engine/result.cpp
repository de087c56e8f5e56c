#include <cstdarg>
#include <cstdio>

#include "engine.h"

void BeginResultWriting(Analysis* analysis)
{
    analysis->writing = true;
    analysis->lost = false;
}

int EndResultWriting(Analysis* analysis)
{
    if (analysis->resultOpen && TextClose(&analysis->result) != 0)
        analysis->lost = true;
    analysis->resultOpen = false;
    analysis->writing = false;
    return analysis->lost ? -1 : 0;
}

bool ResultWritingFailed(const Analysis* analysis)
{
    return analysis->lost || (analysis->resultOpen && analysis->result.failed);
}

void WriteResult(Analysis* analysis, const char* text)
{
    TextFile* const file = &analysis->result;
    if (analysis->writing) {
        // Opened at the first line; a failed open drops this text and is tried again next time.
        if (!analysis->resultOpen) {
            if (TextOpen(file, analysis->resultName, "a") != 0) {
                analysis->lost = true;
                return;
            }
            analysis->resultOpen = true;
        }
        TextPuts(text, file);
        return;
    }
    if (TextOpen(file, analysis->resultName, "a") != 0)
        return;
    TextPuts(text, file);
    TextClose(file);
}

void WriteResultF(Analysis* analysis, const char* format, ...)
{
    // Paths are at most 255 bytes and lines quote at most one 1023-byte token.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteResult(analysis, line);
}
