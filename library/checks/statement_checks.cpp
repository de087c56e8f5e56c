// Jumps, labels and statement layout. Item 16 reads the token file as text, so a goto
// in a comment counts too; items 85 and 151 walk tokens and know no grammar: a label is
// whatever stands before a lone ":", so bit-fields and some case labels count as labels.
#include <cstring>

#include "items.h"

namespace {

bool Equals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Token file lines are read in pieces of at most 999 bytes; each piece counts as a line.
enum { LINE_READ_SIZE = 1000 };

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

// Item 151 keeps its tables here: single-threaded, and 50 KB is too much for a stack frame
// of a library called from a GUI thread.
char GotoTargets[MAX_NAMES][NAME_SIZE];
Label Labels[MAX_NAMES];

} // namespace

VELTRO_ITEM(16)
{
    (void)request;
    TextFile file;
    if (!BeginItem(16, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 0;
    char buffer[LINE_READ_SIZE];
    while (TextGets(buffer, sizeof buffer, &file) != nullptr) {
        ++line;
        if (std::strstr(buffer, "(goto)") != nullptr) {
            WriteResultF("  %5d 行: goto 文が見つかりました : [NG]\n", line);
            ++count;
        }
    }
    if (count == 0)
        WriteResult("  goto 文は見つかりませんでした : [OK]\n");
    TextClose(&file);
    return count;
}

VELTRO_ITEM(85)
{
    (void)request;
    TextFile file;
    if (!BeginItem(85, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    int32_t lastSemicolonLine = 0;
    char token[TOKEN_SIZE];
    while (ReadToken(&file, token, &line) == 0) {
        if (Equals(token, "for")) {
            // The semicolons of a for head separate clauses, not statements.
            int depth = 0;
            bool atEnd = false;
            for (;;) {
                if (ReadToken(&file, token, &line) != 0) {
                    atEnd = true;
                    break;
                }
                if (Equals(token, "("))
                    ++depth;
                else if (Equals(token, ")") && --depth <= 0)
                    break;
            }
            if (atEnd)
                break;
        } else if (Equals(token, ";")) {
            if (line == lastSemicolonLine) {
                WriteResultF("  %5d 行: 1行に複数の文が記述されています :[NG]\n", line);
                ++count;
            }
            lastSemicolonLine = line;
        }
    }
    if (count == 0)
        WriteResult("  1行に複数の文は記述されていません :[OK]\n");
    TextClose(&file);
    return count;
}

VELTRO_ITEM(151)
{
    (void)request;
    TextFile file;
    if (!BeginItem(151, tokenFile, &file))
        return -1;
    int targetCount = 0;
    int labelCount = 0;
    int32_t line = 1;
    int32_t waitingColons = 0; // "?" tokens whose ":" is still to come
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
        if (Equals(token, "goto")) {
            if (ReadToken(&file, token, &line) != 0)
                break;
            if (targetCount < MAX_NAMES)
                CopyName(GotoTargets[targetCount++], token);
            shift();
        } else if (Equals(token, ":")) {
            if (waitingColons > 0) {
                --waitingColons;
            } else if (Equals(p2, "case") || Equals(p1, "default")) {
                // the end of a case label
            } else {
                if (labelCount < MAX_NAMES) {
                    Labels[labelCount].line = line;
                    CopyName(Labels[labelCount].name, p1);
                    ++labelCount;
                }
                shift();
            }
        } else {
            if (Equals(token, "?"))
                ++waitingColons;
            shift();
        }
    }

    int32_t count = 0;
    for (int i = 0; i < labelCount; ++i) {
        bool named = false;
        for (int t = 0; t < targetCount && !named; ++t)
            named = Equals(Labels[i].name, GotoTargets[t]);
        if (!named) {
            WriteResultF("  %5d 行: 使用されていないラベルが見つかりました :[NG]\n", Labels[i].line);
            ++count;
        }
    }
    if (count == 0)
        WriteResult("  使用されていないラベルは見つかりませんでした :[OK]\n");
    TextClose(&file);
    return count;
}
