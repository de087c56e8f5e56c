// Eleven items that report every use of one name: ten library functions and the type
// float. Matching is on whole tokens, so fgets never counts as gets and a string literal
// (its token starts with the quote) never counts at all.
#include "items.h"

namespace {

int32_t RunTokenMatch(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* name, const char* ngText,
                      const char* okText)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    while (FindToken(&file, name, token, &line) == 0) {
        WriteFinding(analysis, line, "%s", ngText);
        ++count;
    }
    return FinishItem(&file, count, okText);
}

}  // namespace

// Item n reports every token equal to name.
#define TOKEN_MATCH_ITEM(n, name, ngText, okText) \
    VELTRO_ITEM(n) \
    { \
        return RunTokenMatch(analysis, itemNo, tokenFile, name, ngText, okText); \
    }

TOKEN_MATCH_ITEM(13, "malloc", "malloc 関数が見つかりました :", "  malloc 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(14, "calloc", "calloc 関数がみつかりました :", "  calloc 関数はみつかりませんでした :")
TOKEN_MATCH_ITEM(15, "realloc", "realloc 関数が見つかりました :", "  realloc 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(18, "float", "float型が見つかりました :", "  float型は見つかりませんでした :")
TOKEN_MATCH_ITEM(36, "strcpy", "strcpy 関数が見つかりました :", "  strcpy 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(38, "mktemp", "mktemp 関数が見つかりました :", "  mktemp 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(103, "vfprintf", "vfprintf 関数が使用されています :", "  vfprintf 関数は使用されていません :")
TOKEN_MATCH_ITEM(164, "gets", "gets 関数が見つかりました :", "  gets 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(165, "scanf", "scanf 関数が見つかりました :", "  scanf 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(168, "strcat", "strcat 関数が見つかりました :", "  strcat 関数は見つかりませんでした :")
TOKEN_MATCH_ITEM(169, "strcmp", "strcmp 関数が見つかりました :", "  strcmp 関数は見つかりませんでした :")
