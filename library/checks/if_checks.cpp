// Six items that look at the condition of every if statement (else if included), and
// one of them at the statement right after it. Each examination returns -1 when it ran
// into the end of the token file, which ends the item's scan.
#include "lookahead.h"

namespace {

bool IsDecimalDigits(const char* token)
{
    if (token[0] == '\0')
        return false;
    for (const char* c = token; *c != '\0'; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// Only the first "==" is judged, by the first token after it that is not a parenthesis.
int32_t ExamineConstantComparison(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    ConditionWalk walk;
    BeginLooseWalk(&walk, file, line);
    bool compared = false;
    int32_t state;
    while ((state = NextConditionToken(&walk, token)) == 1) {
        if (!compared) {
            compared = TokenIs(token, "==");
            continue;
        }
        if (TokenIs(token, "(") || TokenIs(token, ")") || TokenIs(token, "=="))
            continue;
        if (IsDecimalDigits(token)) {
            WriteFinding(file->analysis, *line, "if 文で定数の比較が見つかりました :");
            ++*count;
        }
        return 0;
    }
    return state;
}

// The operator and "0" next to each other, in either order; parentheses between them
// do not separate them.
int32_t ExamineZeroComparison(TextFile* file, int32_t* line, char* token, const char* op, const char* ngText,
                              int32_t* count)
{
    ConditionWalk walk;
    BeginLooseWalk(&walk, file, line);
    bool half = false;
    int32_t state;
    while ((state = NextConditionToken(&walk, token)) == 1) {
        if (TokenIs(token, op) || TokenIs(token, "0")) {
            if (half) {
                WriteFinding(file->analysis, *line, "%s", ngText);
                ++*count;
                return 0;
            }
            half = true;
        } else if (!TokenIs(token, "(") && !TokenIs(token, ")")) {
            half = false;
        }
    }
    return state;
}

int32_t ExamineNotAfterAssign(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    ConditionWalk walk;
    int32_t open;
    int32_t state = BeginStrictWalk(&walk, file, line, token, &open);
    if (state != 0)
        return state < 0 ? -1 : 0;
    int32_t assigns = 0;
    while ((state = NextConditionToken(&walk, token)) == 1) {
        if (TokenIs(token, "=")) {
            ++assigns;
            continue;
        }
        if (TokenIs(token, "!") && assigns == 1) {
            WriteFinding(file->analysis, open, "if 文の条件式で =! が見つかりました。");
            ++*count;
        }
        assigns = 0;
    }
    return state;
}

// The item names a semicolon: empty braces, as in if (a == b) { /* nothing */ } else, hold none.
int32_t ExamineIfEmptyStatement(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    return ExamineEmptyStatement(file, line, token, "if 文の直後にセミコロン(；) が見つかりました。",
                                 BRACES_NEED_SEMICOLON, count);
}

// Only the first "=" is judged: a value followed by "(" is a call and is allowed.
int32_t ExamineAssignment(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    ConditionWalk walk;
    int32_t open;
    int32_t state = BeginStrictWalk(&walk, file, line, token, &open);
    if (state != 0)
        return state < 0 ? -1 : 0;
    while ((state = NextConditionToken(&walk, token)) == 1) {
        if (!TokenIs(token, "="))
            continue;
        if (ReadToken(file, token, line) != 0 || ReadToken(file, token, line) != 0)
            return -1;
        if (!TokenIs(token, "(")) {
            WriteFinding(file->analysis, open, "if 文の条件式で代入(=) が見つかりました。");
            ++*count;
        }
        return 0;
    }
    return state;
}

int32_t ExamineFalseTest(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    return ExamineZeroComparison(file, line, token, "==", "if文の条件式でNOT以外で偽(0)をチェックしています :", count);
}

int32_t ExamineTrueTest(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    return ExamineZeroComparison(
        file, line, token, "!=", "if文の条件式で真(0以外)をチェックするときに比較文(!=)が使用されています :", count);
}

}  // namespace

VELTRO_ITEM(8)
{
    return ScanTokens(analysis, itemNo, tokenFile, "if", ExamineConstantComparison,
                      "  if 文で定数との比較は見つかりませんでした :");
}

VELTRO_ITEM(97)
{
    return ScanTokens(analysis, itemNo, tokenFile, "if", ExamineFalseTest,
                      "  if文の条件式でNOT以外で偽(0)をチェックしていません :");
}

VELTRO_ITEM(130)
{
    return ScanTokens(analysis, itemNo, tokenFile, "if", ExamineNotAfterAssign,
                      "  if 文の条件式で =! は見つかりませんでした。");
}

VELTRO_ITEM(139)
{
    return ScanTokens(analysis, itemNo, tokenFile, "if", ExamineIfEmptyStatement,
                      "  if 文の直後にセミコロン(；) は見つかりませんでした。");
}

VELTRO_ITEM(161)
{
    return ScanTokens(analysis, itemNo, tokenFile, "if", ExamineAssignment,
                      "  if 文の条件式で代入(=) は見つかりませんでした。");
}

VELTRO_ITEM(173)
{
    return ScanTokens(analysis, itemNo, tokenFile, "if", ExamineTrueTest,
                      "  if文の条件式で真(0以外)をチェックするときに比較文(!=)は使用されていませんでした :");
}
