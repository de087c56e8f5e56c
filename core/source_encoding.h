// How a user's source becomes the analysis copy, for the program and the runner alike: its
// encoding decided, its text turned into CP932 with every line break kept, what CP932 cannot
// hold replaced visibly, and what the analysis would silently pass over found.
#ifndef VELTRO_SOURCE_ENCODING_H
#define VELTRO_SOURCE_ENCODING_H

#include <QByteArray>
#include <QString>
#include <cstdint>

// ORDER: the runner's frames and cache carry the number; Iso2022Jp stays the last.
enum class SourceEncoding { Ascii, Cp932, Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be, EucJp, Iso2022Jp };
enum class InputEncoding { Auto, Cp932, Utf8, EucJp, Iso2022Jp };

// A byte-order mark decides; then the NUL pattern of ASCII text in UTF-16 or UTF-32; 7-bit text
// with Japanese escapes is ISO-2022-JP; UTF-8 by its structure and what it says; otherwise the
// more plausible of the CP932 and EUC-JP readings (see the .cpp). *assumed: no reading held
// together, and the encoding returned (CP932, or ASCII for broken escapes) is a guess.
SourceEncoding DetectSourceEncoding(const QByteArray& bytes, bool* assumed = nullptr);

// "ascii", "cp932", "utf-8", "utf-16le", ... as the runner's reports name it.
const char* EncodingName(SourceEncoding encoding);
// The name a window shows: "ASCII", "Shift_JIS (CP932)", "UTF-8", "UTF-16LE", ...
QString EncodingLabel(SourceEncoding encoding);

enum class CopyProblem {
    None,
    NotUtf8,        // taken as UTF-8 by request, but it is not
    BadUnicode,     // a UTF-16, UTF-32, EUC-JP or ISO-2022-JP file that does not decode
    Unconvertible,  // strict: a character without a CP932 form
};

struct SourceCopy {
    SourceEncoding encoding = SourceEncoding::Ascii;
    CopyProblem problem = CopyProblem::None;
    QByteArray bytes;        // the copy (CP932) when there is no problem
    int line = 0;            // the problem's line
    uint32_t codePoint = 0;  // Unconvertible: the character (see kUndecodedBytes)
    int replaced = 0;        // characters replaced by 〓 (0x81 0xAC)
    int replacedLine = 0;    // where the first of them is
    uint32_t replacedCode = 0;
    int nulLine = 0;       // the first line of the copy holding a NUL byte, 0 for none
    bool assumed = false;  // detected, but no reading held together: the encoding is a guess
};

// A character EUC-JP or ISO-2022-JP leaves unassigned has no code point: codePoint and
// replacedCode then hold this mark, its byte count << 24 and its EUC-JP bytes, big-endian.
const uint32_t kUndecodedBytes = 0x80000000u;

// The analysis copy of a file's bytes. `choice` overrides the detection (CP932: the bytes as
// they are); with `strict`, a character CP932 cannot hold is a problem instead of a 〓.
SourceCopy MakeSourceCopy(const QByteArray& fileBytes, InputEncoding choice, bool strict);

// The file's text in `encoding`, for display and editing (each undecodable byte or character
// U+FFFD).
QString DecodeSource(const QByteArray& bytes, SourceEncoding encoding);
// The text written back in `encoding` (a leading BOM of the original is the caller's); false
// when the encoding cannot hold a character.
bool EncodeSource(const QString& text, SourceEncoding encoding, QByteArray* out);

// Japanese texts about a copy, for every front end.
QString AssumedNotice(const SourceCopy& copy);   // empty unless the encoding is a guess
QString ReplacedNotice(const SourceCopy& copy);  // empty when nothing was replaced
QString NulNotice(int line);
QString ProblemText(const SourceCopy& copy);  // empty without a problem

#endif
