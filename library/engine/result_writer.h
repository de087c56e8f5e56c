// The result writer: every line of the result file goes through here, in the grammar of
// veltro_result.h. Item lines are formatted whole before they are handed on.
#ifndef VELTRO_RESULT_WRITER_H
#define VELTRO_RESULT_WRITER_H

#include <cstdint>

#include "analysis.h"

// Appends text to the analysis's result file. Inside a run (between BeginResultWriting and
// EndResultWriting) the file stays open, so that a line costs a copy instead of an open and
// a close; outside one (an item run on its own) every text is appended on its own. A file
// that cannot be opened drops the text.
void WriteResult(Analysis* analysis, const char* text);
// Formats completely, then hands the line to WriteResult in one call.
void WriteResultF(Analysis* analysis, const char* format, ...) __attribute__((format(printf, 2, 3)));
void BeginResultWriting(Analysis* analysis);
// The file is complete once this returns: 0, or -1 when any text of the run was lost (the
// file could not be opened, a write or the close failed).
int EndResultWriting(Analysis* analysis);
// Whether a text of the current run has been lost so far. Lines wait in the stream's
// buffer, so a loss may show only at a later line or at EndResultWriting.
bool ResultWritingFailed(const Analysis* analysis);

// The lines of an item's block. Each message is a printf format; the writer adds the indent,
// the line number and the verdict marker, so an item states only its own words.
void WriteHeading(Analysis* analysis, uint32_t itemNo);
// A finding on a source line: "  %5d 行: " message "[NG]".
void WriteFinding(Analysis* analysis, long long line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same without the marker, as a misspelled default is reported.
void WriteUnmarkedFinding(Analysis* analysis, long long line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// A verdict on the whole file: "  " message "[NG]", no line number.
void WriteFileFinding(Analysis* analysis, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The line of an item that found nothing: message "[OK]" (the message brings its own indent).
void WriteOkLine(Analysis* analysis, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteSeparator(Analysis* analysis);

#endif
