// How a user's source becomes the analysis copy, for the program and the runner alike: its
// encoding decided, its text turned into CP932 with every line break kept, what CP932 cannot
// hold replaced visibly, and what the analysis would silently pass over found.
#ifndef VELTRO_SOURCE_ENCODING_H
#define VELTRO_SOURCE_ENCODING_H

#include <QByteArray>
#include <QString>
#include <cstdint>

enum class SourceEncoding { Ascii, Cp932, Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };
enum class InputEncoding { Auto, Cp932, Utf8 };

// A byte-order mark decides; then the NUL pattern of ASCII text in UTF-16 or UTF-32; bytes that
// are not UTF-8 are CP932; text both readings accept is decided by what it says (see the .cpp).
SourceEncoding DetectSourceEncoding(const QByteArray& bytes);

// "ascii", "cp932", "utf-8", "utf-16le", ... as the runner's reports name it.
const char* EncodingName(SourceEncoding encoding);
// The name a window shows: "ASCII", "Shift_JIS (CP932)", "UTF-8", "UTF-16LE", ...
QString EncodingLabel(SourceEncoding encoding);

enum class CopyProblem {
    None,
    NotUtf8,        // taken as UTF-8 by request, but it is not
    BadUnicode,     // a UTF-16 or UTF-32 file that does not decode
    Unconvertible,  // strict: a character without a CP932 form
};

struct SourceCopy {
    SourceEncoding encoding = SourceEncoding::Ascii;
    CopyProblem problem = CopyProblem::None;
    QByteArray bytes;        // the copy (CP932) when there is no problem
    int line = 0;            // the problem's line
    uint32_t codePoint = 0;  // Unconvertible: the character
    int replaced = 0;        // characters replaced by 〓 (0x81 0xAC)
    int replacedLine = 0;    // where the first of them is
    uint32_t replacedCode = 0;
    int nulLine = 0;  // the first line of the copy holding a NUL byte, 0 for none
};

// The analysis copy of a file's bytes. `choice` overrides the detection (CP932: the bytes as
// they are); with `strict`, a character CP932 cannot hold is a problem instead of a 〓.
SourceCopy MakeSourceCopy(const QByteArray& fileBytes, InputEncoding choice, bool strict);

// The file's text in `encoding`, for display and editing (CP932: each undecodable byte U+FFFD).
QString DecodeSource(const QByteArray& bytes, SourceEncoding encoding);
// The text written back in `encoding` (a leading BOM of the original is the caller's); false
// when CP932 cannot hold a character.
bool EncodeSource(const QString& text, SourceEncoding encoding, QByteArray* out);

// Japanese texts about a copy, for every front end.
QString ReplacedNotice(const SourceCopy& copy);  // empty when nothing was replaced
QString NulNotice(int line);
QString ProblemText(const SourceCopy& copy);  // empty without a problem

#endif
