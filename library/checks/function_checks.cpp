// Items 1 and 42 find function definitions without parsing C: at the outer level a
// parenthesised group followed by a brace block is a definition, and the last ordinary
// token before the group is its name. Declarations such as void (*f)(int); can therefore
// lend an earlier name to the next body; that is accepted.
#include "items.h"

namespace {

struct FunctionWalk {
    Analysis* analysis;
    char name[TOKEN_SIZE];  // candidate name: last outer-level token, keywords and "(" aside
    int32_t nameLine;
    int32_t bodyLine;  // line of the body's "{"
    int32_t count;
    int32_t lineLimit;
    bool afterMember;  // the body token before was "." or "->"
};

// What an item does with a body: each token inside it, then the closing "}".
struct FunctionItem {
    void (*bodyToken)(FunctionWalk* walk, const char* token, int32_t line);
    void (*bodyEnd)(FunctionWalk* walk, int32_t line);
    const char* okText;
};

int32_t WalkFunctions(Analysis* analysis, uint32_t itemNo, const FunctionItem& item, const char* tokenFile,
                      int32_t lineLimit)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    FunctionWalk walk;
    walk.analysis = analysis;
    // Before any name is seen, a body is taken under an empty name on line 0.
    walk.name[0] = '\0';
    walk.nameLine = 0;
    walk.bodyLine = 0;
    walk.count = 0;
    walk.lineLimit = lineLimit;
    int32_t line = 1;
    char token[TOKEN_SIZE];

    while (ReadToken(&file, token, &line) == 0) {
        if (KeywordNo(token) != 0)
            continue;
        if (!TokenIs(token, "(")) {
            std::memcpy(walk.name, token, std::strlen(token) + 1);
            walk.nameLine = line;
            continue;
        }
        if (SkipConstruct(&file, "(", &line) != 0 || ReadToken(&file, token, &line) != 0)
            break;
        if (TokenIs(token, ";"))
            continue;
        // Old-style parameter declarations (and anything else) up to the body.
        if (!TokenIs(token, "{") && SkipToToken(&file, "{", &line) != 0)
            break;
        walk.bodyLine = line;
        walk.afterMember = false;
        int depth = 1;
        bool closed = false;
        while (ReadToken(&file, token, &line) == 0) {
            if (TokenIs(token, "{")) {
                ++depth;
            } else if (TokenIs(token, "}")) {
                if (--depth == 0) {
                    closed = true;
                    break;
                }
            } else if (item.bodyToken != nullptr) {
                item.bodyToken(&walk, token, line);
            }
        }
        if (!closed)
            break;
        if (item.bodyEnd != nullptr)
            item.bodyEnd(&walk, line);
    }

    return FinishItem(&file, walk.count, item.okText);
}

void CheckBodyLength(FunctionWalk* walk, int32_t closeLine)
{
    // A body of exactly the limit is accepted.
    int32_t length = closeLine - walk->bodyLine + 1;
    if (length > walk->lineLimit) {
        WriteFinding(walk->analysis, walk->nameLine, " %s 関数の行数は %d 行でした :", walk->name, length);
        ++walk->count;
    }
}

// A name after "." or "->" is a member (applets[i].main inside main), not the function.
void CheckSelfUse(FunctionWalk* walk, const char* token, int32_t line)
{
    const bool member = walk->afterMember;
    walk->afterMember = TokenIs(token, ".") || TokenIs(token, "->");
    if (!member && TokenIs(token, walk->name)) {
        WriteFinding(walk->analysis, walk->nameLine, " %s 関数の再起呼び出しが %5d 行で見つかりました :", walk->name,
                     line);
        ++walk->count;
    }
}

const FunctionItem LengthItem = {nullptr, CheckBodyLength, "  関数の行数で異常は見つかりませんでした。:"};
const FunctionItem RecursionItem = {CheckSelfUse, nullptr, "  関数の再起呼び出しは見つかりませんでした。:"};

}  // namespace

VELTRO_ITEM(1)
{
    return WalkFunctions(analysis, itemNo, LengthItem, tokenFile, request->FunctionLineLimit);
}

VELTRO_ITEM(42)
{
    return WalkFunctions(analysis, itemNo, RecursionItem, tokenFile, 0);
}
