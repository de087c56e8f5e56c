// Jumps, labels and statement layout. Item 16 walks tokens, so a goto in a comment is
// none; items 85 and 151 walk tokens and know no grammar: a label is an identifier that
// begins a statement and stands before a lone ":" that ends no case label, so a bit-field
// (unsigned type : 4;) and an asm operand (: "=r" (r)) are none.
#include "lookahead.h"

namespace {

// Item 151's tables hold no more than this; later labels are dropped, longer names cut.
// Later goto targets are not dropped: the file is read again for them.
enum { MAX_NAMES = 100, NAME_SIZE = 256 };

void CopyName(char* name, const char* text)
{
    const size_t length = strnlen(text, NAME_SIZE - 1);
    std::memcpy(name, text, length);
    name[length] = '\0';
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

// After a file with more goto targets than the table holds: reads it again from mark and
// marks every label that some goto names.
void MarkNamedLabels(TextFile* file, const LookAhead& mark, const Label* labels, int labelCount, bool* named)
{
    int32_t line = mark.line;
    ReturnFromLookAhead(file, mark, &line);
    char token[TOKEN_SIZE];
    char target[NAME_SIZE];
    while (FindToken(file, "goto", token, &line) == 0 && ReadToken(file, token, &line) == 0) {
        CopyName(target, token);
        for (int i = 0; i < labelCount; ++i)
            named[i] = named[i] || TokenIs(labels[i].name, target);
    }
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
    bool targetsDropped = false;
    int labelCount = 0;
    int32_t line = 1;
    const LookAhead start = MarkLookAhead(&file, line);
    int32_t waitingColons = 0;  // "?" tokens whose ":" is still to come
    bool inCase = false;        // between "case" and the ":" that ends its label
    // Whether a statement may begin at the current token, and whether P1 began one.
    bool statementStart = true;
    bool p1Start = false;
    // The current token, the previous one (P1) and the one before it (P2) rotate through
    // three buffers, so moving them along copies nothing.
    char buffers[3][TOKEN_SIZE] = {"", "", ""};
    char* token = buffers[0];
    char* p1 = buffers[1];
    char* p2 = buffers[2];
    auto shift = [&]() {
        p1Start = statementStart;
        statementStart = false;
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
            else
                targetsDropped = true;
            shift();
        } else if (TokenIs(token, ":")) {
            if (waitingColons > 0) {
                --waitingColons;
            } else if (inCase || TokenIs(p2, "case") || TokenIs(p1, "default")) {
                // the end of a case label, however many tokens it has (case -1:)
                inCase = false;
                statementStart = true;
            } else {
                if (p1Start && IsIdentifier(p1) && KeywordNo(p1) == 0 && labelCount < MAX_NAMES) {
                    Labels[labelCount].line = line;
                    CopyName(Labels[labelCount].name, p1);
                    ++labelCount;
                }
                shift();
                statementStart = true;
            }
        } else {
            if (TokenIs(token, "?"))
                ++waitingColons;
            else if (TokenIs(token, "case"))
                inCase = true;
            else if (TokenIs(token, ";"))
                inCase = false;  // a case without its ":" leaves later labels alone
            const bool opens = TokenIs(token, ";") || TokenIs(token, "{") || TokenIs(token, "}") ||
                               TokenIs(token, "else") || TokenIs(token, "do");
            shift();
            statementStart = opens;
        }
    }

    bool named[MAX_NAMES] = {};
    for (int i = 0; i < labelCount; ++i)
        for (int t = 0; t < targetCount && !named[i]; ++t)
            named[i] = TokenIs(Labels[i].name, GotoTargets[t]);
    if (targetsDropped)
        MarkNamedLabels(&file, start, Labels, labelCount, named);
    int32_t count = 0;
    for (int i = 0; i < labelCount; ++i) {
        if (!named[i]) {
            WriteFinding(analysis, Labels[i].line, "使用されていないラベルが見つかりました :");
            ++count;
        }
    }
    return FinishItem(&file, count, "  使用されていないラベルは見つかりませんでした :");
}
