// Whole-file bracket balance: only the numbers of opening and closing tokens are compared,
// never their order, so "} {" balances. Brackets inside literals are part of those tokens
// and comments are skipped, so neither counts.
#include "items.h"

namespace {

int32_t RunBracketBalance(Analysis* analysis, uint32_t number, const char* tokenFile, const char* open,
                          const char* close, const char* ngLine, const char* okLine)
{
    TextFile file;
    if (!BeginItem(analysis, number, tokenFile, &file))
        return -1;
    // Both counts in one pass: the same tokens a pass per count would see.
    int32_t opening = 0;
    int32_t closing = 0;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, nullptr) == 0) {
        if (TokenIs(token, open))
            ++opening;
        else if (TokenIs(token, close))
            ++closing;
    }
    TextClose(&file);
    if (opening != closing) {
        WriteResult(analysis, ngLine);
        return 1;
    }
    WriteResult(analysis, okLine);
    return 0;
}

}  // namespace

VELTRO_ITEM(26)
{
    (void)request;
    return RunBracketBalance(analysis, 26, tokenFile, "{", "}", "  中カッコ(｛ )の数に異常が見つかりました。[NG]\n",
                             "  中カッコ(｛ )の数に異常は見つかりませんでした。[OK]\n");
}

VELTRO_ITEM(167)
{
    (void)request;
    return RunBracketBalance(analysis, 167, tokenFile, "(", ")", "  カッコ(（ )の数に異常が見つかりました。[NG]\n",
                             "  カッコ(（ )の数に異常は見つかりませんでした。[OK]\n");
}
