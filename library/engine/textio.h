// Text-mode streams: every file the library reads or writes goes through here, so a
// CR LF on disk is one line break whatever platform we run on. Reading folds CR LF into
// LF (a lone CR stays a CR); writing turns LF into CR LF.
// Reading bypasses stdio: a file is read from its descriptor into the buffer inside
// TextFile (the token file, which every item reads, from one mapping an analysis makes
// once), so a character costs a compare and an increment, and no stream buffer is ever
// allocated. Writing uses stdio with the buffer.
#ifndef VELTRO_TEXTIO_H
#define VELTRO_TEXTIO_H

#include <cstdio>

#include "platform.h"

enum { TEXT_BUFFER_SIZE = 32768 };

struct TokenIndex;  // the token reader's (analysis.h)
struct Analysis;

// Not copyable in effect: pos and end point into the object's own buffer.
struct TextFile {
    FILE* fp;
    int fd;               // the descriptor read directly; -1 for a file opened for writing
    unsigned char* map;   // the whole file when read from the shared mapping, else null
    unsigned char* base;  // the bytes at hand: the mapping or the buffer
    unsigned char* pos;   // next unread byte
    unsigned char* end;   // end of the bytes at hand
    long long start;      // file offset of base[0]
    // The analysis the file is read for (null for none): an item writes its lines to that
    // analysis's result file. Kept by TextClose.
    Analysis* analysis;
    // The token reader's index of the file (see OpenTokenFile), and where in it the reader is:
    // record `cursor` describes the read starting at `indexPos`. Any other move of pos
    // leaves indexPos behind, so the index is only used where it is known to be right.
    const TokenIndex* index;
    unsigned int cursor;
    const unsigned char* indexPos;
    // Set by the first put, write or close that fails and kept until the file is opened
    // again, so a writer learns of a lost byte once, at its close, however it wrote it.
    bool failed;
    unsigned char buffer[TEXT_BUFFER_SIZE];
};

// Saved reading position (the raw byte offset; never points between CR and LF).
typedef long long TextPos;

// mode: "r", "w", "a" or "w+" as for fopen; only "r" files are read. Returns 0, or -1 when
// the file cannot be opened.
int TextOpen(TextFile* file, const char* name, const char* mode);
// Returns 0, or EOF when any write to the file failed or the close itself did (the
// buffered rest could not be written).
int TextClose(TextFile* file);
// Maps a whole file into memory, for one that is read many times over (the token file):
// its bytes then cost no copy, and a seek anywhere is a pointer move. Null when it cannot
// be mapped (missing, empty, not a regular file).
unsigned char* TextMapFile(const char* name, long long* size);
void TextUnmapFile(unsigned char* map, long long size);
// The size of a file opened for reading (its mapping's when it is read from one); 0 when
// it cannot be told.
long long TextFileSize(const TextFile* file);

// Reads the next block into the buffer; false at the end of the file.
bool TextRefill(TextFile* file);

// One character, 0..255, or EOF; a CR LF pair comes back as one '\n'.
inline int TextGetc(TextFile* file)
{
    if (file->pos == file->end && !TextRefill(file))
        return EOF;
    int c = *file->pos++;
    if (c == '\r' && (file->pos != file->end || TextRefill(file)) && *file->pos == '\n') {
        ++file->pos;
        return '\n';
    }
    return c;
}

// Writes c ('\n' as CR LF). Returns c, or EOF on a write error.
inline int TextPutc(int c, TextFile* file)
{
    if ((c == '\n' && PutcUnlocked('\r', file->fp) == EOF) || PutcUnlocked(c, file->fp) == EOF) {
        file->failed = true;
        return EOF;
    }
    return c;
}

// Writes the NUL-terminated text; returns 0, or EOF on a write error.
int TextPuts(const char* text, TextFile* file);

// Writes n bytes exactly as given: the caller has already turned each '\n' into CR LF.
// Returns 0, or EOF on a write error.
int TextWriteRaw(const char* bytes, int n, TextFile* file);

// fgets after folding: at most size-1 bytes, the '\n' kept, NUL-terminated.
// Returns buffer, or nullptr when nothing was read before the end of the file.
char* TextGets(char* buffer, int size, TextFile* file);
// TextGets that tells how many bytes it read (NULs among them count): 0 at the end of the file.
int TextGetsCount(char* buffer, int size, TextFile* file);

// Consumes the unread bytes up to the first CR, LF or byte b with stops[b] (stops may be
// null) and points run at them: such bytes need no folding, so a caller may handle them in
// bulk. Returns their count; 0 at a stop byte or the end of the file.
int TextTakeRun(TextFile* file, const char** run, const bool* stops);

// Consumes the bytes before the next c, which must not be CR or LF (folding leaves every
// other byte alone, so the bytes are skipped raw). False when the file ends first.
bool TextSkipTo(TextFile* file, int c);

// Consumes the bytes through the next line break; false when the file ends first.
bool TextSkipLine(TextFile* file);

// How many lines TextGets with this size (at least 2) would return from here to the end
// of the file; the file is read to its end.
long long TextCountGets(TextFile* file, int size);

TextPos TextTell(TextFile* file);
void TextSeek(TextFile* file, TextPos pos);

#endif
