#include "core_test_support.h"
#include "source_encoding.h"

#include <QStringEncoder>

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

// Each folder of encodings/table holds one source in UTF-8 and as iconv wrote it in CP932,
// EUC-JP and ISO-2022-JP (kanji and kana in comments and strings, half-width kana, lines
// ending in 表 and ソ, CR LF and LF).
TEST(SourceEncodingTest, TheFixtureTableIsReadRightAndCopiedAsItsCp932Twin)
{
    const SourceEncoding encodings[] = {SourceEncoding::Utf8, SourceEncoding::Cp932, SourceEncoding::EucJp,
                                        SourceEncoding::Iso2022Jp};
    for (const char* source : {"conversion_table", "kana_messages", "short_comment"}) {
        const QByteArray twin = Fixture((QByteArray("table/") + source + "/cp932.c").constData());
        ASSERT_FALSE(twin.isEmpty()) << source;
        for (SourceEncoding encoding : encodings) {
            const QByteArray file = QByteArray("table/") + source + '/' + EncodingName(encoding) + ".c";
            const QByteArray bytes = Fixture(file.constData());
            ASSERT_FALSE(bytes.isEmpty()) << file.constData();
            bool assumed = true;
            EXPECT_EQ(EncodingName(encoding), std::string(EncodingName(DetectSourceEncoding(bytes, &assumed))))
                << file.constData();
            EXPECT_FALSE(assumed) << file.constData();
            const SourceCopy copy = MakeSourceCopy(bytes, InputEncoding::Auto, false);
            EXPECT_EQ(CopyProblem::None, copy.problem) << file.constData();
            EXPECT_EQ(0, copy.replaced) << file.constData();
            EXPECT_EQ(twin, copy.bytes) << file.constData();
            // The viewer writes back what it read.
            QByteArray again;
            EXPECT_TRUE(EncodeSource(DecodeSource(bytes, encoding), encoding, &again)) << file.constData();
            EXPECT_EQ(bytes, again) << file.constData();
        }
    }
}

// Where both 8-bit readings hold together, the one more like Japanese; short texts included.
TEST(SourceEncodingTest, Cp932AndEucJpAreToldApartByWhatTheySay)
{
    const struct {
        QByteArray bytes;
        SourceEncoding encoding;
        bool assumed;
        const char* why;
    } cases[] = {
        {"/* \"\xB0\xEC\" */\nint x;\n", SourceEncoding::EucJp, false, "一: EC 22 is no CP932 pair"},
        {"/* \xC3\xCD */\n", SourceEncoding::EucJp, false, "値 (a school kanji), or ﾃﾍ"},
        {"/* \xC7\xA1\xB2\xBF */\n", SourceEncoding::EucJp, false, "如何, or ﾇ｡ｲｿ"},
        {"/* \xA4\xA2 */\n", SourceEncoding::EucJp, false, "あ, or ､｢"},
        {"/* \xA1\xA1 */\n", SourceEncoding::EucJp, false, "a full-width space, or ｡｡"},
        {"/* \xA5\xA8\xA5\xE9\xA1\xBC */\n", SourceEncoding::EucJp, false, "エラー"},
        {"\"\x8E\xA1\x8E\xC0\", \"\x8E\xC0\",\n", SourceEncoding::EucJp, false, "half-width kana in EUC-JP"},
        {"/* \x8F\xB0\xA1\xA4\xA2 */\n", SourceEncoding::EucJp, false, "JIS X 0212 丂, then あ"},
        {"// \xC3\xBD\n", SourceEncoding::Cp932, false, "ﾃｽ, or a rare kanji"},
        {"// \xCC\xA7\xB2\xD9\n", SourceEncoding::Cp932, false, "ﾌｧｲﾙ"},
        {"// \xC3\xDE\xB0\xC0\n", SourceEncoding::Cp932, false, "ﾃﾞｰﾀ"},
        {"// \x95\xCF\x8A\xB7\x95\x5C\nint x;\n", SourceEncoding::Cp932, false, "変換表: 5C ends the line"},
        {"// \x83\x5C\n", SourceEncoding::Cp932, false, "ソ"},
        {" * Bj\xF6rn Ekwall\n", SourceEncoding::Cp932, true, "Latin-1: F6 72 is a user-defined CP932 pair"},
        {"/* caf\xE9 */\n", SourceEncoding::Cp932, true, "Latin-1: neither reading holds"},
        {"/* G\xC3\xB6ran */\n", SourceEncoding::Utf8, false, "UTF-8 as before"},
        {"/* \x1B$B0l\x1B(B */\n", SourceEncoding::Iso2022Jp, false, "一 in ISO-2022-JP"},
        {"/* \x1B$B0 */\n", SourceEncoding::Ascii, true, "a kanji escape cut short"},
        {"puts(\"\x1B[1mbold\");\n", SourceEncoding::Ascii, false, "a terminal's escape"},
    };
    for (const auto& c : cases) {
        bool assumed = !c.assumed;
        EXPECT_EQ(EncodingName(c.encoding), std::string(EncodingName(DetectSourceEncoding(c.bytes, &assumed))))
            << c.why;
        EXPECT_EQ(c.assumed, assumed) << c.why;
    }
}

TEST(SourceEncodingTest, JapaneseEncodingsKeepTheirLinesAndNameWhatTheyCannotCopy)
{
    const struct {
        QByteArray bytes;
        InputEncoding choice;
        bool strict;
        QByteArray copy;  // empty for a problem
        QString text;     // the notice or the problem
    } cases[] = {
        // A kanji run left open over line ends: the breaks stay where they were.
        {"\x1B$B0l\n0l\x1B(B\r\nx\n", InputEncoding::Auto, false, "\x88\xEA\n\x88\xEA\r\nx\n", QString()},
        // Half-width kana, JIS X 0212 (no CP932 form), a pair JIS leaves unassigned (row 9).
        {"\x8E\xB1\n\x8F\xB0\xA1\xA4\xA2\n\xA9\xA1\xA4\xA2\n", InputEncoding::Auto, false,
         "\xB1\n\x81\xAC\x82\xA0\n\x81\xAC\x82\xA0\n",
         "Shift_JIS (CP932) にない文字 2 個を「〓」に置き換えて解析しました (最初は 2 行目の U+4E02「丂」)。"},
        {"x\n\xA9\xA1\xA4\xA2\n", InputEncoding::EucJp, false, "x\n\x81\xAC\x82\xA0\n",
         "Shift_JIS (CP932) にない文字 1 個を「〓」に置き換えて解析しました (最初は 2 行目の EUC-JP で未定義のバイト列 A9 A1)。"},
        {"x\n\x1B$B)!\x1B(B\n", InputEncoding::Auto, false, "x\n\x81\xAC\n",
         "Shift_JIS (CP932) にない文字 1 個を「〓」に置き換えて解析しました (最初は 2 行目の ISO-2022-JP で未定義のバイト列 29 21)。"},
        {"x\n\xA9\xA1\n", InputEncoding::EucJp, true, "",
         "2 行目の EUC-JP で未定義のバイト列 A9 A1 は Shift_JIS (CP932) に変換できません。"},
        // Forced on bytes that are not of the encoding.
        {"a\n\x82\xA0\n", InputEncoding::EucJp, false, "", "2 行目が EUC-JP として正しくありません。"},
        {"a\n\x1B$B0l\x1B(B\n\xA4\xA2\n", InputEncoding::Iso2022Jp, false, "",
         "3 行目が ISO-2022-JP として正しくありません。"},
        {"/* \x82\xA0 */\n", InputEncoding::Cp932, false, "/* \x82\xA0 */\n", QString()},
        // Neither reading: analysed as before, and said so.
        {"caf\xE9\n", InputEncoding::Auto, false, "caf\xE9\n",
         "文字コードを判別できませんでした。Shift_JIS (CP932) とみなして解析しました。"},
    };
    for (const auto& c : cases) {
        const SourceCopy copy = MakeSourceCopy(c.bytes, c.choice, c.strict);
        EXPECT_EQ(c.copy, copy.bytes) << c.bytes.toHex(' ').constData();
        const QString said = copy.problem != CopyProblem::None ? ProblemText(copy)
                             : copy.assumed                    ? AssumedNotice(copy)
                                                               : ReplacedNotice(copy);
        EXPECT_EQ(c.text, said) << c.bytes.toHex(' ').constData();
    }
}

// Long texts go to iconv in pieces: characters cut at a piece's end, and a stand-in every few
// bytes, come out as they would from one piece.
TEST(SourceEncodingTest, LongTextsConvertWholeAcrossPieces)
{
    const struct {
        QByteArray line;
        QByteArray copied;
    } cases[] = {
        {"\xE3\x81\x82\xF0\x9F\x98\x80\xC3\xA9x\n", "\x82\xA0\x81\xAC\x81\xACx\n"},  // あ, 😀, é in UTF-8
        {"\xA4\xA2\xA9\xA1\x8E\xB1x\n", "\x82\xA0\x81\xAC\xB1x\n"},  // あ, an empty pair, ｱ in EUC-JP
    };
    for (const auto& c : cases) {
        const SourceCopy copy = MakeSourceCopy("/* x */\n" + c.line.repeated(3000), InputEncoding::Auto, false);
        EXPECT_EQ("/* x */\n" + c.copied.repeated(3000), copy.bytes) << c.line.toHex(' ').constData();
        EXPECT_EQ(3000 * (c.line.startsWith('\xE3') ? 2 : 1), copy.replaced);
        EXPECT_EQ(2, copy.replacedLine);
    }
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

// ¥ and ‾ have no CP932 form of their own: iconv's 0x5C and 0x7E would be a backslash and a
// tilde to the analysis, so they become 〓 from every encoding that reaches them, and a lone
// CR ends a line in the copy as it does for a compiler. Nothing else changes.
TEST(SourceEncodingTest, LookalikesAndLoneCrsNeverChangeWhatTheCopyMeans)
{
    const QByteArray yen = "printf(\"\xC2\xA5\"); gets(b);\n/* \xE2\x80\xBE */\n";
    const QByteArray yenCopy = "printf(\"\x81\xAC\"); gets(b);\n/* \x81\xAC */\n";
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray yen16 = utf16.encode(QString::fromUtf8(yen));
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray copy;
        int replaced;
        int replacedLine;
    } cases[] = {
        {"yen and overline, UTF-8", yen, yenCopy, 2, 1},
        {"yen and overline, UTF-16", yen16, yenCopy, 2, 1},
        // Counted with the rest, the first by line.
        {"after an emoji", "/* \xF0\x9F\x98\x80 */\n\"\xC2\xA5\";\n", "/* \x81\xAC */\n\"\x81\xAC\";\n", 2, 1},
        {"before an emoji", "\"\xC2\xA5\";\n/* \xF0\x9F\x98\x80 */\n", "\"\x81\xAC\";\n/* \x81\xAC */\n", 2, 1},
        // CP932's own 0x5C and 0x7E are what they are.
        {"CP932 backslash", "\"\\\\\"; /* \x82\xA0 ~ */\n", "\"\\\\\"; /* \x82\xA0 ~ */\n", 0, 0},
        {"lone CR", "char b[8];\r strcpy(b, b);\n gets(b);\r", "char b[8];\n strcpy(b, b);\n gets(b);\n", 0, 0},
        {"CR-only UTF-8", "/* \xE3\x81\x82 */\rint a;\r", "/* \x82\xA0 */\nint a;\n", 0, 0},
        {"CR LF stays", "int a;\r\nint b;\r\n\r\n", "int a;\r\nint b;\r\n\r\n", 0, 0},
        {"CR CR LF", "int a;\r\r\nint b;\n", "int a;\n\r\nint b;\n", 0, 0},
        // JIS X 0213 plane 2: one 〓 each, the rest of the file still ISO-2022-JP.
        {"plane 2", "/* \x1B$B0l\x1B$(P!!\x1B(B */ gets(b);\n/* \x1B$B0l\x1B(B */\n",
         "/* \x88\xEA\x81\xAC */ gets(b);\n/* \x88\xEA */\n", 1, 1},
        {"plane 2 later", "/* \x1B$B0l\x1B(B */\n/* \x1B$(P!!!\"\x1B(B */\n",
         "/* \x88\xEA */\n/* \x81\xAC\x81\xAC */\n", 2, 2},
    };
    for (const auto& c : cases) {
        const SourceCopy copy = MakeSourceCopy(c.bytes, InputEncoding::Auto, false);
        EXPECT_EQ(CopyProblem::None, copy.problem) << c.name;
        EXPECT_EQ(c.copy, copy.bytes) << c.name;
        EXPECT_EQ(c.replaced, copy.replaced) << c.name;
        EXPECT_EQ(c.replacedLine, copy.replacedLine) << c.name;
    }
    EXPECT_EQ(QStringLiteral(
                  "Shift_JIS (CP932) にない文字 2 個を「〓」に置き換えて解析しました (最初は 1 行目の U+00A5「¥」)。"),
              ReplacedNotice(MakeSourceCopy(yen, InputEncoding::Auto, false)));
    EXPECT_EQ(QStringLiteral("1 行目の文字 U+00A5「¥」は Shift_JIS (CP932) に変換できません。"),
              ProblemText(MakeSourceCopy(yen, InputEncoding::Auto, true)));
    EXPECT_EQ(QStringLiteral("2 行目の ISO-2022-JP で未定義のバイト列 21 21 は Shift_JIS (CP932) に変換できません。"),
              ProblemText(MakeSourceCopy("/* \x1B$B0l\x1B(B */\n/* \x1B$(P!!\x1B(B */\n", InputEncoding::Auto, true)));
}

// Every character of Unicode and of EUC-JP, each on its own line: none may land on an ASCII
// byte in the copy, since those bytes are C's quotes, backslash and operators.
TEST(SourceEncodingTest, NoCharacterOutsideAsciiBecomesAnAsciiByte)
{
    QString unicode;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            unicode += QString::fromUcs4(&c, 1) + QLatin1Char('\n');
    QByteArray euc;
    for (int a = 0xA1; a <= 0xFE; ++a)
        for (int b = 0xA1; b <= 0xFE; ++b) {
            const char pair[] = {static_cast<char>(a), static_cast<char>(b), '\n'};
            const char triple[] = {'\x8F', static_cast<char>(a), static_cast<char>(b), '\n'};
            euc.append(pair, 3).append(triple, 4);
        }
    for (int b = 0xA1; b <= 0xDF; ++b)
        euc.append('\x8E').append(static_cast<char>(b)).append('\n');
    const struct {
        const char* name;
        QByteArray bytes;
        InputEncoding choice;
    } tables[] = {{"Unicode", unicode.toUtf8(), InputEncoding::Utf8}, {"EUC-JP", euc, InputEncoding::EucJp}};
    for (const auto& t : tables) {
        const SourceCopy copy = MakeSourceCopy(t.bytes, t.choice, false);
        ASSERT_EQ(CopyProblem::None, copy.problem) << t.name;
        const QList<QByteArray> lines = copy.bytes.split('\n');
        ASSERT_EQ(t.bytes.count('\n') + 1, lines.size()) << t.name;
        int ascii = 0;
        for (const QByteArray& line : lines) {
            // A trail byte may lie in ASCII's range; a character of its own may not.
            bool single = false;
            for (qsizetype i = 0; i < line.size(); ++i) {
                const auto byte = static_cast<unsigned char>(line[i]);
                if (IsCp932LeadByte(byte))
                    ++i;
                else
                    single = single || byte < 0x80;
            }
            if (single && ++ascii < 5)
                ADD_FAILURE() << t.name << ": " << line.toHex(' ').constData();
        }
        EXPECT_EQ(0, ascii) << t.name;
    }
}

}  // namespace
