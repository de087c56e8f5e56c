// Five items that look at the heads and bodies of for, while and do loops. An attempt
// starts at its keyword and reads on while the tokens fit its pattern; the main scan
// goes on after the last token the attempt read, except for the two look-aheads (32, 81),
// which come back to where they began so that nested loops are examined too.
#include "lookahead.h"

namespace {

// Reads the next tokens and compares them with the three expected ones. 1 when all
// fit, 0 at the first that does not, -1 at the end of the file. *openLine gets the line
// of the first.
int32_t MatchTokens(TextFile* file, int32_t* line, const char* const expected[3],
                    int32_t* openLine)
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

int32_t ExamineEndlessLoop(TextFile* file, int32_t* line, const char* keyword, int32_t* count)
{
    bool isFor = TokenIs(keyword, "for");
    if (!isFor && !TokenIs(keyword, "while"))
        return 0;
    int32_t open = 0;
    int32_t state = MatchTokens(file, line, isFor ? EndlessFor : EndlessWhile, &open);
    if (state == 1) {
        WriteResultF(isFor ? "  %5d 行: for 文の無限ループが見つかりました。 [NG]\n"
                           : "  %5d 行: while 文の無限ループが見つかりました。 [NG]\n",
                     open);
        ++*count;
    }
    return state < 0 ? -1 : 0;
}

int32_t ExamineEmptyLoop(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    ConditionWalk walk;
    int32_t open;
    int32_t state = BeginStrictWalk(&walk, file, line, token, &open);
    if (state != 0)
        return state < 0 ? -1 : 0;
    while ((state = NextConditionToken(&walk, token)) == 1) {
    }
    if (state < 0)
        return -1;
    LookAhead mark = MarkLookAhead(file, *line);
    int32_t empty = LookForEmptyStatement(file, line);
    if (empty < 0)
        return -1;
    if (empty == 1) {
        WriteResultF("  %5d 行: for 文で意味のないループが見つかりました [NG]\n", open);
        ++*count;
    }
    ReturnFromLookAhead(file, mark, line);
    return 0;
}

bool IsComparison(const char* token)
{
    return TokenIs(token, "!=") || TokenIs(token, "==") || TokenIs(token, "<") ||
           TokenIs(token, ">") || TokenIs(token, "<=") || TokenIs(token, ">=");
}

// Item 76 (assignment) and item 172 (no comparison) both judge the second clause.
int32_t ExamineForCondition(TextFile* file, int32_t* line, char* token, bool wantAssignment,
                            int32_t* count)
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
        WriteResultF(wantAssignment ? "  %5d 行: for 文の条件式で代入文が見つかりました。[NG]\n"
                                    : "  %5d 行: for 文の条件式が明確になっていません。[NG]\n",
                     forLine);
        ++*count;
    }
    return state;
}

// Looks from just after a do over its body and while (...) for the closing ";". The
// main counter keeps the do's line; the look counts on a copy.
void ExamineDoWhile(TextFile* file, int32_t* line, int32_t* count)
{
    LookAhead mark = MarkLookAhead(file, *line);
    int32_t ahead = *line;
    char token[TOKEN_SIZE];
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
        ConditionWalk walk;
        BeginLooseWalk(&walk, file, &ahead);
        int32_t state;
        while ((state = NextConditionToken(&walk, token)) == 1) {
        }
        // Once the while is read, a missing ";" is a finding, the end of the file included.
        finding = state < 0 || ReadToken(file, token, &ahead) != 0 || !TokenIs(token, ";");
    }
    if (finding) {
        WriteResultF("  %5d 行: do ～ while 文の最後にセミコロンが見つかりませんでした :[NG]\n", *line);
        ++*count;
    }
    ReturnFromLookAhead(file, mark, line);
}

enum LoopExamination { ENDLESS, EMPTY_BODY, ASSIGNMENT, DO_SEMICOLON, NO_COMPARISON };

int32_t RunLoopCheck(uint32_t number, LoopExamination examination, const char* okLine,
                     const char* tokenFile)
{
    TextFile file;
    if (!BeginItem(number, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        int32_t state = 0;
        switch (examination) {
        case ENDLESS:
            state = ExamineEndlessLoop(&file, &line, token, &count);
            break;
        case EMPTY_BODY:
            if (TokenIs(token, "for"))
                state = ExamineEmptyLoop(&file, &line, token, &count);
            break;
        case ASSIGNMENT:
            if (TokenIs(token, "for"))
                state = ExamineForCondition(&file, &line, token, true, &count);
            break;
        case DO_SEMICOLON:
            if (TokenIs(token, "do"))
                ExamineDoWhile(&file, &line, &count);
            break;
        case NO_COMPARISON:
            if (TokenIs(token, "for"))
                state = ExamineForCondition(&file, &line, token, false, &count);
            break;
        }
        if (state < 0)
            break;
    }
    return FinishItem(&file, count, okLine);
}

} // namespace

VELTRO_ITEM(31)
{
    (void)request;
    return RunLoopCheck(31, ENDLESS, "  while, for 文の無限ループは見つかりませんでした。 [OK]\n",
                        tokenFile);
}

VELTRO_ITEM(32)
{
    (void)request;
    return RunLoopCheck(32, EMPTY_BODY, "  for 文で意味のないループは見つかりませんでした。[OK]\n",
                        tokenFile);
}

VELTRO_ITEM(76)
{
    (void)request;
    return RunLoopCheck(76, ASSIGNMENT, "  for 文の条件式で代入文は見つかりませんでした。[OK]\n",
                        tokenFile);
}

VELTRO_ITEM(81)
{
    (void)request;
    return RunLoopCheck(81, DO_SEMICOLON,
                        "  do ～ while 文の最後にセミコロンが見つかりました :[OK]\n", tokenFile);
}

VELTRO_ITEM(172)
{
    (void)request;
    return RunLoopCheck(172, NO_COMPARISON, "  for 文の条件式で不明確は見つかりませんでした。[OK]\n",
                        tokenFile);
}
