// Four looks inside switch bodies: a statement before the first label (111), a statement
// right after "break ;" (112), a misspelled default (120) and a repeated case label (158).
// Items 111 and 112 examine a switch once and go on after the tokens they read, so a
// switch nested in a body they have read is not examined by itself; item 158 compares
// each switch's own labels, nested ones apart. Item 120 reads the token file as text and
// so also reports misspellings inside comments.
#include <algorithm>

#include "lookahead.h"

namespace {

bool IsLabelOrClose(const char* token)
{
    return TokenIs(token, "case") || TokenIs(token, "default") || TokenIs(token, "}");
}

// From just after "switch": reads its condition and the token after it. 1 when that is
// the "{" of a body, 0 when not, -1 at the end of the file.
int32_t EnterBody(TextFile* file, int32_t* line, char* token)
{
    if (SkipCondition(file, line, token) != 0 || ReadToken(file, token, line) != 0)
        return -1;
    return TokenIs(token, "{") ? 1 : 0;
}

// Item 111's look at one switch. -1 at the end of the file.
int32_t ExamineFirstStatement(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    int32_t entered = EnterBody(file, line, token);
    if (entered != 1)
        return entered;
    if (ReadToken(file, token, line) != 0)
        return -1;
    if (!IsLabelOrClose(token)) {
        WriteFinding(file->analysis, *line, "switch 文の直後に処理が記述されています :");
        ++*count;
    }
    return 0;
}

// Item 112's look at one switch. -1 at the end of the file.
int32_t ExamineAfterBreak(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    int32_t entered = EnterBody(file, line, token);
    if (entered != 1)
        return entered;
    int depth = 1;
    while (depth > 0) {
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (TokenIs(token, "break")) {
            if (ReadToken(file, token, line) != 0)
                return -1;
            if (!TokenIs(token, ";"))
                return 0;
            if (ReadToken(file, token, line) != 0)
                return -1;
            if (!IsLabelOrClose(token)) {
                WriteFinding(file->analysis, *line, "switch 文の break の直後に処理が記述されています :");
                ++*count;
            }
            // The token after "break ;" is not examined again, but its brace still counts.
        } else if (TokenIs(token, "if")) {
            // A break inside an if is never examined.
            if (SkipStatement(file, line) != 0)
                return -1;
            continue;
        }
        if (TokenIs(token, "{"))
            ++depth;
        else if (TokenIs(token, "}"))
            --depth;
    }
    return 0;
}

enum { LABEL_COUNT = 100, LABEL_SIZE = 100 };

// What ended a case label's tokens.
enum LabelEnd { LABEL_COLON, LABEL_OPEN_BRACE, LABEL_CLOSE_BRACE, LABEL_SEMICOLON, LABEL_FILE_END };

// Reads a case label from just after "case": its tokens up to the ":" that ends it (a "?"
// takes the next ":" along), joined without blanks, so case -1: is "-1", as a compiler sees
// it. A longer label is cut: labels equal in their first 99 bytes count as equal. A brace or
// ";" (a label missing its ":") ends it too, and the caller counts the brace.
LabelEnd ReadLabel(TextFile* file, int32_t* line, char* label)
{
    char token[TOKEN_SIZE];
    size_t length = 0;
    int32_t questions = 0;
    label[0] = '\0';
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, ":")) {
            if (questions == 0)
                return LABEL_COLON;
            --questions;
        } else if (TokenIs(token, "?")) {
            ++questions;
        } else if (TokenIs(token, "{")) {
            return LABEL_OPEN_BRACE;
        } else if (TokenIs(token, "}")) {
            return LABEL_CLOSE_BRACE;
        } else if (TokenIs(token, ";")) {
            return LABEL_SEMICOLON;
        }
        const size_t add = std::min(std::strlen(token), static_cast<size_t>(LABEL_SIZE - 1) - length);
        std::memcpy(label + length, token, add);
        length += add;
        label[length] = '\0';
    }
    return LABEL_FILE_END;
}

// Item 158's look at one switch, from just after "switch". Only the switch's own labels are
// compared: a switch nested in its body is passed over, and afterwards the walk returns to
// the body's start, so that the nested one is examined by itself. -1 at the end of the file.
int32_t ExamineLabels(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    if (ReadToken(file, token, line) != 0)
        return -1;
    if (!TokenIs(token, "("))
        return 0;
    int32_t conditionLine = *line;
    char Labels[LABEL_COUNT][LABEL_SIZE];  // filled anew for every switch before it is read
    int result = SkipToToken(file, "{", line);
    const LookAhead body = MarkLookAhead(file, *line);
    bool sawSwitch = false;
    int labels = 0;
    int depth = 1;
    while (result == 0 && depth > 0 && labels < LABEL_COUNT) {
        if (ReadToken(file, token, line) != 0) {
            result = -1;
        } else if (TokenIs(token, "{")) {
            ++depth;
        } else if (TokenIs(token, "}")) {
            --depth;
        } else if (TokenIs(token, "switch")) {
            sawSwitch = true;
            if (SkipNestedSwitch(file, line) != 0)
                result = -1;
        } else if (TokenIs(token, "case")) {
            // A label cut short by the end of the file is still compared.
            const LabelEnd end = ReadLabel(file, line, Labels[labels]);
            if (end != LABEL_FILE_END || Labels[labels][0] != '\0')
                ++labels;
            switch (end) {
            case LABEL_COLON:
            case LABEL_SEMICOLON: break;
            case LABEL_OPEN_BRACE: ++depth; break;
            case LABEL_CLOSE_BRACE: --depth; break;
            case LABEL_FILE_END: result = -1; break;
            }
        }
    }
    // Labels recorded before the end of the file are still compared.
    for (int i = 0; i < labels; ++i) {
        for (int j = i + 1; j < labels; ++j) {
            if (TokenIs(Labels[i], Labels[j])) {
                WriteFinding(file->analysis, conditionLine, "switch 文に同じ case 句が見つかりました。");
                ++*count;
                break;
            }
        }
    }
    if (result == 0 && sawSwitch)
        ReturnFromLookAhead(file, body, line);
    return result;
}

}  // namespace

VELTRO_ITEM(111)
{
    return ScanTokens(analysis, itemNo, tokenFile, "switch", ExamineFirstStatement,
                      "  switch 文の直後に処理は記述されていません :");
}

VELTRO_ITEM(112)
{
    return ScanTokens(analysis, itemNo, tokenFile, "switch", ExamineAfterBreak,
                      "  switch 文の break の直後に処理は記述されていません :");
}

// Its findings carry no NG marker.
VELTRO_ITEM(120)
{
    static const char* const Misspellings[] = {TOKEN_FRAMED("defalut"), TOKEN_FRAMED("defualt"),
                                               TOKEN_FRAMED("defolt")};
    return ScanTextLines(analysis, itemNo, tokenFile, Misspellings, 3, UNMARKED, "default の綴りが誤っています",
                         "  switch 文でdefault の綴り間違いは見つかりませんでした。");
}

VELTRO_ITEM(158)
{
    return ScanTokens(analysis, itemNo, tokenFile, "switch", ExamineLabels,
                      "  switch 文に同じ case 句は見つかりませんでした。");
}
