// Five items that look at the heads and bodies of for, while and do loops. An attempt
// starts at its keyword and reads on while the tokens fit its pattern; the main scan
// goes on after the last token the attempt read, except for the two look-aheads (32, 81),
// which come back to where they began so that nested loops are examined too.
#include "lookahead.h"

namespace {

// Reads the next tokens and compares them with the three expected ones. 1 when all
// fit, 0 at the first that does not, -1 at the end of the file. *openLine gets the line
// of the first.
int32_t MatchTokens(TextFile* file, int32_t* line, const char* const expected[3], int32_t* openLine)
{
    char token[TOKEN_SIZE];
    for (int i = 0; i < 3; ++i) {
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (!TokenIs(token, expected[i]))
            return 0;
        if (i == 0)
            *openLine = *line;
    }
    return 1;
}

const char* const EndlessFor[3] = {"(", ";", ";"};
const char* const EndlessWhile[3] = {"(", "1", ")"};

// Sees every token: only for and while start an attempt.
int32_t ExamineEndlessLoop(TextFile* file, int32_t* line, char* keyword, int32_t* count)
{
    bool isFor = TokenIs(keyword, "for");
    if (!isFor && !TokenIs(keyword, "while"))
        return 0;
    int32_t open = 0;
    int32_t state = MatchTokens(file, line, isFor ? EndlessFor : EndlessWhile, &open);
    if (state == 1) {
        WriteFinding(file->analysis, open, "%s",
                     isFor ? "for 文の無限ループが見つかりました。 " : "while 文の無限ループが見つかりました。 ");
        ++*count;
    }
    return state < 0 ? -1 : 0;
}

int32_t ExamineEmptyLoop(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    return ExamineEmptyStatement(file, line, token, "for 文で意味のないループが見つかりました ", BRACES_EMPTY, count);
}

bool IsComparison(const char* token)
{
    return TokenIs(token, "!=") || TokenIs(token, "==") || TokenIs(token, "<") || TokenIs(token, ">") ||
           TokenIs(token, "<=") || TokenIs(token, ">=");
}

// Item 76 (assignment) and item 172 (no comparison) both judge the second clause.
int32_t ExamineForCondition(TextFile* file, int32_t* line, char* token, bool wantAssignment, int32_t* count)
{
    int32_t forLine = *line;
    bool finding = false;
    int32_t state = 0;
    if (SkipToToken(file, ";", line) != 0) {
        finding = !wantAssignment;
        state = -1;
    } else {
        for (;;) {
            if (ReadToken(file, token, line) != 0) {
                finding = !wantAssignment;
                state = -1;
                break;
            }
            if (TokenIs(token, ";")) {
                finding = !wantAssignment;
                break;
            }
            if (wantAssignment ? TokenIs(token, "=") : IsComparison(token)) {
                finding = wantAssignment;
                break;
            }
        }
    }
    if (finding) {
        WriteFinding(file->analysis, forLine, "%s",
                     wantAssignment ? "for 文の条件式で代入文が見つかりました。"
                                    : "for 文の条件式が明確になっていません。");
        ++*count;
    }
    return state;
}

// Looks from just after a do over its body and while (...) for the closing ";". The
// main counter keeps the do's line; the look counts on a copy.
int32_t ExamineDoWhile(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    LookAhead mark = MarkLookAhead(file, *line);
    int32_t ahead = *line;
    bool finding = false;

    int32_t depth = 0;
    bool bodyEnded = false;
    while (!bodyEnded && ReadToken(file, token, &ahead) == 0) {
        if (TokenIs(token, "{"))
            ++depth;
        else if (TokenIs(token, "}"))
            bodyEnded = --depth <= 0;
        else if (TokenIs(token, ";"))
            bodyEnded = depth == 0;
    }
    if (bodyEnded && ReadToken(file, token, &ahead) == 0 && TokenIs(token, "while")) {
        // Once the while is read, a missing ";" is a finding, the end of the file included.
        finding = SkipCondition(file, &ahead, token) < 0 || ReadToken(file, token, &ahead) != 0 || !TokenIs(token, ";");
    }
    if (finding) {
        WriteFinding(file->analysis, *line, "do ～ while 文の最後にセミコロンが見つかりませんでした :");
        ++*count;
    }
    ReturnFromLookAhead(file, mark, line);
    return 0;
}

int32_t ExamineForAssignment(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    return ExamineForCondition(file, line, token, true, count);
}

int32_t ExamineForComparison(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    return ExamineForCondition(file, line, token, false, count);
}

}  // namespace

VELTRO_ITEM(31)
{
    return ScanTokens(analysis, itemNo, tokenFile, nullptr, ExamineEndlessLoop,
                      "  while, for 文の無限ループは見つかりませんでした。 ");
}

VELTRO_ITEM(32)
{
    return ScanTokens(analysis, itemNo, tokenFile, "for", ExamineEmptyLoop,
                      "  for 文で意味のないループは見つかりませんでした。");
}

VELTRO_ITEM(76)
{
    return ScanTokens(analysis, itemNo, tokenFile, "for", ExamineForAssignment,
                      "  for 文の条件式で代入文は見つかりませんでした。");
}

VELTRO_ITEM(81)
{
    return ScanTokens(analysis, itemNo, tokenFile, "do", ExamineDoWhile,
                      "  do ～ while 文の最後にセミコロンが見つかりました :");
}

VELTRO_ITEM(172)
{
    return ScanTokens(analysis, itemNo, tokenFile, "for", ExamineForComparison,
                      "  for 文の条件式で不明確は見つかりませんでした。");
}
