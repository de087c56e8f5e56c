/*
 * Gives the items their shared frame: BeginItem writes the heading and opens the token file, a
 * scan loop hands tokens or lines to a check, and FinishItem writes the OK line when the count is
 * zero and closes the file. ScanTokens stops at each token equal to keyword, or at every token,
 * and lets the examination read on from there. ScanTextLines reads raw lines through LineScan
 * instead, so text inside comments is matched too.
 */
#include "items.h"

void WriteReadFailure(Analysis* analysis, const char* name)
{
    WriteResultF(analysis, "%s ファイルの読み込みに失敗しました\n", name);
}

bool BeginItem(Analysis* analysis, uint32_t itemNo, const char* name, TextFile* file)
{
    WriteHeading(analysis, itemNo);
    if (OpenTokenFile(analysis, file, name) != 0) {
        WriteReadFailure(analysis, name);
        return false;
    }
    return true;
}

int32_t ScanTokens(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* keyword,
                   TokenExamination examine, const char* okText)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    for (;;) {
        const int32_t read =
            keyword != nullptr ? FindToken(&file, keyword, token, &line) : ReadToken(&file, token, &line);
        // A nonzero read means the end of the file, and an examination's -1 ends the scan as well;
        // either way FinishItem still writes the OK line and closes the file.
        if (read != 0 || examine(&file, &line, token, &count) < 0)
            break;
    }
    return FinishItem(&file, count, okText);
}
bool LineScan::NextLine(bool* found)
{
    *found = false;
    char tail[TAIL_SIZE];
    int tailLength = 0;
    // any is false only on the first read, so an empty file yields no line, while an empty read
    // after a full piece still ends a line that has no '\n'.
    for (bool any = false;; any = true) {
        const int n = TextGetsCount(piece, PIECE_SIZE, file);
        if (n == 0)
            return any;
        for (int i = 0; i < patternCount && !*found; ++i)
            *found = std::strstr(piece, patterns[i]) != nullptr;
        if (!*found && tailLength > 0) {
            // A pattern across the boundary: the tail of the piece before and the head of this one.
            char joint[2 * TAIL_SIZE];
            const int head = n < TAIL_SIZE ? n : TAIL_SIZE;
            std::memcpy(joint, tail, static_cast<size_t>(tailLength));
            std::memcpy(joint + tailLength, piece, static_cast<size_t>(head));
            for (int i = 0; i < patternCount && !*found; ++i)
                *found = FindBytes(joint, static_cast<size_t>(tailLength) + static_cast<size_t>(head), patterns[i],
                                   std::strlen(patterns[i])) != nullptr;
        }
        // A piece holding its '\n', or shorter than the 999 bytes of a full read, ends the line;
        // otherwise its last 14 bytes are kept for the next joint.
        if (piece[n - 1] == '\n' || n < PIECE_SIZE - 1)
            return true;
        tailLength = TAIL_SIZE - 1;
        std::memcpy(tail, piece + n - tailLength, static_cast<size_t>(tailLength));
    }
}

int32_t ScanTextLines(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* const* patterns,
                      int patternCount, FindingMark mark, const char* ngText, const char* okText)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    // Raised before each line is judged, so the first line is reported as 1.
    int32_t line = 0;
    LineScan scan{&file, patterns, patternCount, {}};
    for (bool found; scan.NextLine(&found);) {
        ++line;
        if (found) {
            if (mark == MARKED)
                WriteFinding(analysis, line, "%s", ngText);
            else
                WriteUnmarkedFinding(analysis, line, "%s", ngText);
            ++count;
        }
    }
    return FinishItem(&file, count, okText);
}
