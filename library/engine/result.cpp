#include "result_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "veltro_result.h"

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

namespace {

// Paths are at most 255 bytes and lines quote at most one 1023-byte token.
enum { LINE_SIZE = 2048 };

// Appends to the line built in line[0, *length), cutting at LINE_SIZE - 1 bytes in all, as
// one snprintf of the whole line would.
void AppendV(char* line, size_t* length, const char* format, va_list args)
{
    const int n = std::vsnprintf(line + *length, LINE_SIZE - *length, format, args);
    if (n > 0)
        *length += static_cast<size_t>(n) < LINE_SIZE - *length ? static_cast<size_t>(n) : LINE_SIZE - 1 - *length;
}

void Append(char* line, size_t* length, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* line, size_t* length, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendV(line, length, format, args);
    va_end(args);
}

// What stands before a verdict line's message.
enum Lead { NO_LEAD, INDENT, INDENT_AND_NUMBER };

// The one writer of an item's verdict lines: the lead, the message, the marker (or none),
// the line break.
void WriteVerdictLine(Analysis* analysis, Lead lead, long long lineNo, const char* marker, const char* format,
                      va_list args)
{
    char line[LINE_SIZE];
    size_t length = 0;
    line[0] = '\0';
    if (lead == INDENT_AND_NUMBER)
        Append(line, &length, VELTRO_RESULT_FINDING_INDENT "%*lld" VELTRO_RESULT_LINE_MARK, VELTRO_RESULT_LINE_WIDTH,
               lineNo);
    else if (lead == INDENT)
        Append(line, &length, VELTRO_RESULT_FINDING_INDENT);
    AppendV(line, &length, format, args);
    Append(line, &length, "%s\n", marker);
    WriteResult(analysis, line);
}

}  // namespace

void WriteResultF(Analysis* analysis, const char* format, ...)
{
    char line[LINE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteResult(analysis, line);
}

void WriteHeading(Analysis* analysis, uint32_t itemNo)
{
    WriteResultF(analysis, VELTRO_RESULT_HEADING_OPEN "%u" VELTRO_RESULT_HEADING_CLOSE "\n", itemNo);
}

void WriteFinding(Analysis* analysis, long long line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteVerdictLine(analysis, INDENT_AND_NUMBER, line, VELTRO_RESULT_NG, format, args);
    va_end(args);
}

void WriteUnmarkedFinding(Analysis* analysis, long long line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteVerdictLine(analysis, INDENT_AND_NUMBER, line, "", format, args);
    va_end(args);
}

void WriteFileFinding(Analysis* analysis, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteVerdictLine(analysis, INDENT, 0, VELTRO_RESULT_NG, format, args);
    va_end(args);
}

void WriteOkLine(Analysis* analysis, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteVerdictLine(analysis, NO_LEAD, 0, VELTRO_RESULT_OK, format, args);
    va_end(args);
}

void WriteSeparator(Analysis* analysis)
{
    WriteResult(analysis, VELTRO_RESULT_SEPARATOR "\n");
}
