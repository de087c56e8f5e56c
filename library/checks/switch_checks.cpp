// Items 62 and 63 look at each switch body with a brace count and pass over nested
// switches; afterwards the walk returns to the start of the body, so every nested switch
// is examined on its own when the walk reaches it. The rules are textual: a default
// anywhere in the body satisfies item 62, and item 63 accepts a clause whose last token
// is "break", whatever statement it belongs to.
#include "lookahead.h"

namespace {

// Item 62's look at one switch body, from just after its condition. *sawSwitch tells
// whether it met a nested switch.
bool BodyLacksDefault(TextFile* file, int32_t* line, bool* sawSwitch)
{
    *sawSwitch = false;
    char token[TOKEN_SIZE];
    int depth = 0;
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, "{")) {
            ++depth;
        } else if (TokenIs(token, "}")) {
            if (--depth == 0)
                return true;
        } else if (TokenIs(token, "switch")) {
            *sawSwitch = true;
            if (SkipNestedSwitch(file, line) != 0)
                return false;
        } else if (TokenIs(token, "default")) {
            return false;
        }
    }
    return false;
}

enum ClauseScan { SCAN_DONE, SCAN_STOP_WALK };

void ReportClause(TextFile* file, int32_t clauseLine, const char* last, int32_t* count)
{
    if (!TokenIs(last, "break")) {
        WriteFinding(file->analysis, clauseLine, "switch 文のcase 句でbreak 文が見つかりません :");
        ++*count;
    }
}

// SkipToToken that also tells whether it passed a switch.
int32_t SkipToTokenNotingSwitch(TextFile* file, const char* text, int32_t* line, bool* sawSwitch)
{
    char token[TOKEN_SIZE];
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, text))
            return 0;
        if (TokenIs(token, "switch"))
            *sawSwitch = true;
    }
    return -1;
}

// Item 63's look at one switch body, from just after its "{". *sawSwitch tells whether it
// met a switch.
ClauseScan ScanClauses(TextFile* file, int32_t* line, int32_t* count, bool* sawSwitch)
{
    char token[TOKEN_SIZE];
    char last[TOKEN_SIZE];  // the clause's last token, ";" and ":" aside
    *sawSwitch = false;
    if (SkipToTokenNotingSwitch(file, "case", line, sawSwitch) != 0 ||
        SkipToTokenNotingSwitch(file, ":", line, sawSwitch) != 0)
        return SCAN_STOP_WALK;
    int32_t clauseLine = *line;
    last[0] = '\0';
    int depth = 1;
    while (ReadToken(file, token, line) == 0) {
        if (TokenIs(token, "{")) {
            ++depth;
        } else if (TokenIs(token, "}")) {
            if (--depth == 0) {
                ReportClause(file, clauseLine, last, count);
                return SCAN_DONE;
            }
        } else if (TokenIs(token, "switch")) {
            *sawSwitch = true;
            int skipped = SkipNestedSwitch(file, line);
            if (skipped == -2)
                return SCAN_STOP_WALK;
            if (skipped != 0)
                return SCAN_DONE;
        } else if (TokenIs(token, "case") || TokenIs(token, "default")) {
            if (SkipToTokenNotingSwitch(file, ":", line, sawSwitch) != 0)
                return SCAN_STOP_WALK;
            // Labels following one another leave the clause empty: no finding.
            if (last[0] != '\0')
                ReportClause(file, clauseLine, last, count);
            clauseLine = *line;
            last[0] = '\0';
        } else if (!TokenIs(token, ";") && !TokenIs(token, ":")) {
            // A token never exceeds TOKEN_SIZE - 1 bytes, so it fits with its NUL.
            std::memcpy(last, token, std::strlen(token) + 1);
        }
    }
    return SCAN_DONE;
}

int32_t ExamineDefault(TextFile* file, int32_t* line, char* token, int32_t* count)
{
    (void)token;
    int32_t switchLine = *line;
    if (SkipConstruct(file, "switch", line) != 0)
        return -1;
    LookAhead body = MarkLookAhead(file, *line);
    bool sawSwitch;
    if (BodyLacksDefault(file, line, &sawSwitch)) {
        WriteFinding(file->analysis, switchLine, "switch 文でdefault 文が見つかりません :");
        ++*count;
    }
    // Reading the tokens again from the body's start finds a switch only where the look
    // did; without one, the walk may go on from where the look stopped.
    if (sawSwitch)
        ReturnFromLookAhead(file, body, line);
    return 0;
}

}  // namespace

extern "C" VELTRO_EXPORT VELTRO_ITEM(62)
{
    return ScanTokens(analysis, itemNo, tokenFile, "switch", ExamineDefault,
                      "  switch 文のdefault 文検索で異常は見つかりませんでした。");
}

VELTRO_ITEM(63)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    bool verdict = true;  // an early end of the file leaves the block without OK line
    while (ReadToken(&file, token, &line) == 0) {
        if (!TokenIs(token, "switch"))
            continue;
        if (SkipConstruct(&file, "switch", &line) != 0)
            break;
        if (ReadToken(&file, token, &line) != 0) {
            verdict = false;
            break;
        }
        if (!TokenIs(token, "{"))
            continue;
        LookAhead body = MarkLookAhead(&file, line);
        bool sawSwitch;
        if (ScanClauses(&file, &line, &count, &sawSwitch) == SCAN_STOP_WALK) {
            verdict = false;
            break;
        }
        // As in item 62: only a switch in the body needs the body read again.
        if (sawSwitch)
            ReturnFromLookAhead(&file, body, &line);
    }
    if (verdict && count == 0)
        WriteOkLine(analysis, "  switch 文のcase 句でbreak 文の抜けは見つかりませんでした。");
    TextClose(&file);
    return count;
}
