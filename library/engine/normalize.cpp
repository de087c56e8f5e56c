// The two passes that make a source safe for the tokenizer: quotes inside comments are
// doubled and half-width katakana widened (first pass), preprocessor lines become line
// comments (second pass). No line break is ever added or removed.
#include "preparation.h"
#include "result_writer.h"

namespace {

enum CommentMode { BLOCK_COMMENT, LINE_COMMENT };

// Full-width replacements of the half-width katakana 0xA1..0xDF, in byte order.
// Small kana become large ones; the sound marks become ” and ・.
const char* const KanaTable[63] = {
    "。", "「", "」", "、", "・", "ヲ", "ア", "イ", "ウ", "エ", "オ", "ヤ", "ユ", "ヨ", "ツ", "ー",
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ",
    "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ",
    "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ン", "”",  "・",
};

// The bytes the first pass's main loop acts on; any other byte only ends a run of "/".
struct ActiveBytes {
    bool of[256];
    ActiveBytes() : of()
    {
        of[static_cast<unsigned char>('"')] = of[static_cast<unsigned char>('\'')] = true;
        of[static_cast<unsigned char>('\\')] = of[static_cast<unsigned char>('/')] = true;
        of[static_cast<unsigned char>('*')] = true;
        for (int c = 0x80; c < 256; ++c)
            of[c] = IsLeadByte(c);
    }
};
const ActiveBytes Active;

bool IsHalfWidthKana(int c)
{
    return c >= 0xA1 && c <= 0xDF;
}

bool Put(int c, TextFile* out)
{
    return TextPutc(c, out) != EOF;
}

bool PutKana(int c, TextFile* out)
{
    return TextPuts(KanaTable[c - 0xA1], out) != EOF;
}

// Copies the bytes up to the next CR, LF or stop byte unchanged. Returns false on a write
// error.
bool CopyRun(TextFile* in, TextFile* out, const bool* stops)
{
    const char* run;
    for (int n; (n = TextTakeRun(in, &run, stops)) > 0;)
        if (TextWriteRaw(run, n, out) == EOF)
            return false;
    return true;
}

// Copies a comment's body through its end, doubling quotes and widening katakana.
// Returns 0 at the comment's end, -1 at the end of the input or on a write error.
int CopyComment(TextFile* in, TextFile* out, CommentMode mode)
{
    bool star = false;
    for (;;) {
        int c = TextGetc(in);
        if (c == EOF)
            return -1;
        if (c == '*') {
            if (!Put(c, out))
                return -1;
            star = true;
        } else if (c == '/') {
            if (!Put(c, out))
                return -1;
            if (mode == BLOCK_COMMENT && star)
                return 0;
            star = false;
        } else if (c == '\n') {
            if (!Put(c, out))
                return -1;
            if (mode == LINE_COMMENT)
                return 0;
            star = false;
        } else if (c == '\'' || c == '"') {
            if (!Put(c, out) || !Put(c, out))
                return -1;
            star = false;
        } else if (IsLeadByte(c)) {
            int next = TextGetc(in);
            if (next == EOF)
                return -1;  // a lead byte cut off by the end of the file is dropped
            bool ok;
            if (IsTrailByte(next))
                ok = Put(c, out) && Put(next, out);
            else  // the stray lead byte is dropped; its follower is taken as plain text
                ok = IsHalfWidthKana(next) ? PutKana(next, out) : Put(next, out);
            if (!ok)
                return -1;
            star = false;
        } else if (IsHalfWidthKana(c)) {
            if (!PutKana(c, out))
                return -1;
            star = false;
        } else {
            if (!Put(c, out))
                return -1;
            star = false;
        }
    }
}

// One character of look-back for the first pass: a lead byte must peek at its follower.
struct Reader {
    TextFile* file;
    int pending;
    int Get()
    {
        if (pending != EOF) {
            int c = pending;
            pending = EOF;
            return c;
        }
        return TextGetc(file);
    }
    void Unget(int c) { pending = c; }
};

// Takes the trail byte that follows lead byte c as part of one character, so that a
// trail byte 0x5C never acts as a backslash. Returns false when the copy must end.
bool CopyDoubleByte(Reader* in, TextFile* out, bool* ended)
{
    int next = in->Get();
    if (next == EOF) {
        *ended = true;
        return false;
    }
    if (IsTrailByte(next))
        return Put(next, out);
    in->Unget(next);
    return true;
}

// Copies a character literal unchanged up to and including its closing apostrophe (a
// line break also ends it), so that a quote inside it opens no string.
// Returns false when the copy must end (end of input or write error).
bool CopyCharLiteral(Reader* in, TextFile* out)
{
    for (;;) {
        int c = in->Get();
        if (c == EOF || !Put(c, out))
            return false;
        if (c == '\'' || c == '\n')
            return true;
        if (c == '\\') {
            int next = in->Get();
            if (next == EOF || !Put(next, out))
                return false;
        } else if (IsLeadByte(c)) {
            bool ended = false;
            if (!CopyDoubleByte(in, out, &ended))
                return false;
        }
    }
}

}  // namespace

int FileCheckConvert(Analysis* analysis, const char* source, const char* intermediate)
{
    TextFile in;
    TextFile out;
    if (TextOpen(&in, source, "r") != 0) {
        WriteResultF(analysis, "FileCheckConvert: %s ファイルがオープンできない\n", source);
        return -1;
    }
    if (TextOpen(&out, intermediate, "w") != 0) {
        WriteResultF(analysis, "FileCheckConvert: %s ファイルがオープンできない\n", intermediate);
        TextClose(&in);
        return -1;
    }

    Reader reader{&in, EOF};
    bool inString = false;
    bool slash = false;
    for (;;) {
        int c = reader.Get();
        if (c == EOF || !Put(c, &out))
            break;
        if (!Active.of[c]) {
            slash = false;
            // The bytes up to the next active one or line break change nothing.
            if (!CopyRun(reader.file, &out, Active.of))
                break;
            continue;
        }
        if (c == '"') {
            inString = !inString;
        } else if (c == '\\') {
            int next = reader.Get();
            if (next == EOF || !Put(next, &out))
                break;
        } else if (c == '\'' && !inString) {
            slash = false;
            if (!CopyCharLiteral(&reader, &out))
                break;
        } else if (IsLeadByte(c)) {
            slash = false;
            bool ended = false;
            if (!CopyDoubleByte(&reader, &out, &ended))
                break;
        } else if (c == '/' && !inString) {
            if (!slash) {
                slash = true;
            } else {
                if (CopyComment(reader.file, &out, LINE_COMMENT) != 0)
                    break;
                slash = false;
            }
        } else if (c == '*' && !inString) {
            if (slash && CopyComment(reader.file, &out, BLOCK_COMMENT) != 0)
                break;
            slash = false;
        } else if (c == '/' || c == '*') {
            // inside a string: nothing changes
        } else {
            slash = false;
        }
    }
    TextClose(&in);
    // A copy cut short by a failed write would be analysed as if it were the whole file.
    return TextClose(&out) == 0 ? 0 : -1;
}

int FileCheckConvert2(Analysis* analysis, const char* intermediate, const char* source)
{
    TextFile in;
    TextFile out;
    if (TextOpen(&in, intermediate, "r") != 0) {
        WriteResultF(analysis, "FileCheckConvert2: %s ファイルがオープンできない\n", intermediate);
        return -1;
    }
    if (TextOpen(&out, source, "w") != 0) {
        WriteResultF(analysis, "FileCheckConvert2: %s ファイルがオープンできない\n", source);
        TextClose(&in);
        return -1;
    }

    enum { LINE_START, DIRECTIVE, OTHER } state = LINE_START;
    for (;;) {
        int c = TextGetc(&in);
        if (c == EOF)
            break;
        if (c == '\n') {
            state = LINE_START;
        } else if (c == '#' && state == LINE_START) {
            if (TextPuts("//", &out) == EOF)
                break;
            state = DIRECTIVE;
        } else if (c != ' ') {
            state = OTHER;
        }
        if (!Put(c, &out))
            break;
        // Past a line's first non-blank byte nothing changes up to its break.
        if (state != LINE_START && !CopyRun(&in, &out, nullptr))
            break;
    }
    TextClose(&in);
    // A copy cut short by a failed write would be analysed as if it were the whole file.
    return TextClose(&out) == 0 ? 0 : -1;
}
