#include "core_test_support.h"
#include "source_saving.h"

#include <QStringEncoder>

namespace {

QByteArray Utf16(const char* text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(text));
}

// A save writes back every line the user left as it was, byte for byte with its line end,
// including codes with more than one form and bytes that do not decode; only edited lines are
// encoded again, and nothing edited gives the file's own bytes.
TEST(SourceSavingTest, OnlyEditedLinesAreEncodedAgain)
{
    const struct {
        const char* name;
        SourceEncoding encoding;
        QByteArray bytes;
        const char* from;  // the edit: the first line `from` becomes `to`
        const char* to;
        QByteArray saved;
    } cases[] = {
        // NEC and IBM duplicates (87 90 / 81 E0, ED 40 / FA 5C), a byte CP932 lacks, mixed ends.
        {"CP932", SourceEncoding::Cp932, "int a;\r\n/* \x87\x90 \xED\x40 */\n/* \xFF */\rx;\r\n", "x;", "y;",
         "int a;\r\n/* \x87\x90 \xED\x40 */\n/* \xFF */\ry;\r\n"},
        {"CP932, edited next to a duplicate", SourceEncoding::Cp932, "x;\n/* \x87\x90 */\n", "x;", "\xE2\x89\x92;",
         "\x81\xE0;\n/* \x87\x90 */\n"},
        // A line added takes the file's most common line end.
        {"CP932, a line added", SourceEncoding::Cp932, "a;\r\nb;\nx;\r\n", "x;", "x;\nz;", "a;\r\nb;\nx;\r\nz;\r\n"},
        {"lines removed", SourceEncoding::Cp932, "a;\rb;\rc;\r", "b;\nc;", "c;", "a;\rc;\r"},
        {"the last line end removed", SourceEncoding::Cp932, "a;\nb;\n", "b;\n", "b;", "a;\nb;"},
        {"EUC-JP", SourceEncoding::EucJp, "/* \x8F\xA2\xB7 */\nx;\n", "x;", "y;", "/* \x8F\xA2\xB7 */\ny;\n"},
        {"ISO-2022-JP", SourceEncoding::Iso2022Jp, "/* \x1B$@0l\x1B(J */\nx;\n", "x;", "y;",
         "/* \x1B$@0l\x1B(J */\ny;\n"},
        // A kanji run left open over a line end: the kept line after the edited one gets its set
        // selected again.
        {"ISO-2022-JP, a run over lines", SourceEncoding::Iso2022Jp, "\x1B$B0l\n0l\x1B(B\nx;\n", "\xE4\xB8\x80",
         "\xE4\xBA\x8C", "\x1B$BFs\x1B(B\n\x1B$B0l\x1B(B\nx;\n"},
        {"UTF-8 with a mark", SourceEncoding::Utf8,
         "\xEF\xBB\xBF"
         "a;\r\nb;\nc;",
         "b;", "B;",
         "\xEF\xBB\xBF"
         "a;\r\nB;\nc;"},
        {"UTF-16LE", SourceEncoding::Utf16Le, Utf16("a;\r\nb;\n\xE3\x81\x82\r"), "b;", "B;",
         Utf16("a;\r\nB;\n\xE3\x81\x82\r")},
    };
    for (const auto& c : cases) {
        const EditableSource source(c.bytes, c.encoding);
        QByteArray saved;
        ASSERT_TRUE(source.Save(source.Text(), &saved)) << c.name;
        EXPECT_EQ(c.bytes.toHex(' '), saved.toHex(' ')) << c.name << ": nothing edited";
        QString edited = source.Text();
        const qsizetype at = edited.indexOf(QString::fromUtf8(c.from));
        ASSERT_GE(at, 0) << c.name;
        edited.replace(at, QString::fromUtf8(c.from).size(), QString::fromUtf8(c.to));
        ASSERT_NE(source.Text(), edited) << c.name;
        ASSERT_TRUE(source.Save(edited, &saved)) << c.name;
        EXPECT_EQ(c.saved.toHex(' '), saved.toHex(' ')) << c.name;
        // And it reads back as the text the user sees.
        EXPECT_EQ(edited, EditableSource(saved, c.encoding).Text()) << c.name;
    }
}

TEST(SourceSavingTest, ACharacterTheEncodingLacksIsNamedWithItsLine)
{
    const EditableSource source("a;\nb;\n", SourceEncoding::Cp932);
    QByteArray saved = "untouched";
    int line = 0;
    QString character;
    EXPECT_FALSE(source.Save(QStringLiteral("a;\nb; /* \U0001F600 */\n"), &saved, &line, &character));
    EXPECT_EQ(2, line);
    EXPECT_EQ(QStringLiteral("\U0001F600"), character);
    EXPECT_EQ("untouched", saved);
}

}  // namespace
