// Six small expression patterns found on the token stream alone: a compound assignment
// of a constant that an increment could replace, memset clearing to zero, the result of
// sprintf assigned, and octal constants. No types or scopes are known, so these are
// patterns of tokens, not of meaning.
#include "items.h"

namespace {

struct CompoundConstantItem {
    uint32_t number;
    const char* op;
    const char* constant;
    const char* ngFormat;
    const char* okLine;
};

const CompoundConstantItem CompoundConstantItems[] = {
    {33, "+", "1", "  %5d 行: インクリメントに置き換えられる箇所が見つかりました :[NG]\n",
     "  インクリメントに置き換えられる箇所は見つかりませんでした :[OK]\n"},
    {34, "-", "1", "  %5d 行: デクリメントに置き換えられる箇所が見つかりました :[NG]\n",
     "  デクリメントに置き換えられる箇所は見つかりませんでした :[OK]\n"},
    {124, "+", "0", "  %5d 行: 定数(0)で足し算されているところが見つかりました。[NG]\n",
     "  定数(0)で足し算されているところは見つかりませんでした。[OK]\n"},
};

// The tokenizer never joins "+=", so the operator and the "=" arrive as two tokens.
int32_t RunCompoundConstant(Analysis* analysis, const CompoundConstantItem& item, const char* tokenFile)
{
    TextFile file;
    if (!BeginItem(analysis, item.number, tokenFile, &file))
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
                WriteResultF(analysis, item.ngFormat, line);
                ++count;
            }
        } else {
            pending = false;
        }
    }
    return FinishItem(&file, count, item.okLine);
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
                WriteResultF(file->analysis, "  %5d 行: 配列の0クリアにmemsetを使用しています :[NG]\n", *line);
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
        WriteResultF(file->analysis, "  %5d 行: 8進数を使用しているところが見つかりました。[NG]\n", *line);
        ++*count;
    }
    return 0;
}

}  // namespace

VELTRO_ITEM(33)
{
    (void)request;
    return RunCompoundConstant(analysis, CompoundConstantItems[0], tokenFile);
}

VELTRO_ITEM(34)
{
    (void)request;
    return RunCompoundConstant(analysis, CompoundConstantItems[1], tokenFile);
}

VELTRO_ITEM(124)
{
    (void)request;
    return RunCompoundConstant(analysis, CompoundConstantItems[2], tokenFile);
}

VELTRO_ITEM(86)
{
    (void)request;
    return ScanTokens(analysis, 86, tokenFile, "memset", ExamineMemset,
                      "  配列の0クリアにmemsetを使用していません :[OK]\n");
}

VELTRO_ITEM(102)
{
    (void)request;
    TextFile file;
    if (!BeginItem(analysis, 102, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    // Only whether the previous token was "=" matters; a sprintf never becomes it.
    bool afterAssign = false;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (TokenIs(token, "sprintf")) {
            if (afterAssign) {
                WriteResultF(analysis, "  %5d 行: sprintf 関数で戻り値が使用されています :[NG]\n", line);
                ++count;
            }
        } else {
            afterAssign = TokenIs(token, "=");
        }
    }
    return FinishItem(&file, count, "  sprintf 関数で戻り値は使用されていません :[OK]\n");
}

VELTRO_ITEM(150)
{
    (void)request;
    return ScanTokens(analysis, 150, tokenFile, nullptr, ExamineOctal,
                      "  8進数を使用しているところは見つかりませんでした。[OK]\n");
}
