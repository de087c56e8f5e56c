#include "textio.h"

int TextOpen(TextFile* file, const char* name, const char* mode)
{
    file->fp = std::fopen(name, mode);
    if (file->fp == nullptr)
        return -1;
    // Items read the whole token file byte by byte; a large buffer keeps that cheap.
    std::setvbuf(file->fp, nullptr, _IOFBF, 1 << 16);
    return 0;
}

void TextClose(TextFile* file)
{
    if (file->fp != nullptr)
        std::fclose(file->fp);
    file->fp = nullptr;
}

int TextPuts(const char* text, TextFile* file)
{
    for (; *text != '\0'; ++text)
        if (TextPutc(static_cast<unsigned char>(*text), file) == EOF)
            return EOF;
    return 0;
}

char* TextGets(char* buffer, int size, TextFile* file)
{
    if (size <= 0)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = TextGetc(file);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n == 0 ? nullptr : buffer;
}

TextPos TextTell(TextFile* file)
{
    return ftello(file->fp);
}

void TextSeek(TextFile* file, TextPos pos)
{
    fseeko(file->fp, static_cast<off_t>(pos), SEEK_SET);
}
