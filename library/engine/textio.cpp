#include "textio.h"

#include <cstring>

#include "platform.h"

int TextOpen(TextFile* file, const char* name, const char* mode)
{
    file->fd = -1;
    file->map = nullptr;
    file->base = file->pos = file->end = file->buffer;
    file->start = 0;
    file->index = nullptr;
    file->cursor = 0;
    file->indexPos = nullptr;
    file->failed = false;
    file->analysis = nullptr;
    file->fp = std::fopen(name, ByteMode(mode));
    if (file->fp == nullptr)
        return -1;
    if (std::strcmp(mode, "r") != 0) {
        std::setvbuf(file->fp, reinterpret_cast<char*>(file->buffer), _IOFBF, sizeof file->buffer);
        return 0;
    }
    file->fd = fileno(file->fp);
    return 0;
}

unsigned char* TextMapFile(const char* name, long long* size)
{
    return MapWholeFile(name, size);
}

void TextUnmapFile(unsigned char* map, long long size)
{
    UnmapWholeFile(map, size);
}

long long TextFileSize(const TextFile* file)
{
    if (file->map != nullptr)
        return file->end - file->map;
    return RegularFileSize(file->fd);
}

int TextClose(TextFile* file)
{
    int result = file->failed ? EOF : 0;
    if (file->fp != nullptr && std::fclose(file->fp) != 0)
        result = EOF;
    file->fp = nullptr;
    file->fd = -1;
    file->map = nullptr;
    file->index = nullptr;
    file->indexPos = nullptr;
    file->base = file->pos = file->end = file->buffer;
    return result;
}

bool TextRefill(TextFile* file)
{
    if (file->fd < 0 || file->map != nullptr)
        return false;
    file->start += file->end - file->base;
    const long n = ReadRaw(file->fd, file->buffer, sizeof file->buffer);
    file->pos = file->buffer;
    file->end = file->buffer + (n > 0 ? n : 0);
    return n > 0;
}

// TextPuts's loop; the caller marks the file failed when it returns EOF.
static int PutText(const char* text, TextFile* file)
{
    // Short texts (a token, a kana) byte by byte through the inline put, where a library
    // call costs more than the bytes; the runs of a longer line in one write each.
    for (;;) {
        const char* const stop = FindOrEnd(text, '\n');
        const size_t run = static_cast<size_t>(stop - text);
        if (run < 16) {
            for (; text != stop; ++text)
                if (PutcUnlocked(static_cast<unsigned char>(*text), file->fp) == EOF)
                    return EOF;
        } else if (FwriteUnlocked(text, 1, run, file->fp) != run) {
            return EOF;
        }
        if (*stop == '\0')
            return 0;
        if (TextPutc('\n', file) == EOF)
            return EOF;
        text = stop + 1;
    }
}

int TextPuts(const char* text, TextFile* file)
{
    if (PutText(text, file) == 0)
        return 0;
    file->failed = true;
    return EOF;
}

int TextWriteRaw(const char* bytes, int n, TextFile* file)
{
    const size_t size = n > 0 ? static_cast<size_t>(n) : 0;
    if (FwriteUnlocked(bytes, 1, size, file->fp) == size)
        return 0;
    file->failed = true;
    return EOF;
}

// The first c in [from, stop), or stop. memchr scans whole words at a time.
static inline unsigned char* FirstOf(unsigned char* from, unsigned char* stop, int c)
{
    void* found = std::memchr(from, c, static_cast<size_t>(stop - from));
    return found != nullptr ? static_cast<unsigned char*>(found) : stop;
}

// The bytes at hand before the next CR or LF, at most room of them: returns where that run
// ends and sets *stop to the bound, so a run ending at *stop met no line break.
static inline unsigned char* RunBeforeBreak(TextFile* file, long room, unsigned char** stop)
{
    unsigned char* const from = file->pos;
    *stop = file->end - from > room ? from + room : file->end;
    unsigned char* p = FirstOf(from, *stop, '\n');
    return FirstOf(from, p, '\r');
}

char* TextGets(char* buffer, int size, TextFile* file)
{
    return TextGetsCount(buffer, size, file) == 0 ? nullptr : buffer;
}

int TextGetsCount(char* buffer, int size, TextFile* file)
{
    if (size <= 0)
        return 0;
    int n = 0;
    while (n < size - 1) {
        if (file->pos == file->end && !TextRefill(file))
            break;
        // Runs without CR or LF are copied straight from the buffer.
        unsigned char* const from = file->pos;
        unsigned char* stop;
        unsigned char* const p = RunBeforeBreak(file, size - 1 - n, &stop);
        std::memcpy(buffer + n, from, static_cast<size_t>(p - from));
        n += static_cast<int>(p - from);
        file->pos = p;
        if (p == stop)
            continue;
        const int c = TextGetc(file);  // a line break, or a CR that may start one
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n;
}

int TextTakeRun(TextFile* file, const char** run, const bool* stops)
{
    if (file->pos == file->end && !TextRefill(file))
        return 0;
    unsigned char* const from = file->pos;
    unsigned char* p = FirstOf(from, file->end, '\n');
    p = FirstOf(from, p, '\r');
    if (stops != nullptr) {
        unsigned char* q = from;
        while (q != p && !stops[*q])
            ++q;
        p = q;
    }
    file->pos = p;
    *run = reinterpret_cast<const char*>(from);
    return static_cast<int>(p - from);
}

bool TextSkipTo(TextFile* file, int c)
{
    for (;;) {
        if (file->pos == file->end && !TextRefill(file))
            return false;
        file->pos = FirstOf(file->pos, file->end, c);
        if (file->pos != file->end)
            return true;
    }
}

bool TextSkipLine(TextFile* file)
{
    // Whether after a CR or alone, an LF is where a folded line break ends.
    if (!TextSkipTo(file, '\n'))
        return false;
    ++file->pos;
    return true;
}

long long TextCountGets(TextFile* file, int size)
{
    // TextGets's loop without the copy: n counts the bytes of the line being read.
    long long lines = 0;
    int n = 0;
    for (;;) {
        if (file->pos == file->end && !TextRefill(file))
            break;
        unsigned char* const from = file->pos;
        unsigned char* stop;
        unsigned char* const p = RunBeforeBreak(file, size - 1 - n, &stop);
        n += static_cast<int>(p - from);
        file->pos = p;
        if (p != stop && TextGetc(file) == '\n') {
            ++lines;
            n = 0;
            continue;
        }
        if (p != stop)
            ++n;  // a lone CR
        if (n == size - 1) {
            ++lines;
            n = 0;
        }
    }
    return n > 0 ? lines + 1 : lines;
}

TextPos TextTell(TextFile* file)
{
    if (file->fd < 0)
        return ftello(file->fp);
    return file->start + (file->pos - file->base);
}

void TextSeek(TextFile* file, TextPos pos)
{
    if (file->fd < 0) {
        fseeko(file->fp, static_cast<off_t>(pos), SEEK_SET);
        return;
    }
    // Look-aheads mostly come back inside the bytes at hand (always, when mapped).
    if (pos >= file->start && pos <= file->start + (file->end - file->base)) {
        file->pos = file->base + (pos - file->start);
        return;
    }
    if (file->map != nullptr) {
        file->pos = file->end;  // past the end: nothing more to read
        return;
    }
    if (!SeekRaw(file->fd, pos))
        return;
    file->start = pos;
    file->pos = file->end = file->buffer;
}
