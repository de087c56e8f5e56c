// Input encodings: UTF-8 sources are analysed as Shift_JIS with their line numbers kept.
#include "runner_harness.h"

#include <QJsonArray>

namespace {

using RunnerEncodingTest = RunnerTest;

// A full-width space (U+3000) on line 4 and gets on line 6, after UTF-8 comments on lines 1-3.
const QByteArray kUtf8Source = "/* 日本語のコメント */\n/* 二行目 */\n/* ～ 三行目 */\nint a;\xE3\x80\x80\n"
                               "int main(void)\n{ char s[4]; gets(s); return 0; }\n/* 終わり */\n";

QStringList NgLines(const QByteArray& out)
{
    QStringList lines;
    for (const QByteArray& line : out.split('\n'))
        if (line.contains("[item "))
            lines << QString::fromUtf8(line);
    return lines;
}

TEST_F(RunnerEncodingTest, Utf8SourcesKeepTheirLineNumbers)
{
    Write("u.c", kUtf8Source);
    Write("bom.c", "\xEF\xBB\xBF" + kUtf8Source);
    Write("crlf.c", QByteArray(kUtf8Source).replace("\n", "\r\n"));
    struct Case {
        QStringList args;
        bool fullWidthSpaceFound;  // only a CP932 copy holds the CP932 full-width space
    } cases[] = {
        {{"u.c"}, true},
        {{"--input-encoding", "utf-8", "u.c"}, true},
        {{"bom.c"}, true},
        {{"crlf.c"}, true},
        {{"--input-encoding", "cp932", "u.c"}, false},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"--ng-only"} + c.args);
        EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
        const QString file = c.args.last();
        const QStringList lines = NgLines(o.out);
        EXPECT_TRUE(lines.contains(file + ":6: [item 164] gets 関数が見つかりました")) << o.out.toStdString();
        EXPECT_EQ(c.fullWidthSpaceFound, lines.contains(file + ":4: [item 24] 全角スペースが見つかりました。"))
            << c.args.join(' ').toStdString() << "\n" << o.out.toStdString();
        // The last line's comment is seen: the line count is unchanged.
        EXPECT_FALSE(o.out.contains("[item 95]")) << o.out.toStdString();
    }
}

TEST_F(RunnerEncodingTest, UnconvertibleOrInvalidTextIsAClearPerFileError)
{
    // U+1F600 has no Shift_JIS form; U+00E9 neither.
    Write("emoji.c", "/* ok */\nint a;\n/* \xF0\x9F\x98\x80 */\nint b;\n");
    Write("accent.c", "/* caf\xC3\xA9 */\nint a;\n");
    // CP932 bytes ("日本" = 93 FA 96 7B) are no UTF-8.
    Write("sjis.c", "/* ok */\nint a;\n/* \x93\xFA\x96\x7B */\n");
    Write("good.c", kUtf8Source);
    struct Case {
        QStringList args;
        QString file;
        QString status;
        QString message;
    } cases[] = {
        {QStringList{"--unmappable", "error", "emoji.c", "good.c"}, "emoji.c", "unconvertible", "3 行目の文字 U+1F600「😀」は Shift_JIS (CP932) に変換できません。"},
        {QStringList{"--unmappable=error", "accent.c", "good.c"}, "accent.c", "unconvertible", "1 行目の文字 U+00E9「é」は Shift_JIS (CP932) に変換できません。"},
        {QStringList{"--input-encoding", "utf-8", "sjis.c", "good.c"}, "sjis.c", "not-utf8", "3 行目が UTF-8 として正しくありません。"},
    };
    for (const Case& c : cases) {
        const QJsonObject root = RunJson(c.args, 2);
        const QJsonArray files = root["files"].toArray();
        ASSERT_EQ(2, files.size());
        EXPECT_EQ(c.file, files[0]["path"].toString());
        EXPECT_EQ(c.status, files[0]["status"].toString());
        EXPECT_EQ(c.message, files[0]["message"].toString());
        EXPECT_TRUE(files[0]["score"].isNull());
        // The other file of the run is analysed as usual.
        EXPECT_EQ("ok", files[1]["status"].toString());
    }
    // In auto mode, bytes that are not UTF-8 are taken as CP932 and analysed.
    EXPECT_EQ("ok", Get(RunJson(QStringList{"sjis.c"}, 0), "files/0/status").toString());
}

} // namespace
