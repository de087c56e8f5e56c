// Shift_JIS (code page 932) at the edges of the front end: files hold CP932 bytes, the code
// holds QString. Conversion uses glibc iconv "CP932"; a character that does not convert is a
// failure the caller reports, never a silent "?".
#ifndef VELTRO_SJIS_H
#define VELTRO_SJIS_H

#include <QByteArray>
#include <QString>

// QString -> CP932 bytes; false (and *out untouched) when a character has no CP932 form.
bool ToCp932(const QString& text, QByteArray* out);

// CP932 bytes -> QString; false (and *out untouched) on a byte sequence that is not CP932.
bool FromCp932(const QByteArray& bytes, QString* out);

// CP932 bytes -> QString for display: each undecodable byte becomes U+FFFD, visibly.
QString DecodeCp932Lossy(const QByteArray& bytes);

// True when `byte` opens a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(unsigned char byte);

// True when the bytes are valid UTF-8 and hold at least one multi-byte sequence: such a user
// file is taken as UTF-8, any other as CP932.
bool IsUtf8Source(const QByteArray& bytes);

// A user's source file as it goes into the analysis copy: UTF-8 files converted to CP932
// (line breaks untouched), others unchanged; false when a character has no CP932 form.
bool SourceBytesForAnalysis(const QByteArray& fileBytes, QByteArray* out);

#endif
