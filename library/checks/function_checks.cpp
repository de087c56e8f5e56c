// Items 1 and 42 find function definitions without parsing C: at file scope an identifier
// directly followed by a parenthesised group and a brace block is a definition, and the
// identifier is its name. Old-style parameter declarations may stand between the group and
// the block. Anything else (a prototype list, a table macro's group in an initializer, a
// macro in front of the real name) is not a definition, and the walk reads on right after
// the group, so the real name that follows is still found.
#include "lookahead.h"

namespace {

struct FunctionWalk {
    Analysis* analysis;
    // The identifier just before the group, with the underscores that lead it: the tokenizer
    // hands _name over as the tokens _ and name.
    char name[TOKEN_SIZE];
    int32_t underscores;  // how many of them lead the name
    int32_t nameLine;
    int32_t bodyLine;  // line of the body's "{"
    int32_t count;
    int32_t lineLimit;
    bool afterMember;           // the body token before was "." or "->"
    int32_t underscoresBefore;  // "_" tokens directly before the current body token
    int32_t usedLine;           // line of a use of the name that a "(" would make a call, or 0
};

// What an item does with a body: each token inside it, then the closing "}".
struct FunctionItem {
    void (*bodyToken)(FunctionWalk* walk, const char* token, int32_t line);
    void (*bodyEnd)(FunctionWalk* walk, int32_t line);
    const char* okText;
};

// Reads a parenthesised group from just after its "(": how many parameters it can name
// (0 for an empty group), or -1 at the end of the file.
int32_t ReadGroup(TextFile* file, int32_t* line)
{
    char token[TOKEN_SIZE];
    int32_t depth = 1;
    int32_t parameters = 0;
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, "(")) {
            ++depth;
        } else if (TokenIs(token, ")")) {
            if (--depth == 0)
                return parameters;
        } else if (depth == 1 && TokenIs(token, ",")) {
            ++parameters;
        }
        if (parameters == 0)
            parameters = 1;
    }
    return -1;
}

// Old-style declarations longer than this (per parameter, and in all) are taken for none:
// the look ahead from every group at file scope stays short, whatever the file holds.
enum { DECLARATION_TOKENS_PER_PARAMETER = 32, MAX_DECLARATION_TOKENS = 512 };

// From just after a parameter group: 1 when a body follows it, directly or after old-style
// declarations (at most one per parameter), with the stream just after the body's "{";
// 0 when not, with the stream back just after the group; -1 at the end of the file.
int32_t FindBody(TextFile* file, int32_t* line, int32_t parameters)
{
    char token[TOKEN_SIZE];
    const LookAhead mark = MarkLookAhead(file, *line);
    if (ReadToken(file, token, line) != 0)
        return -1;
    if (TokenIs(token, "{"))
        return 1;
    int32_t declarations = 0;
    int32_t depth = 0;
    bool declarationStart = true;
    const int32_t limit = parameters < MAX_DECLARATION_TOKENS / DECLARATION_TOKENS_PER_PARAMETER
                              ? parameters * DECLARATION_TOKENS_PER_PARAMETER
                              : MAX_DECLARATION_TOKENS;
    for (int32_t read = 1; read <= limit; ++read) {
        if (declarationStart) {
            if (TokenIs(token, "{") && declarations > 0)
                return 1;
            // "," or ";" here: a list of prototypes, or a declaration of data.
            if (!IsIdentifier(token))
                break;
            declarationStart = false;
        } else if (TokenIs(token, "(")) {
            ++depth;
        } else if (TokenIs(token, ")")) {
            if (--depth < 0)
                break;
        } else if (TokenIs(token, ";") && depth == 0) {
            if (++declarations > parameters)
                break;
            declarationStart = true;
        } else if (TokenIs(token, "{") || TokenIs(token, "}") || TokenIs(token, "=") || token[0] == '"') {
            break;
        }
        if (ReadToken(file, token, line) != 0)
            return -1;
    }
    ReturnFromLookAhead(file, mark, line);
    return 0;
}

int32_t WalkFunctions(Analysis* analysis, uint32_t itemNo, const FunctionItem& item, const char* tokenFile,
                      int32_t lineLimit)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    FunctionWalk walk;
    walk.analysis = analysis;
    walk.name[0] = '\0';
    walk.underscores = 0;
    walk.nameLine = 0;
    walk.bodyLine = 0;
    walk.count = 0;
    walk.lineLimit = lineLimit;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    // Whether the token before is an identifier other than a keyword. Brace blocks at file
    // scope that are no body (initializers, members) are read through, not skipped: a brace
    // left open by a directive would otherwise hide the rest of the file.
    bool named = false;
    int32_t underscores = 0;  // "_" tokens directly before the current token

    while (ReadToken(&file, token, &line) == 0) {
        if (!TokenIs(token, "(")) {
            const size_t length = std::strlen(token);
            named = IsIdentifier(token) && KeywordNo(token) == 0 &&
                    static_cast<size_t>(underscores) + length < sizeof walk.name;
            if (named) {
                std::memset(walk.name, '_', static_cast<size_t>(underscores));
                std::memcpy(walk.name + underscores, token, length + 1);
                walk.underscores = underscores;
                walk.nameLine = line;
            }
            underscores = TokenIs(token, "_") ? underscores + 1 : 0;
            continue;
        }
        underscores = 0;
        const int32_t parameters = ReadGroup(&file, &line);
        if (parameters < 0)
            break;
        const bool definition = named;
        named = false;
        if (!definition)
            continue;
        const int32_t body = FindBody(&file, &line, parameters);
        if (body < 0)
            break;
        if (body == 0)
            continue;
        walk.bodyLine = line;
        walk.afterMember = false;
        walk.underscoresBefore = 0;
        walk.usedLine = 0;
        int depth = 1;
        bool closed = false;
        while (ReadToken(&file, token, &line) == 0) {
            if (TokenIs(token, "{")) {
                ++depth;
            } else if (TokenIs(token, "}") && --depth == 0) {
                closed = true;
                break;
            }
            if (item.bodyToken != nullptr)
                item.bodyToken(&walk, token, line);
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

// A call of the function is its name followed by "(": the name passed as an argument
// (signal(sig, handler)) or a longer name holding it (_name, __name) is none, and a name
// after "." or "->" is a member (applets[i].main inside main).
void CheckSelfUse(FunctionWalk* walk, const char* token, int32_t line)
{
    if (walk->usedLine != 0 && TokenIs(token, "(")) {
        WriteFinding(walk->analysis, walk->nameLine, " %s 関数の再起呼び出しが %5d 行で見つかりました :", walk->name,
                     walk->usedLine);
        ++walk->count;
    }
    const bool member = walk->afterMember;
    walk->afterMember = TokenIs(token, ".") || TokenIs(token, "->") || (member && TokenIs(token, "_"));
    walk->usedLine =
        !member && walk->underscoresBefore == walk->underscores && TokenIs(token, walk->name + walk->underscores) ? line
                                                                                                                  : 0;
    walk->underscoresBefore = TokenIs(token, "_") ? walk->underscoresBefore + 1 : 0;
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
