#include "core_test_support.h"
#include "source_encoding.h"

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(VELTRO_FIXTURES "/encodings/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SourceEncodingTest, FixturesAreReadInTheirOwnEncoding)
{
    const struct {
        const char* file;
        SourceEncoding encoding;
    } cases[] = {
        {"sjis_halfwidth_kana.c", SourceEncoding::Cp932},  // C3 BD, CF BD: valid UTF-8 as well
        {"sjis_kanji.c", SourceEncoding::Cp932},
        {"utf8_japanese.c", SourceEncoding::Utf8},
        {"utf8_copyright.c", SourceEncoding::Utf8},
        {"utf8_umlaut.c", SourceEncoding::Utf8},
        {"ascii.c", SourceEncoding::Ascii},
        {"utf16le_bom.c", SourceEncoding::Utf16Le},
        {"utf16be.c", SourceEncoding::Utf16Be},  // no mark: the NULs of its ASCII tell
        {"utf32le_bom.c", SourceEncoding::Utf32Le},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.isEmpty()) << c.file;
        EXPECT_EQ(EncodingName(c.encoding), std::string(EncodingName(DetectSourceEncoding(bytes)))) << c.file;
    }
    // A stray NUL in CP932 code is no UTF-16.
    EXPECT_EQ(SourceEncoding::Ascii, DetectSourceEncoding(QByteArray("int a;\0 b;\n", 11)));
}

TEST(SourceEncodingTest, EveryEncodingBecomesTheSameCp932CopyWithItsLines)
{
    const QByteArray expected = "/* \x83\x65\x83\x58\x83\x67 */\nint a;\n";  // テスト
    for (const char* file : {"utf16le_bom.c", "utf16be.c", "utf32le_bom.c"}) {
        const SourceCopy copy = MakeSourceCopy(Fixture(file), InputEncoding::Auto, false);
        EXPECT_EQ(CopyProblem::None, copy.problem) << file;
        EXPECT_EQ(expected, copy.bytes) << file;
    }
    // Half-width katakana stay the bytes they were.
    const QByteArray kana = Fixture("sjis_halfwidth_kana.c");
    EXPECT_EQ(kana, MakeSourceCopy(kana, InputEncoding::Auto, false).bytes);
}

TEST(SourceEncodingTest, UnmappableCharactersBecomeGetaOrAreRefused)
{
    // ©, an en dash, ∆ and an emoji on lines 2 and 4; CR LF and line count untouched.
    const QByteArray text =
        "/* a */\r\n/* \xC2\xA9 \xE2\x80\x93 */\r\nint a;\r\n/* \xE2\x88\x86\xF0\x9F\x98\x80 */\r\n";
    const SourceCopy replaced = MakeSourceCopy(text, InputEncoding::Auto, false);
    EXPECT_EQ(CopyProblem::None, replaced.problem);
    EXPECT_EQ(QByteArray("/* a */\r\n/* \x81\xAC \x81\xAC */\r\nint a;\r\n/* \x81\xAC\x81\xAC */\r\n"), replaced.bytes);
    EXPECT_EQ(4, replaced.replaced);
    EXPECT_EQ(2, replaced.replacedLine);
    EXPECT_EQ(0xA9u, replaced.replacedCode);
    EXPECT_EQ(QStringLiteral(
                  "Shift_JIS (CP932) にない文字 4 個を「〓」に置き換えて解析しました (最初は 2 行目の U+00A9「©」)。"),
              ReplacedNotice(replaced));

    const SourceCopy strict = MakeSourceCopy(text, InputEncoding::Auto, true);
    EXPECT_EQ(CopyProblem::Unconvertible, strict.problem);
    EXPECT_TRUE(strict.bytes.isEmpty());
    EXPECT_EQ(QStringLiteral("2 行目の文字 U+00A9「©」は Shift_JIS (CP932) に変換できません。"), ProblemText(strict));
}

TEST(SourceEncodingTest, ProblemsAndNulLinesAreFound)
{
    const struct {
        QByteArray bytes;
        InputEncoding choice;
        CopyProblem problem;
        int line;  // of the problem, else of the first NUL
        QString text;
    } cases[] = {
        {"a\n\x82\xA0\n", InputEncoding::Utf8, CopyProblem::NotUtf8, 2, "2 行目が UTF-8 として正しくありません。"},
        {QByteArray("\xFF\xFE"
                    "a\0\n\0\0\xD8",
                    8),
         InputEncoding::Auto, CopyProblem::BadUnicode, 2, "2 行目が UTF-16LE として正しくありません。"},
        {QByteArray("int a;\nint b; \0 gets(s);\n", 25), InputEncoding::Auto, CopyProblem::None, 2, QString()},
        {"\xEF\xBB\xBFx\n", InputEncoding::Cp932, CopyProblem::None, 0, QString()},  // forced: the bytes as they are
    };
    for (const auto& c : cases) {
        const SourceCopy copy = MakeSourceCopy(c.bytes, c.choice, false);
        EXPECT_EQ(c.problem, copy.problem) << c.bytes.toHex().constData();
        EXPECT_EQ(c.line, c.problem == CopyProblem::None ? copy.nulLine : copy.line) << c.bytes.toHex().constData();
        EXPECT_EQ(c.text, ProblemText(copy));
    }
}

TEST(SourceEncodingTest, DecodeAndEncodeRoundTripEachEncoding)
{
    for (const char* file : {"sjis_halfwidth_kana.c", "sjis_kanji.c", "utf8_umlaut.c", "utf16be.c"}) {
        const QByteArray bytes = Fixture(file);
        const SourceEncoding encoding = DetectSourceEncoding(bytes);
        QByteArray again;
        ASSERT_TRUE(EncodeSource(DecodeSource(bytes, encoding), encoding, &again)) << file;
        EXPECT_EQ(bytes, again) << file;
    }
    EXPECT_EQ(QStringLiteral("/* テスト */\nint a;\n"),
              DecodeSource(Fixture("utf16le_bom.c"), SourceEncoding::Utf16Le));
}

}  // namespace
