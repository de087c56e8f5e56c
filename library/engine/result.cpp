#include <cstdarg>
#include <cstdio>

#include "engine.h"

void WriteResult(const char* text)
{
    TextFile file;
    if (TextOpen(&file, "AnalysisResult.txt", "a") != 0)
        return;
    TextPuts(text, &file);
    TextClose(&file);
}

void WriteResultF(const char* format, ...)
{
    // Paths are at most 255 bytes and lines quote at most one 1023-byte token.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteResult(line);
}
