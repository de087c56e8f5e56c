// Jumps, labels and statement layout. Item 16 walks tokens, so a goto in a comment is
// none; items 85 and 151 walk tokens and know no grammar: a label is
// whatever stands before a lone ":" that ends no case label, so bit-fields count as labels.
#include "lookahead.h"

namespace {

// Item 151's tables hold no more than this; later entries are dropped, longer names cut.
enum { MAX_NAMES = 100, NAME_SIZE = 256 };

void CopyName(char* name, const char* text)
{
    std::strncpy(name, text, NAME_SIZE - 1);
    name[NAME_SIZE - 1] = '\0';
}

struct Label {
    int32_t line;
    char name[NAME_SIZE];
};

}  // namespace

// A line is reported once, however many gotos it holds.
VELTRO_ITEM(16)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    int32_t reported = 0;
    char token[TOKEN_SIZE];
    while (FindToken(&file, "goto", token, &line) == 0) {
        if (line == reported)
            continue;
        WriteFinding(analysis, line, "goto 文が見つかりました : ");
        reported = line;
        ++count;
    }
    return FinishItem(&file, count, "  goto 文は見つかりませんでした : ");
}

VELTRO_ITEM(85)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    int32_t lastSemicolonLine = 0;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (TokenIs(token, "for")) {
            // The semicolons of a for head separate clauses, not statements.
            if (SkipCondition(&file, &line, token) != 0)
                break;
        } else if (TokenIs(token, ";")) {
            if (line == lastSemicolonLine) {
                WriteFinding(analysis, line, "1行に複数の文が記述されています :");
                ++count;
            }
            lastSemicolonLine = line;
        }
    }
    return FinishItem(&file, count, "  1行に複数の文は記述されていません :");
}

VELTRO_ITEM(151)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    // 50 KB of tables on the stack: an analysis may run on any thread, beside others.
    char GotoTargets[MAX_NAMES][NAME_SIZE];
    Label Labels[MAX_NAMES];
    int targetCount = 0;
    int labelCount = 0;
    int32_t line = 1;
    int32_t waitingColons = 0;  // "?" tokens whose ":" is still to come
    bool inCase = false;        // between "case" and the ":" that ends its label
    // The current token, the previous one (P1) and the one before it (P2) rotate through
    // three buffers, so moving them along copies nothing.
    char buffers[3][TOKEN_SIZE] = {"", "", ""};
    char* token = buffers[0];
    char* p1 = buffers[1];
    char* p2 = buffers[2];
    auto shift = [&]() {
        char* freed = p2;
        p2 = p1;
        p1 = token;
        token = freed;
    };

    while (ReadToken(&file, token, &line) == 0) {
        if (TokenIs(token, "goto")) {
            if (ReadToken(&file, token, &line) != 0)
                break;
            if (targetCount < MAX_NAMES)
                CopyName(GotoTargets[targetCount++], token);
            shift();
        } else if (TokenIs(token, ":")) {
            if (waitingColons > 0) {
                --waitingColons;
            } else if (inCase || TokenIs(p2, "case") || TokenIs(p1, "default")) {
                // the end of a case label, however many tokens it has (case -1:)
                inCase = false;
            } else {
                if (labelCount < MAX_NAMES) {
                    Labels[labelCount].line = line;
                    CopyName(Labels[labelCount].name, p1);
                    ++labelCount;
                }
                shift();
            }
        } else {
            if (TokenIs(token, "?"))
                ++waitingColons;
            else if (TokenIs(token, "case"))
                inCase = true;
            else if (TokenIs(token, ";"))
                inCase = false;  // a case without its ":" leaves later labels alone
            shift();
        }
    }

    int32_t count = 0;
    for (int i = 0; i < labelCount; ++i) {
        bool named = false;
        for (int t = 0; t < targetCount && !named; ++t)
            named = TokenIs(Labels[i].name, GotoTargets[t]);
        if (!named) {
            WriteFinding(analysis, Labels[i].line, "使用されていないラベルが見つかりました :");
            ++count;
        }
    }
    return FinishItem(&file, count, "  使用されていないラベルは見つかりませんでした :");
}
