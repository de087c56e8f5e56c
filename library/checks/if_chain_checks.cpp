// Two items that look at whole if ... else if ... chains. From the first if of a chain
// each looks ahead to the chain's end and then comes back, so that ifs nested in the
// branches start chains of their own; an if right after an else never does.
#include "lookahead.h"

namespace {

enum {
    CHAIN_CONDITIONS = 100,
    CONDITION_SIZE = 256,
};

// Appends the tokens between the condition's outer parentheses, without separators and
// cut at CONDITION_SIZE - 1 bytes. -1 when the end of the file came first; what was
// collected by then stays.
int32_t CollectCondition(TextFile* file, int32_t* line, char* text)
{
    char token[TOKEN_SIZE];
    size_t length = 0;
    int32_t depth = 0;
    text[0] = '\0';
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, "(")) {
            if (++depth == 1)
                continue;
        } else if (TokenIs(token, ")")) {
            if (--depth < 1)
                return 0;
        }
        size_t room = CONDITION_SIZE - 1 - length;
        size_t add = std::strlen(token);
        if (add > room)
            add = room;
        std::memcpy(text + length, token, add);
        length += add;
        text[length] = '\0';
    }
    return -1;
}

// Collects the conditions of the chain that starts right after the current "if", then
// reports every condition equal to an earlier one. Lines are counted on a copy of the
// main counter.
int32_t ExamineRepeatedConditions(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    char conditions[CHAIN_CONDITIONS][CONDITION_SIZE];
    int32_t lines[CHAIN_CONDITIONS];
    LookAhead mark = MarkLookAhead(file, *line);
    int32_t ahead = *line;

    int32_t stored = 1;
    bool open = CollectCondition(file, &ahead, conditions[0]) == 0 && SkipStatement(file, &ahead) == 0;
    bool afterElse = false;
    while (open && stored < CHAIN_CONDITIONS && ReadToken(file, token, &ahead) == 0) {
        if (TokenIs(token, "else")) {
            afterElse = true;
        } else if (TokenIs(token, "if") && afterElse) {
            open = CollectCondition(file, &ahead, conditions[stored]) == 0;
            lines[stored] = ahead;
            ++stored;
            open = open && SkipStatement(file, &ahead) == 0;
            afterElse = false;
        } else {
            break;
        }
    }

    for (int32_t i = 1; i < stored; ++i) {
        for (int32_t j = 0; j < i; ++j) {
            if (conditions[j][0] == '\0' || std::strcmp(conditions[i], conditions[j]) != 0)
                continue;
            WriteFinding(file->analysis, lines[i], "if～else if 文で同じ比較が見つかりました :");
            ++*count;
            // Reported once, and never the match of a later condition.
            conditions[i][0] = '\0';
            break;
        }
    }
    ReturnFromLookAhead(file, mark, line);
    return 0;
}

// Steps over the branches of the chain whose first condition was just skipped.
// 1 when the chain has an else if and no plain else at its end, 0 otherwise, -1 at the
// end of the file.
int32_t LookForFinalElse(TextFile* file, int32_t* line)
{
    char token[TOKEN_SIZE];
    bool elseIf = false;
    for (;;) {
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (TokenIs(token, "{")) {
            if (SkipConstruct(file, "{", line) != 0)
                return -1;
        } else if (!TokenIs(token, ";")) {
            if (SkipConstruct(file, ";", line) != 0)
                return -1;
        }
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (!TokenIs(token, "else"))
            return elseIf ? 1 : 0;
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (!TokenIs(token, "if"))
            return 0;
        elseIf = true;
        if (SkipConstruct(file, "if", line) != 0)
            return -1;
    }
}

// Reports a chain with an else if and no plain else at its end. -1 at the end of the file.
int32_t ExamineFinalElse(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    (void)token;
    int32_t chainLine = *line;
    if (SkipConstruct(file, "if", line) != 0)
        return -1;
    LookAhead mark = MarkLookAhead(file, *line);
    int32_t missing = LookForFinalElse(file, line);
    if (missing < 0)
        return -1;
    if (missing == 1) {
        WriteFinding(file->analysis, chainLine, "if～else if 文に対してのelse 文が見つかりませんでした :");
        ++*count;
    }
    ReturnFromLookAhead(file, mark, line);
    return 0;
}

// Examines every if that starts a chain. -1 when the file cannot be read.
int32_t ScanChains(Analysis* analysis, uint32_t itemNo, const char* tokenFile, TokenExamination examine,
                   const char* okText)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    bool afterElse = false;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        // Judged before the examination reads on over the token buffer.
        bool isElse = TokenIs(token, "else");
        if (TokenIs(token, "if") && !afterElse && examine(&file, &line, token, &count) < 0)
            break;
        afterElse = isElse;
    }
    return FinishItem(&file, count, okText);
}

}  // namespace

VELTRO_ITEM(157)
{
    return ScanChains(analysis, itemNo, tokenFile, ExamineRepeatedConditions,
                      "  if～else if 文で同じ比較は見つかりませんでした :");
}

// Its OK line has no indent.
VELTRO_ITEM(166)
{
    return ScanChains(analysis, itemNo, tokenFile, ExamineFinalElse,
                      "if～else if 文でelse 文の未定義は見つかりませんでした :");
}
