#include <cstdarg>
#include <cstdio>

#include "engine.h"

namespace {

const char* const ResultName = "AnalysisResult.txt";

TextFile ResultFile;
bool ResultOpen = false;
bool Writing = false; // inside one VeltroProc call
bool Lost = false;    // a text of this call did not reach the file

} // namespace

void BeginResultWriting()
{
    Writing = true;
    Lost = false;
}

int EndResultWriting()
{
    if (ResultOpen && TextClose(&ResultFile) != 0)
        Lost = true;
    ResultOpen = false;
    Writing = false;
    return Lost ? -1 : 0;
}

bool ResultWritingFailed()
{
    return Lost || (ResultOpen && ResultFile.failed);
}

void WriteResult(const char* text)
{
    if (Writing) {
        // Opened at the first line; a failed open drops this text and is tried again next time.
        if (!ResultOpen) {
            if (TextOpen(&ResultFile, ResultName, "a") != 0) {
                Lost = true;
                return;
            }
            ResultOpen = true;
        }
        TextPuts(text, &ResultFile);
        return;
    }
    // Outside a call (an item run on its own): open, append and close every time.
    static TextFile file;
    if (TextOpen(&file, ResultName, "a") != 0)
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
