// Input encodings: UTF-8 sources are analysed as Shift_JIS with their line numbers kept.
#include "runner_harness.h"

#include <QJsonArray>
#include <QStringEncoder>
#include <iterator>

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
        {{"u.c"}, true},    {{"--input-encoding", "utf-8", "u.c"}, true},  {{"bom.c"}, true},
        {{"crlf.c"}, true}, {{"--input-encoding", "cp932", "u.c"}, false},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"--ng-only"} + c.args);
        EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
        const QString file = c.args.last();
        const QStringList lines = NgLines(o.out);
        EXPECT_TRUE(lines.contains(file + ":6: [item 164] gets 関数が見つかりました")) << o.out.toStdString();
        EXPECT_EQ(c.fullWidthSpaceFound, lines.contains(file + ":4: [item 24] 全角スペースが見つかりました。"))
            << c.args.join(' ').toStdString() << "\n"
            << o.out.toStdString();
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
        {QStringList{"--unmappable", "error", "emoji.c", "good.c"}, "emoji.c", "unconvertible",
         "3 行目の文字 U+1F600「😀」は Shift_JIS (CP932) に変換できません。"},
        {QStringList{"--unmappable=error", "accent.c", "good.c"}, "accent.c", "unconvertible",
         "1 行目の文字 U+00E9「é」は Shift_JIS (CP932) に変換できません。"},
        {QStringList{"--input-encoding", "utf-8", "sjis.c", "good.c"}, "sjis.c", "not-utf8",
         "3 行目が UTF-8 として正しくありません。"},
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

// What the analysis finds in a source with ¥ or ‾ (no CP932 form of their own), a lone CR, or
// a JIS X 0213 plane-2 character is what it finds in its twin with 〓 and LF: none becomes a
// backslash, a tilde or a line joined to the next, and one rare character loses no file.
TEST_F(RunnerEncodingTest, LookalikesLoneCrsAndPlane2ChangeNothingFound)
{
    const QByteArray body = "int main(void)\n{\n    char b[8];\n    printf(\"X\"); gets(b); puts(\"\\\"\");\n"
                            "    return 0;\n}\n/* e */\n";
    const auto with = [&body](const char* x) { return "/* c */\n" + QByteArray(body).replace("X", x); };
    const QByteArray geta = with("\xE3\x80\x93");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray crSource = "/* c */\nint main(void)\n{\n    char b[8];\r    strcpy(b, b);\n    gets(b);\n"
                                "    return 0;\n}\n/* e */\n";
    const QByteArray plane2Body = "int main(void)\n{\n    char b[8];\n    gets(b);\n    return 0;\n}\n/* e */\n";
    const struct {
        const char* name;
        QByteArray source;
        QByteArray twin;
    } cases[] = {
        {"yen", with("\xC2\xA5"), geta},
        {"overline", with("\xE2\x80\xBE"), geta},
        {"yen in UTF-16", utf16.encode(QString::fromUtf8(with("\xC2\xA5"))), geta},
        {"yen alone", "/* c */\nvoid f(void)\n{\n    printf(\"\xC2\xA5\");\n}\n/* e */\n",
         "/* c */\nvoid f(void)\n{\n    printf(\"\xE3\x80\x93\");\n}\n/* e */\n"},
        {"lone CR", crSource, QByteArray(crSource).replace('\r', '\n')},
        {"CR only", QByteArray(crSource).replace('\n', '\r'), QByteArray(crSource).replace('\r', '\n')},
        {"plane 2", "/* \x1B$B0l\x1B$(P!!\x1B(B */\n" + plane2Body, "/* \xE4\xB8\x80\xE3\x80\x93 */\n" + plane2Body},
    };
    QStringList names;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        Write(QStringLiteral("c%1.c").arg(i), cases[i].source);
        Write(QStringLiteral("t%1.c").arg(i), cases[i].twin);
        names << QStringLiteral("c%1.c").arg(i) << QStringLiteral("t%1.c").arg(i);
    }
    const QJsonArray files = RunJson(names, 1)["files"].toArray();
    ASSERT_EQ(names.size(), files.size());
    const auto found = [](const QJsonValue& file) {
        QList<QPair<int, int>> items;
        for (const QJsonValue& item : file["items"].toArray())
            for (const QJsonValue& f : item["findings"].toArray())
                items.append({item["number"].toInt(), f["line"].toInt()});
        return items;
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const QJsonValue source = files[2 * static_cast<qsizetype>(i)];
        const QJsonValue twin = files[2 * static_cast<qsizetype>(i) + 1];
        EXPECT_EQ("ok", source["status"].toString()) << cases[i].name;
        EXPECT_EQ("ok", twin["status"].toString()) << cases[i].name;
        EXPECT_EQ(found(twin), found(source)) << cases[i].name;
        const bool hasGets = QByteArray(cases[i].name) != "yen alone";
        EXPECT_EQ(hasGets, found(twin).contains(QPair<int, int>(164, QByteArray(cases[i].name).contains("CR") ? 6 : 5)))
            << cases[i].name;
    }
}

TEST_F(RunnerEncodingTest, TheAssumedEncodingAndWhatWasReplacedAreSaid)
{
    Write("kana.c", "/* \xC3\xBD */\nint a;\n");                           // ﾃｽ in CP932, ý in UTF-8
    Write("sign.c", "/* \xC2\xA9 2024 */\nint a;\n/* \xE2\x88\x86 */\n");  // ©, then ∆ on line 3
    Write("u16.c", QStringLiteral("/* x */\nint main(void) { char s[4]; gets(s); return 0; }\n/* e */\n")
                       .toUtf8()
                       .prepend("\xEF\xBB\xBF"));
    {
        // UTF-16LE with a mark, made from the UTF-8 text above.
        const QString text = QString::fromUtf8(Read("u16.c").mid(3));
        QByteArray utf16("\xFF\xFE");
        for (QChar c : text)
            utf16 += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) +
                     QByteArray(1, static_cast<char>(c.unicode() >> 8));
        Write("u16.c", utf16);
    }
    const char nul[] = "/* n */\nint a; \0 char s[4]; gets(s);\n/* e */\n";
    Write("nul.c", QByteArray(nul, sizeof nul - 1));

    const QJsonArray files = RunJson({"kana.c", "sign.c", "u16.c", "nul.c"}, 1)["files"].toArray();
    ASSERT_EQ(4, files.size());
    const struct {
        const char* encoding;
        QStringList notices;
    } expected[] = {
        {"cp932", {}},
        {"utf-8",
         {"Shift_JIS (CP932) にない文字 2 個を「〓」に置き換えて解析しました (最初は 1 行目の U+00A9「©」)。"}},
        {"utf-16le", {}},
        {"ascii", {"2 行目に NUL 文字があります。その行の NUL より後ろはどの解析項目からも見えません。"}},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ("ok", files[i]["status"].toString()) << i;
        EXPECT_EQ(expected[i].encoding, files[i]["encoding"].toString()) << i;
        QStringList notices;
        for (const QJsonValue& notice : files[i]["notices"].toArray())
            notices << notice.toString();
        EXPECT_EQ(expected[i].notices, notices) << i;
    }
    // The UTF-16 file's gets is found on its line; the one behind the NUL is not.
    auto getsLines = [](const QJsonValue& file) {
        QList<int> lines;
        for (const QJsonValue& item : file["items"].toArray())
            if (item["number"].toInt() == 164)
                for (const QJsonValue& finding : item["findings"].toArray())
                    lines << finding["line"].toInt();
        return lines;
    };
    EXPECT_EQ(QList<int>{2}, getsLines(files[2]));
    EXPECT_EQ(QList<int>{}, getsLines(files[3]));

    // Standard error says the same, with -v the encoding of each file.
    const Outcome verbose = Run({"-v", "--ng-only", "kana.c", "sign.c"});
    EXPECT_TRUE(verbose.err.contains("kana.c: 文字コード cp932\n")) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains("sign.c: 文字コード utf-8\n"));
    EXPECT_TRUE(verbose.err.contains("sign.c: Shift_JIS (CP932) にない文字 2 個")) << verbose.err.toStdString();

    // SARIF: a warning notification that leaves the run successful.
    const Outcome sarif = Run({"--format", "sarif", "sign.c"});
    const QJsonObject invocation = Get(QJsonDocument::fromJson(sarif.out).object(), "runs/0/invocations/0").toObject();
    EXPECT_TRUE(invocation["executionSuccessful"].toBool());
    EXPECT_EQ("warning", Get(invocation, "toolExecutionNotifications/0/level").toString());
    EXPECT_TRUE(Get(invocation, "toolExecutionNotifications/0/message/text").toString().contains("「〓」"));
}

// The fixture table (tests/fixtures/encodings/table): each source in UTF-8, CP932, EUC-JP and
// ISO-2022-JP gives the same findings, messages and quoted lines, and is named right.
TEST_F(RunnerEncodingTest, JapaneseEncodingsGiveWhatTheirUtf8TwinGives)
{
    const QStringList sources = {"conversion_table", "kana_messages", "short_comment"};
    const QStringList encodings = {"utf-8", "cp932", "euc-jp", "iso-2022-jp"};
    for (const QString& source : sources)
        for (const QString& encoding : encodings) {
            QFile fixture(QStringLiteral(VELTRO_FIXTURES "/encodings/table/%1/%2.c").arg(source, encoding));
            ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
            Write(source + "/" + encoding + ".c", fixture.readAll());
        }

    QMap<QString, QJsonArray> items;
    for (const QJsonValue& file : RunJson(sources, 1)["files"].toArray()) {
        const QString path = file["path"].toString();
        EXPECT_EQ("ok", file["status"].toString()) << path.toStdString();
        EXPECT_EQ(path.section('/', 1).chopped(2), file["encoding"].toString()) << path.toStdString();
        EXPECT_EQ(QJsonArray(), file["notices"].toArray()) << path.toStdString();
        items[path] = file["items"].toArray();
    }
    ASSERT_EQ(12, items.size());

    // The HTML report quotes each finding's line as analysed.
    ASSERT_EQ(1, Run(QStringList{"--format", "html", "-o", "report.html"} + sources).exitCode);
    const QString html = QString::fromUtf8(Read("report.html"));
    QMap<QString, QStringList> quoted;
    for (const QString& section : html.split(QStringLiteral("<section class=\"file\"")).mid(1)) {
        const QString path = section.section(QStringLiteral("<h2>"), 1).section(QStringLiteral("</h2>"), 0, 0);
        for (const QString& pre : section.split(QStringLiteral("<pre class=\"src\">")).mid(1))
            quoted[path] << pre.section(QStringLiteral("</pre>"), 0, 0);
    }

    for (const QString& source : sources) {
        const QString twin = source + "/utf-8.c";
        EXPECT_FALSE(items[twin].isEmpty()) << twin.toStdString();
        EXPECT_FALSE(quoted[twin].isEmpty()) << twin.toStdString();
        for (const QString& encoding : encodings) {
            const QString path = source + "/" + encoding + ".c";
            EXPECT_EQ(items[twin], items[path]) << path.toStdString();
            EXPECT_EQ(quoted[twin], quoted[path]) << path.toStdString();
        }
    }
    EXPECT_TRUE(
        quoted["conversion_table/euc-jp.c"].contains(QStringLiteral("    gets(buf); /* 入力を読む（危険な関数） */")));
}

TEST_F(RunnerEncodingTest, EucJpThatPairsBadlyAsCp932IsReadAndAGuessIsSaid)
{
    Write("e.c", "/* \"\xB0\xEC\" */\nint x;\n");            // 一 in EUC-JP: EC 22 is no CP932 pair
    Write("latin1.c", "/* Bj\xF6rn, caf\xE9 */\nint x;\n");  // neither reading holds
    Write("sjis.c", "/* \x93\xFA\x96\x7B */\nint x;\n");     // 日本 in CP932
    const QJsonArray files = RunJson({"e.c", "latin1.c", "sjis.c"}, 1)["files"].toArray();
    ASSERT_EQ(3, files.size());
    const QString guess =
        QStringLiteral("文字コードを判別できませんでした。Shift_JIS (CP932) とみなして解析しました。");
    const struct {
        const char* encoding;
        QJsonArray notices;
    } expected[] = {{"euc-jp", {}}, {"cp932", {guess}}, {"cp932", {}}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ("ok", files[i]["status"].toString()) << i;
        EXPECT_EQ(expected[i].encoding, files[i]["encoding"].toString()) << i;
        EXPECT_EQ(expected[i].notices, files[i]["notices"].toArray()) << i;
    }
    const Outcome text = Run({"--ng-only", "latin1.c"});
    EXPECT_TRUE(text.err.contains(("latin1.c: " + guess).toUtf8())) << text.err.toStdString();
    const Outcome sarif = Run({"--format", "sarif", "latin1.c"});
    const QJsonObject invocation = Get(QJsonDocument::fromJson(sarif.out).object(), "runs/0/invocations/0").toObject();
    EXPECT_EQ(guess, Get(invocation, "toolExecutionNotifications/0/message/text").toString());

    // Forced: the file's bytes must be of the encoding named.
    struct Case {
        QStringList args;
        QString status;
        QString message;
    } cases[] = {
        {{"--input-encoding", "euc-jp", "e.c"}, "ok", ""},
        {{"--input-encoding", "EUC-JP", "sjis.c"}, "undecodable", "1 行目が EUC-JP として正しくありません。"},
        {{"--input-encoding", "iso-2022-jp", "sjis.c"}, "undecodable", "1 行目が ISO-2022-JP として正しくありません。"},
    };
    for (const Case& c : cases) {
        const QJsonObject root = RunJson(c.args, c.status == "ok" ? 1 : 2);
        EXPECT_EQ(c.status, Get(root, "files/0/status").toString()) << c.args.join(' ').toStdString();
        EXPECT_EQ(c.message, Get(root, "files/0/message").toString()) << c.args.join(' ').toStdString();
    }
}

}  // namespace
