// Eleven items that report every use of one name: ten library functions and the type
// float. Matching is on whole tokens, so fgets never counts as gets and a string literal
// (its token starts with the quote) never counts at all.
#include "items.h"

namespace {

struct TokenMatchItem {
    uint32_t number;
    const char* name;
    const char* ngFormat;
    const char* okLine;
};

const TokenMatchItem TokenMatchItems[] = {
    {13, "malloc", "  %5d 行: malloc 関数が見つかりました :[NG]\n", "  malloc 関数は見つかりませんでした :[OK]\n"},
    {14, "calloc", "  %5d 行: calloc 関数がみつかりました :[NG]\n", "  calloc 関数はみつかりませんでした :[OK]\n"},
    {15, "realloc", "  %5d 行: realloc 関数が見つかりました :[NG]\n", "  realloc 関数は見つかりませんでした :[OK]\n"},
    {18, "float", "  %5d 行: float型が見つかりました :[NG]\n", "  float型は見つかりませんでした :[OK]\n"},
    {36, "strcpy", "  %5d 行: strcpy 関数が見つかりました :[NG]\n", "  strcpy 関数は見つかりませんでした :[OK]\n"},
    {38, "mktemp", "  %5d 行: mktemp 関数が見つかりました :[NG]\n", "  mktemp 関数は見つかりませんでした :[OK]\n"},
    {103, "vfprintf", "  %5d 行: vfprintf 関数が使用されています :[NG]\n",
     "  vfprintf 関数は使用されていません :[OK]\n"},
    {164, "gets", "  %5d 行: gets 関数が見つかりました :[NG]\n", "  gets 関数は見つかりませんでした :[OK]\n"},
    {165, "scanf", "  %5d 行: scanf 関数が見つかりました :[NG]\n", "  scanf 関数は見つかりませんでした :[OK]\n"},
    {168, "strcat", "  %5d 行: strcat 関数が見つかりました :[NG]\n", "  strcat 関数は見つかりませんでした :[OK]\n"},
    {169, "strcmp", "  %5d 行: strcmp 関数が見つかりました :[NG]\n", "  strcmp 関数は見つかりませんでした :[OK]\n"},
};

int32_t RunTokenMatch(Analysis* analysis, uint32_t number, const char* tokenFile)
{
    const TokenMatchItem* item = nullptr;
    for (const TokenMatchItem& candidate : TokenMatchItems)
        if (candidate.number == number)
            item = &candidate;

    TextFile file;
    if (!BeginItem(analysis, item->number, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    while (FindToken(&file, item->name, token, &line) == 0) {
        WriteResultF(analysis, item->ngFormat, line);
        ++count;
    }
    return FinishItem(&file, count, item->okLine);
}

}  // namespace

#define TOKEN_MATCH_ITEM(n) \
    VELTRO_ITEM(n) \
    { \
        (void)request; \
        return RunTokenMatch(analysis, n, tokenFile); \
    }

TOKEN_MATCH_ITEM(13)
TOKEN_MATCH_ITEM(14)
TOKEN_MATCH_ITEM(15)
TOKEN_MATCH_ITEM(18)
TOKEN_MATCH_ITEM(36)
TOKEN_MATCH_ITEM(38)
TOKEN_MATCH_ITEM(103)
TOKEN_MATCH_ITEM(164)
TOKEN_MATCH_ITEM(165)
TOKEN_MATCH_ITEM(168)
TOKEN_MATCH_ITEM(169)
