// Six small expression patterns found on the token stream alone: a compound assignment
// of a constant that an increment could replace, memset clearing to zero, the result of
// sprintf assigned, and octal constants. No types or scopes are known, so these are
// patterns of tokens, not of meaning.
#include <cstring>

#include "items.h"

namespace {

bool Equals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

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
int32_t RunCompoundConstant(const CompoundConstantItem& item, const char* tokenFile)
{
    TextFile file;
    if (!BeginItem(item.number, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    bool pending = false;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (Equals(token, item.op)) {
            pending = !pending;
        } else if (Equals(token, "=")) {
            if (!pending)
                continue;
            pending = false;
            if (ReadToken(&file, token, &line) != 0)
                break;
            if (Equals(token, item.constant)) {
                WriteResultF(item.ngFormat, line);
                ++count;
            }
        } else {
            pending = false;
        }
    }
    if (count == 0)
        WriteResult(item.okLine);
    TextClose(&file);
    return count;
}

} // namespace

VELTRO_ITEM(33)
{
    (void)request;
    return RunCompoundConstant(CompoundConstantItems[0], tokenFile);
}

VELTRO_ITEM(34)
{
    (void)request;
    return RunCompoundConstant(CompoundConstantItems[1], tokenFile);
}

VELTRO_ITEM(124)
{
    (void)request;
    return RunCompoundConstant(CompoundConstantItems[2], tokenFile);
}

// Only the token right after the first comma is looked at, so a first argument holding a
// comma of its own hides the call.
VELTRO_ITEM(86)
{
    (void)request;
    TextFile file;
    if (!BeginItem(86, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (!Equals(token, "memset"))
            continue;
        int depth = 0;
        bool atEnd = false;
        for (;;) {
            if (ReadToken(&file, token, &line) != 0) {
                atEnd = true;
                break;
            }
            if (Equals(token, "(")) {
                ++depth;
            } else if (Equals(token, ")")) {
                if (--depth <= 0)
                    break;
            } else if (Equals(token, ",")) {
                if (ReadToken(&file, token, &line) != 0) {
                    atEnd = true;
                    break;
                }
                if (Equals(token, "0")) {
                    WriteResultF("  %5d 行: 配列の0クリアにmemsetを使用しています :[NG]\n", line);
                    ++count;
                }
                break;
            } else if (depth <= 0) {
                break;
            }
        }
        if (atEnd)
            break;
    }
    if (count == 0)
        WriteResult("  配列の0クリアにmemsetを使用していません :[OK]\n");
    TextClose(&file);
    return count;
}

VELTRO_ITEM(102)
{
    (void)request;
    TextFile file;
    if (!BeginItem(102, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    // Only whether the previous token was "=" matters; a sprintf never becomes it.
    bool afterAssign = false;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (Equals(token, "sprintf")) {
            if (afterAssign) {
                WriteResultF("  %5d 行: sprintf 関数で戻り値が使用されています :[NG]\n", line);
                ++count;
            }
        } else {
            afterAssign = Equals(token, "=");
        }
    }
    if (count == 0)
        WriteResult("  sprintf 関数で戻り値は使用されていません :[OK]\n");
    TextClose(&file);
    return count;
}

// A number token starts with a digit, so "0" then a digit is an octal constant (or an
// invalid one such as 08, reported all the same).
VELTRO_ITEM(150)
{
    (void)request;
    TextFile file;
    if (!BeginItem(150, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (token[0] == '0' && token[1] >= '0' && token[1] <= '9') {
            WriteResultF("  %5d 行: 8進数を使用しているところが見つかりました。[NG]\n", line);
            ++count;
        }
    }
    if (count == 0)
        WriteResult("  8進数を使用しているところは見つかりませんでした。[OK]\n");
    TextClose(&file);
    return count;
}
