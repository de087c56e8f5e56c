// EUC-JP and ISO-2022-JP, the Japanese encodings of Unix and mail: both carry the rows and
// cells of JIS X 0208 (with half-width kana and JIS X 0212), as Shift_JIS does by another
// arithmetic. And, for bytes without a mark, how much a reading in either of the two 8-bit
// encodings looks like Japanese text.
#ifndef VELTRO_JIS_H
#define VELTRO_JIS_H

#include <QByteArray>
#include <QList>
#include <cstdint>

// glibc's EUC-JP with the rows Japanese Windows added (NEC row 13, user-defined rows, IBM
// kanji), so that what CP932 holds survives the way through Unicode and back.
extern const char kEucJpIconv[];

// The length of the character at p (EUC-JP: 2, or 3 for JIS X 0212; CP932: 2 for a lead and
// trail byte; 1 for ASCII and half-width kana), 0 where the bytes break the encoding's
// structure. A pair JIS leaves unassigned still has the structure.
int EucJpCharLength(const unsigned char* p, const unsigned char* end);
int Cp932CharLength(const unsigned char* p, const unsigned char* end);

struct Plausibility {
    bool valid = false;  // every byte has the encoding's structure
    int score = 0;       // higher for text more like Japanese; below 0 hardly text at all
};
Plausibility ReadAsCp932(const QByteArray& bytes);
Plausibility ReadAsEucJp(const QByteArray& bytes);

// ISO-2022-JP into EUC-JP. Control bytes and blanks pass in any mode, so every line break
// stays where it was. Returns the offset of the first byte that is not ISO-2022-JP (it becomes
// 0xFF, which no EUC-JP reader takes), or -1. *designated: a Japanese set was selected. A
// character of JIS X 0213's plane 2, which neither EUC-JP nor CP932 holds, becomes 〓; each is
// listed in *standIns (where in *out, and kUndecodedBytes with its two bytes, high bits set).
struct StandIn {
    qsizetype offset;
    uint32_t code;
};
qsizetype Iso2022JpToEucJp(const QByteArray& in, QByteArray* out, bool* designated, QList<StandIn>* standIns = nullptr);
// EUC-JP into ISO-2022-JP as iconv and mail write it: back to ASCII before every ASCII byte
// (so before each line break) and at the end.
QByteArray EucJpToIso2022Jp(const QByteArray& euc);

#endif
