// Whole-file bracket balance: only the numbers of opening and closing tokens are compared,
// never their order, so "} {" balances. Brackets inside literals are part of those tokens
// and comments are skipped, so neither counts.
#include "items.h"

namespace {

int32_t RunBracketBalance(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* open,
                          const char* close, const char* ngText, const char* okText)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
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
        WriteFileFinding(analysis, "%s", ngText);
        return 1;
    }
    WriteOkLine(analysis, "%s", okText);
    return 0;
}

}  // namespace

VELTRO_ITEM(26)
{
    return RunBracketBalance(analysis, itemNo, tokenFile, "{", "}", "中カッコ(｛ )の数に異常が見つかりました。",
                             "  中カッコ(｛ )の数に異常は見つかりませんでした。");
}

VELTRO_ITEM(167)
{
    return RunBracketBalance(analysis, itemNo, tokenFile, "(", ")", "カッコ(（ )の数に異常が見つかりました。",
                             "  カッコ(（ )の数に異常は見つかりませんでした。");
}
