// Six small expression patterns found on the token stream alone: a compound assignment
// of a constant that an increment could replace, memset clearing to zero, the result of
// sprintf assigned, and octal constants. No types or scopes are known, so these are
// patterns of tokens, not of meaning.
#include "items.h"

namespace {

struct CompoundConstant {
    const char* op;
    const char* constant;
    const char* ngText;
    const char* okText;
};

const CompoundConstant Increment = {"+", "1", "インクリメントに置き換えられる箇所が見つかりました :",
                                    "  インクリメントに置き換えられる箇所は見つかりませんでした :"};
const CompoundConstant Decrement = {"-", "1", "デクリメントに置き換えられる箇所が見つかりました :",
                                    "  デクリメントに置き換えられる箇所は見つかりませんでした :"};
const CompoundConstant AddZero = {"+", "0", "定数(0)で足し算されているところが見つかりました。",
                                  "  定数(0)で足し算されているところは見つかりませんでした。"};

// The tokenizer never joins "+=", so the operator and the "=" arrive as two tokens.
int32_t RunCompoundConstant(Analysis* analysis, uint32_t itemNo, const CompoundConstant& item, const char* tokenFile)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    bool pending = false;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (TokenIs(token, item.op)) {
            pending = !pending;
        } else if (TokenIs(token, "=")) {
            if (!pending)
                continue;
            pending = false;
            if (ReadToken(&file, token, &line) != 0)
                break;
            if (TokenIs(token, item.constant)) {
                WriteFinding(analysis, line, "%s", item.ngText);
                ++count;
            }
        } else {
            pending = false;
        }
    }
    return FinishItem(&file, count, item.okText);
}

// Only the token right after the first comma is looked at, so a first argument holding a
// comma of its own hides the call.
int32_t ExamineMemset(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    int depth = 0;
    for (;;) {
        if (ReadToken(file, token, line) != 0)
            return -1;
        if (TokenIs(token, "(")) {
            ++depth;
        } else if (TokenIs(token, ")")) {
            if (--depth <= 0)
                return 0;
        } else if (TokenIs(token, ",")) {
            if (ReadToken(file, token, line) != 0)
                return -1;
            if (TokenIs(token, "0")) {
                WriteFinding(file->analysis, *line, "配列の0クリアにmemsetを使用しています :");
                ++*count;
            }
            return 0;
        } else if (depth <= 0) {
            return 0;
        }
    }
}

// A number token starts with a digit, so "0" then a digit is an octal constant (or an
// invalid one such as 08, reported all the same).
int32_t ExamineOctal(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    (void)file;
    if (token[0] == '0' && token[1] >= '0' && token[1] <= '9') {
        WriteFinding(file->analysis, *line, "8進数を使用しているところが見つかりました。");
        ++*count;
    }
    return 0;
}

}  // namespace

VELTRO_ITEM(33)
{
    return RunCompoundConstant(analysis, itemNo, Increment, tokenFile);
}

VELTRO_ITEM(34)
{
    return RunCompoundConstant(analysis, itemNo, Decrement, tokenFile);
}

VELTRO_ITEM(124)
{
    return RunCompoundConstant(analysis, itemNo, AddZero, tokenFile);
}

VELTRO_ITEM(86)
{
    return ScanTokens(analysis, itemNo, tokenFile, "memset", ExamineMemset,
                      "  配列の0クリアにmemsetを使用していません :");
}

VELTRO_ITEM(102)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    // Only whether the previous token was "=" matters; a sprintf never becomes it.
    bool afterAssign = false;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (TokenIs(token, "sprintf")) {
            if (afterAssign) {
                WriteFinding(analysis, line, "sprintf 関数で戻り値が使用されています :");
                ++count;
            }
        } else {
            afterAssign = TokenIs(token, "=");
        }
    }
    return FinishItem(&file, count, "  sprintf 関数で戻り値は使用されていません :");
}

VELTRO_ITEM(150)
{
    return ScanTokens(analysis, itemNo, tokenFile, nullptr, ExamineOctal,
                      "  8進数を使用しているところは見つかりませんでした。");
}
