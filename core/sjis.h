// Shift_JIS (code page 932) at the edges of the front end: files hold CP932 bytes, the code
// holds QString. Conversion uses glibc iconv "CP932"; a character that does not convert is a
// failure the caller reports, never a silent "?".
#ifndef VELTRO_SJIS_H
#define VELTRO_SJIS_H

#include <QByteArray>
#include <QString>
#include <functional>

// Told the byte offset in the input of a sequence that does not convert, it appends its own
// stand-in to the output and returns how many input bytes to step over, or 0 to fail.
using BadSequence = std::function<qsizetype(qsizetype offset, QByteArray* out)>;

// One iconv pass from `from` to `to`; without `onBad`, any sequence that does not convert
// fails the call (*out untouched).
bool ConvertWith(const char* to, const char* from, const QByteArray& in, QByteArray* out,
                 const BadSequence& onBad = BadSequence());

// Length of the valid UTF-8 sequence at p (strict: no overlongs, no surrogates, nothing
// above U+10FFFF), 0 when invalid.
int Utf8SequenceLength(const unsigned char* p, const unsigned char* end);

// QString -> CP932 bytes; false (and *out untouched) when a character has no CP932 form.
bool ToCp932(const QString& text, QByteArray* out);

// CP932 bytes -> QString; false (and *out untouched) on a byte sequence that is not CP932.
bool FromCp932(const QByteArray& bytes, QString* out);

// CP932 bytes -> QString for display: each undecodable byte becomes U+FFFD, visibly.
QString DecodeCp932Lossy(const QByteArray& bytes);

// True when `byte` opens a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(unsigned char byte);

// True when the bytes are valid UTF-8 and hold at least one multi-byte sequence (the first
// test of source_encoding.h's detection).
bool IsUtf8Source(const QByteArray& bytes);

#endif
