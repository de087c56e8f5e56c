// Token walks shared by the checks that read on from a keyword: the two ways of walking
// a parenthesised condition, the look-ahead that later comes back to where it began, and
// the looks over the statement that follows a condition.
#ifndef VELTRO_CHECKS_LOOKAHEAD_H
#define VELTRO_CHECKS_LOOKAHEAD_H

#include "items.h"

// A reading position, the line counter's value there and, where the token index was in use,
// the index's cursor there.
struct LookAhead {
    TextPos position;
    int32_t line;
    bool indexed;
    unsigned cursor;
};

inline LookAhead MarkLookAhead(TextFile* file, int32_t line)
{
    LookAhead mark;
    mark.position = TextTell(file);
    mark.line = line;
    mark.indexed = file->pos == file->indexPos;
    mark.cursor = file->cursor;
    return mark;
}

inline void ReturnFromLookAhead(TextFile* file, const LookAhead& mark, int32_t* line)
{
    TextSeek(file, mark.position);
    *line = mark.line;
    if (mark.indexed) {
        file->cursor = mark.cursor;
        file->indexPos = file->pos;
    }
}

// A walk over one parenthesised condition. The ")" that brings the depth to 0 or below
// closes it.
struct ConditionWalk {
    TextFile* file;
    int32_t* line;
    int32_t depth;
};

// Strict walk: the next token must be "(". Returns 0 with the line of that "(" in
// *openLine, 1 when another token came (the walk is off), -1 at the end of the file.
inline int32_t BeginStrictWalk(ConditionWalk* walk, TextFile* file, int32_t* line, char* token, int32_t* openLine)
{
    walk->file = file;
    walk->line = line;
    walk->depth = 1;
    if (ReadToken(file, token, line) != 0)
        return -1;
    if (!TokenIs(token, "("))
        return 1;
    *openLine = *line;
    return 0;
}

// Loose walk: the condition starts at the next token, whatever it is.
inline void BeginLooseWalk(ConditionWalk* walk, TextFile* file, int32_t* line)
{
    walk->file = file;
    walk->line = line;
    walk->depth = 0;
}

// 1: token is inside the condition; 0: token is the ")" that closed it; -1: end of file.
inline int32_t NextConditionToken(ConditionWalk* walk, char* token)
{
    if (ReadToken(walk->file, token, walk->line) != 0)
        return -1;
    if (TokenIs(token, "(")) {
        ++walk->depth;
    } else if (TokenIs(token, ")")) {
        --walk->depth;
        if (walk->depth <= 0)
            return 0;
    }
    return 1;
}

// Reads the rest of the condition. 0 after its closing ")", -1 at the end of the file.
inline int32_t FinishCondition(ConditionWalk* walk, char* token)
{
    int32_t state;
    while ((state = NextConditionToken(walk, token)) == 1) {}
    return state;
}

// Reads over the condition that starts at the next token, up to the ")" that closes it.
// 0, or -1 at the end of the file.
inline int32_t SkipCondition(TextFile* file, int32_t* line, char* token)
{
    ConditionWalk walk;
    BeginLooseWalk(&walk, file, line);
    return FinishCondition(&walk, token);
}

// Whether braces that close back to depth 0 without a ";" make an empty statement.
enum EmptyBraces { BRACES_EMPTY, BRACES_NEED_SEMICOLON };

// Reads what follows a condition or loop head: 1 when it is an empty statement (a ";"
// before any other token, or with BRACES_EMPTY braces closing back to depth 0), 0 when
// some other token or an unmatched "}" comes first, -1 at the end of the file.
inline int32_t LookForEmptyStatement(TextFile* file, int32_t* line, EmptyBraces braces)
{
    char token[TOKEN_SIZE];
    int32_t depth = 0;
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, ";"))
            return 1;
        if (TokenIs(token, "{")) {
            ++depth;
        } else if (TokenIs(token, "}")) {
            --depth;
            if (depth == 0)
                return braces == BRACES_EMPTY ? 1 : 0;
            if (depth < 0)
                return 0;
        } else {
            return 0;
        }
    }
    return -1;
}

// Reads over one statement: a braced block up to its "}", or the tokens up to a ";"
// outside braces. 0, or -1 at the end of the file.
inline int32_t SkipStatement(TextFile* file, int32_t* line)
{
    char token[TOKEN_SIZE];
    int32_t depth = 0;
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, "{")) {
            // Nothing inside the braces' own pair can end the statement: pass it at one step
            // where the index knows it, which ends the statement only at depth 0.
            const int32_t pass = PassPair(file, false, depth, line);
            if (pass <= 0)
                return pass;
            if (pass == PAIR_WALK)
                ++depth;
        } else if (TokenIs(token, "}")) {
            if (--depth < 1)
                return 0;
        } else if (TokenIs(token, ";") && depth == 0) {
            return 0;
        }
    }
    return -1;
}

// Passes over a switch nested in a body, from just after its keyword: its condition, then
// the construct that follows it. 0, -1 at the end of the file, or -2 when the file ends
// right after the condition (item 63 stops its whole walk there).
inline int32_t SkipNestedSwitch(TextFile* file, int32_t* line)
{
    char token[TOKEN_SIZE];
    if (SkipConstruct(file, "switch", line) != 0)
        return -1;
    if (ReadToken(file, token, line) != 0)
        return -2;
    return SkipConstruct(file, token, line) != 0 ? -1 : 0;
}

// From just after a keyword: reads its parenthesised head and reports (ngText), with the
// line of the "(", an empty statement after it. The scan then goes on just after the head,
// so nested statements are examined in their turn. -1 at the end of the file.
inline int32_t ExamineEmptyStatement(TextFile* file, int32_t* line, char* token, const char* ngText, EmptyBraces braces,
                                     int32_t* count)
{
    ConditionWalk walk;
    int32_t open;
    int32_t state = BeginStrictWalk(&walk, file, line, token, &open);
    if (state != 0)
        return state < 0 ? -1 : 0;
    if (FinishCondition(&walk, token) < 0)
        return -1;
    LookAhead mark = MarkLookAhead(file, *line);
    int32_t empty = LookForEmptyStatement(file, line, braces);
    if (empty < 0)
        return -1;
    if (empty == 1) {
        WriteFinding(file->analysis, open, "%s", ngText);
        ++*count;
    }
    ReturnFromLookAhead(file, mark, line);
    return 0;
}

#endif
