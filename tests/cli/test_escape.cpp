// The control-character escape of text output looks eight bytes at a step before it decodes:
// a control at any offset of a word, or in the tail, must still be found.
#include "formats.h"

#include <gtest/gtest.h>

TEST(EscapeControlsTest, AControlAtAnyOffsetIsEscapedAndPlainTextPassesUnchanged)
{
    const QByteArray plain = QStringLiteral("解析ab\tcd行: x\n").toUtf8();  // 20 bytes, tab and LF kept
    ASSERT_EQ(EscapeControlsUtf8(plain, true), plain);
    const QByteArray c1 = QStringLiteral("\u009B").toUtf8();  // C2 9B
    for (const QByteArray& control : {QByteArray("\x1B"), QByteArray("\x7F"), QByteArray("\r"), c1}) {
        for (qsizetype at = 0; at <= plain.size(); ++at) {
            QByteArray text = plain;
            text.insert(at, control);
            if (at > 0 && at < plain.size() && (static_cast<unsigned char>(plain[at]) & 0xC0) == 0x80)
                continue;  // inside a character: not text a result file holds
            const QByteArray escaped = EscapeControlsUtf8(text, true);
            EXPECT_NE(escaped, text) << "control at " << at;
            EXPECT_EQ(escaped.count('\\'), 1) << "control at " << at;
        }
    }
    // Line feeds are controls too where a record must stay on one line.
    EXPECT_EQ(EscapeControlsUtf8("a\nb", false), QByteArray("a\\nb"));
    // A C2 lead byte of an ordinary character (U+00A9) is no control.
    const QByteArray copyright = QStringLiteral("(c) \u00A9 2024 and more text").toUtf8();
    EXPECT_EQ(EscapeControlsUtf8(copyright, true), copyright);
}
