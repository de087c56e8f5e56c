// Judgements on the text of the file rather than its statements: comment rate, comments
// on the first and last line, full-width spaces and line length. Items 7, 67 and 95 read
// the token file as raw text, so they see comment tokens and never know string literals;
// item 99 measures the normalised source copy itself, not the user's file.

#include <algorithm>
#include <climits>
#include <cstring>

#include "items.h"

namespace {

// Source lines are read in pieces of at most 1000 bytes; a line is one line however many
// pieces it takes.
enum { SOURCE_LINE_READ_SIZE = 1001 };

// A line of this many bytes is reported whatever the limit.
enum { FIXED_LINE_LENGTH = 1000 };

// The tabs in [from, stop); memchr looks at whole words at a time.
int32_t CountTabs(const char* from, const char* stop)
{
    int32_t tabs = 0;
    while (const void* tab = std::memchr(from, '\t', static_cast<size_t>(stop - from))) {
        ++tabs;
        from = static_cast<const char*>(tab) + 1;
    }
    return tabs;
}

// Counts the lines a block comment spans after its opening line; false at the end of the
// file. The "*" of the opening "/*" cannot close it.
bool SkipBlockComment(TextFile* file, double* commentLines)
{
    bool star = false;
    for (;;) {
        int c = TextGetc(file);
        if (c == EOF)
            return false;
        if (c == '\n')
            *commentLines += 1;
        if (c == '/' && star)
            return true;
        star = (c == '*');
    }
}

// Byte by byte, not character by character: a trail byte 0x81 followed by 0x40 counts
// as well. A token is reported once, on the line of its first full-width space: a literal
// continued over lines has been counted to its last.
int32_t ExamineFullWidthSpace(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    for (const char* p = token; p[0] != '\0'; ++p) {
        if (static_cast<unsigned char>(p[0]) == 0x81 && p[1] == 0x40) {
            int32_t later = 0;
            for (const char* q = p; *q != '\0'; ++q)
                later += *q == '\n' ? 1 : 0;
            WriteFinding(file->analysis, *line - later, "全角スペースが見つかりました。");
            ++*count;
            break;
        }
    }
    return 0;
}

}  // namespace

VELTRO_ITEM(7)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    const double lines = static_cast<double>(TextCountGets(&file, INT_MAX));  // whole lines
    TextClose(&file);

    if (OpenTokenFile(analysis, &file, tokenFile) != 0) {
        WriteReadFailure(analysis, tokenFile);
        return -1;
    }
    double commentLines = 0;
    int slashes = 0;
    for (;;) {
        // With no "/" pending, bytes other than "/" change nothing.
        if (slashes == 0 && !TextSkipTo(&file, '/'))
            break;
        int c = TextGetc(&file);
        if (c == EOF)
            break;
        if (c == '/') {
            if (++slashes < 2)
                continue;
            slashes = 0;
            if (!TextSkipLine(&file))
                break;
            commentLines += 1;
        } else if (c == '*' && slashes == 1) {
            slashes = 0;
            commentLines += 1;
            if (!SkipBlockComment(&file, &commentLines))
                break;
        } else {
            slashes = 0;
        }
    }
    TextClose(&file);

    // C * 100 / L is exact whenever the rate is a whole number, so a rate equal to the
    // limit passes; C / L * 100 can land just below it. An empty file has no rate: 0, NG.
    const double rate = lines > 0 ? commentLines * 100 / lines : 0;
    if (lines == 0 || rate < request->CommentRateLimit) {
        WriteFileFinding(analysis, "コメント率は %3.0f パーセントでした :", rate);
        return 1;
    }
    WriteOkLine(analysis, "  コメント率は %3.0f パーセントでした :", rate);
    return 0;
}

// Every token is looked at whole, however long (a long literal): the room for it has the
// size of the whole file, mapped, so that only the pages a long token reaches are touched.
// Where that room cannot be had, tokens are cut at TOKEN_SIZE - 1 bytes.
VELTRO_ITEM(24)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    const size_t wanted = std::max(static_cast<size_t>(TextFileSize(&file)) + 1, static_cast<size_t>(TOKEN_SIZE));
    void* const mapped = PageAlloc(wanted);
    char small[TOKEN_SIZE];
    char* const room = mapped != nullptr ? static_cast<char*>(mapped) : small;
    const size_t size = mapped != nullptr ? wanted : sizeof small;
    int32_t count = 0;
    int32_t line = 1;
    while (ReadTokenWhole(&file, room, size, &line) == 0)
        ExamineFullWidthSpace(&file, &line, room, &count);
    if (mapped != nullptr)
        PageFree(mapped, wanted);
    return FinishItem(&file, count, "  全角スペースは見つかりませんでした。");
}

// Blank lines at the top pass; the first other byte must start a "//" or "/*" token.
VELTRO_ITEM(67)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t lineBreaks = 0;
    int state = 0;  // 0 nothing yet, 1 one "/" seen
    for (;;) {
        int c = TextGetc(&file);
        if (c == EOF)
            break;
        if (c == '\n') {
            ++lineBreaks;
            state = 0;
        } else if (c == '(') {
        } else if (c == '*') {
            if (state == 1)
                break;
        } else if (c == '/') {
            if (state == 1)
                break;
            state = 1;
        } else {
            WriteFinding(analysis, lineBreaks + 1, " ファイル先頭行にコメントが見つかりませんでした :");
            TextClose(&file);
            return 1;
        }
    }
    WriteOkLine(analysis, "  ファイル先頭行にコメントが見つかりました :");
    TextClose(&file);
    return 0;
}

// An empty token file has no last line that could lack a comment: OK.
VELTRO_ITEM(95)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    static const char* const Comments[] = {TOKEN_FRAMED_CLOSED("//"), TOKEN_FRAMED_CLOSED("*/")};
    LineScan scan{&file, Comments, 2, {}};
    bool commented = true;  // of the last line
    int32_t lines = 0;
    for (bool found; scan.NextLine(&found);) {
        commented = found;
        ++lines;
    }
    TextClose(&file);
    if (lines == 0 || commented) {
        WriteOkLine(analysis, "  ファイル最終行にコメントが見つかりました。:");
        return 0;
    }
    WriteFinding(analysis, lines, " ファイル最終行にコメントがありませんでした :");
    return 1;
}

VELTRO_ITEM(99)
{
    // Path holds no NUL when the path fills the whole field; never read past it.
    char path[VELTRO_PATH_SIZE + 1];
    std::memcpy(path, request->Path, VELTRO_PATH_SIZE);
    path[VELTRO_PATH_SIZE] = '\0';

    TextFile file;
    if (!BeginItem(analysis, itemNo, path, &file))
        return -1;
    const int32_t limit = request->LineLengthLimit;
    int32_t count = 0;
    uint32_t line = 0;
    char buffer[SOURCE_LINE_READ_SIZE];
    int64_t length = 0;       // of the line so far
    bool continuing = false;  // a piece of the line has been read
    bool hidden = false;      // a NUL has hidden the rest of the line
    for (bool more = true; more;) {
        const int n = TextGetsCount(buffer, sizeof buffer, &file);
        more = n > 0;
        if (more && !hidden) {
            // A line's length ends at its first NUL, as the tokenizer reads it, whatever
            // piece it falls in; a tab counts 4.
            const size_t bytes = std::strlen(buffer);
            hidden = bytes < static_cast<size_t>(n);
            length += static_cast<int64_t>(bytes) + 3 * static_cast<int64_t>(CountTabs(buffer, buffer + bytes));
        }
        if (more) {
            if (buffer[n - 1] != '\n' && n == SOURCE_LINE_READ_SIZE - 1) {
                continuing = true;
                continue;  // the line goes on
            }
        } else if (!continuing) {
            break;
        }
        continuing = false;
        hidden = false;
        ++line;
        const bool over = length > limit || length >= FIXED_LINE_LENGTH;
        length = 0;
        if (over) {
            WriteFinding(analysis, line, " 1行の文字(バイト)数が %u を超えています :", static_cast<uint32_t>(limit));
            ++count;
        }
    }
    return FinishItem(&file, count, "  1行の文字(バイト)数に異常は見つかりませんでした :");
}
