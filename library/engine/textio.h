// Text-mode streams: every file the library reads or writes goes through here, so a
// CR LF on disk is one line break whatever platform we run on. Reading folds CR LF into
// LF (a lone CR stays a CR); writing turns LF into CR LF.
#ifndef VELTRO_TEXTIO_H
#define VELTRO_TEXTIO_H

#include <cstdio>

struct TextFile {
    FILE* fp;
};

// Saved reading position (the raw byte offset; never points between CR and LF).
typedef long long TextPos;

// mode: "r", "w", "a" or "w+" as for fopen. Returns 0, or -1 when the file cannot be opened.
int TextOpen(TextFile* file, const char* name, const char* mode);
void TextClose(TextFile* file);

// One character, 0..255, or EOF; a CR LF pair comes back as one '\n'.
inline int TextGetc(TextFile* file)
{
    int c = getc_unlocked(file->fp);
    if (c == '\r') {
        int next = getc_unlocked(file->fp);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            ungetc(next, file->fp);
    }
    return c;
}

// Writes c ('\n' as CR LF). Returns c, or EOF on a write error.
inline int TextPutc(int c, TextFile* file)
{
    if (c == '\n' && putc_unlocked('\r', file->fp) == EOF)
        return EOF;
    return putc_unlocked(c, file->fp);
}

// Writes the NUL-terminated text; returns 0, or EOF on a write error.
int TextPuts(const char* text, TextFile* file);

// fgets after folding: at most size-1 bytes, the '\n' kept, NUL-terminated.
// Returns buffer, or nullptr when nothing was read before the end of the file.
char* TextGets(char* buffer, int size, TextFile* file);

TextPos TextTell(TextFile* file);
void TextSeek(TextFile* file, TextPos pos);

#endif
