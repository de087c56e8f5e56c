// Findings accepted in the source, and the compiler-style output that leaves them out.
#include "runner_harness.h"

#include "sjis.h"

namespace {

using RunnerSuppressTest = RunnerTest;

// A Japanese comment first, so that both encodings carry multi-byte text; `body` holds gets,
// which shares its line with a second statement (item 85) that a suppression of 164 must keep.
QByteArray Source(const char* top, const char* body)
{
    return QByteArray(top) + "\nint main(void)\n{\n    char b[8];\n" +
           QByteArray(body).replace("gets(b);", "b[1] = 0; gets(b);") + "    return 0;\n}\n/* 終わり */\n";
}

// The "suppressed" mark of the file's first finding of `item`, "" when it has none.
std::string Mark(const QJsonObject& root, const QString& path, int item);
// The function returns "no finding" or "no file" when there is nothing to read, so a check that
// expects "" fails instead of passing. An absent "suppressed" key reads as "", because
// QJsonValue::toString returns an empty string for undefined values.
QString MarkText(const QJsonObject& root, const QString& path, int item)
{
    for (const QJsonValue& file : root["files"].toArray()) {
        if (file["path"].toString() != path)
            continue;
        // Only the first file with the path is searched. Items with an empty findings list are
        // skipped, and if no item matches, the result is "no finding".
        for (const QJsonValue& it : file["items"].toArray())
            if (it["number"].toInt() == item && !it["findings"].toArray().isEmpty())
                return it["findings"][0]["suppressed"].toString();
        return QStringLiteral("no finding");
    }
    return QStringLiteral("no file");
}

// Returning a std::string lets EXPECT_EQ compare it with string literals by value.
std::string Mark(const QJsonObject& root, const QString& path, int item)
{
    return MarkText(root, path, item).toStdString();
}

TEST_F(RunnerSuppressTest, EachFormInBothCommentStylesAndBothEncodings)
{
    const char* top = "/* 日本語のコメント */";
    // hidden says whether the gets finding must be marked inSource. The shown cases pin down each
    // form's reach: a lone comment covers only the next line, a comment after code covers only its
    // own line, a range lasts only until its end, and a directive inside a string literal or one
    // without item numbers covers nothing.
    struct Case {
        const char* name;
        QByteArray source;
        bool hidden;
    } cases[] = {
        {"trailing_line", Source(top, "    gets(b); // 確認済み veltro-ignore 164\n"), true},
        {"trailing_block", Source(top, "    gets(b); /* veltro-ignore 164 確認済み */\n"), true},
        {"alone_before", Source(top, "    // veltro-ignore 164\n    gets(b);\n"), true},
        {"block_ending_before", Source(top, "    /* 確認済み\n       veltro-ignore: 164 */\n    gets(b);\n"), true},
        {"list", Source(top, "    gets(b); // veltro-ignore 62, 164\n"), true},
        {"star", Source(top, "    gets(b); // veltro-ignore *\n"), true},
        {"range",
         Source(top, "    /* veltro-ignore-begin 164 */\n    b[0] = 0;\n    gets(b);\n"
                     "    /* veltro-ignore-end 164 */\n"),
         true},
        {"unclosed_range", Source(top, "    // veltro-ignore-begin 164\n    b[0] = 0;\n    gets(b);\n"), true},
        {"file", Source("/* 日本語 veltro-ignore-file 164 */", "    gets(b);\n"), true},
        {"other_item", Source(top, "    gets(b); // veltro-ignore 62\n"), false},
        {"two_lines_above", Source(top, "    // veltro-ignore 164\n    b[0] = 0;\n    gets(b);\n"), false},
        {"after_code_above", Source(top, "    b[0] = 0; // veltro-ignore 164\n    gets(b);\n"), false},
        {"range_closed_before",
         Source(top, "    // veltro-ignore-begin 164\n    b[0] = 0;\n"
                     "    // veltro-ignore-end 164\n    gets(b);\n"),
         false},
        {"in_a_string", Source(top, "    puts(\"// veltro-ignore 164\"); gets(b);\n"), false},
        {"no_items", Source(top, "    gets(b); // veltro-ignore\n"), false},
    };
    // Each case is written twice, once as UTF-8 and once converted to CP932. A source that the
    // conversion cannot carry stops the test.
    for (const Case& c : cases) {
        QByteArray sjis;
        ASSERT_TRUE(ToCp932(QString::fromUtf8(c.source), &sjis)) << c.name;
        Write(QStringLiteral("%1_utf8.c").arg(c.name), c.source);
        Write(QStringLiteral("%1_sjis.c").arg(c.name), sjis);
    }
    // All thirty files go through a single run, which exits with 1 for the findings that remain
    // reported.
    const QJsonObject root = RunJson({"."}, 1);
    for (const Case& c : cases)
        for (const char* encoding : {"utf8", "sjis"}) {
            // Files are named after the case and encoding, such as star_sjis.c, and each form must
            // give the same marks in both encodings.
            const QString path = QStringLiteral("%1_%2.c").arg(c.name, encoding);
            // The star form suppresses every item on its line, item 85 included, which is why it
            // alone expects inSource for item 85.
            EXPECT_EQ(c.hidden ? "inSource" : "", Mark(root, path, 164)) << c.name << " " << encoding;
            // Nothing else on the line is touched.
            EXPECT_EQ(std::string(c.name) == "star" ? "inSource" : "", Mark(root, path, 85))
                << c.name << " " << encoding;
        }
}

// A literal continued by a backslash runs on over its line end, and what is inside it is no
// comment: it neither opens a comment that swallows the lines after it nor holds a suppression.
TEST_F(RunnerSuppressTest, ContinuedLiteralsHoldNoCommentAndNoSuppression)
{
    const char* head = "/* c */\nint main(void)\n{\n    char b[8];\n";
    const struct {
        const char* name;
        QByteArray body;    // from line 5
        QList<int> hidden;  // lines of item 164
        QList<int> shown;
    } cases[] = {
        {"a comment opener in a continued literal",
         "    const char *g = \"src\\\n/*.c\";\n    gets(b); /* veltro-ignore 164 */\n    gets(b);\n",
         {7},
         {8}},
        {"continued twice",
         "    const char *g = \"a\\\nb\\\n/*.c\";\n    gets(b); // veltro-ignore 164\n    gets(b);\n",
         {8},
         {9}},
        {"not continued",
         "    const char *g = \"src/*.c\";\n    gets(b); /* veltro-ignore 164 */\n    gets(b);\n",
         {6},
         {7}},
        {"a directive inside a continued literal",
         "    const char *t = \"x\\\n// veltro-ignore 164\";\n    gets(b);\n",
         {},
         {7}},
        {"a directive after a continued literal",
         "    const char *t = \"x\\\n\"; // veltro-ignore 164\n    gets(b);\n",
         {},
         {7}},
    };
    // The file name is the case name with spaces turned into underscores, and it is rebuilt the
    // same way when the results are read.
    for (const auto& c : cases)
        Write(QStringLiteral("%1.c").arg(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))),
              head + c.body + "    return 0;\n}\n/* e */\n");
    const QJsonObject root = RunJson({"."}, 1);
    for (const auto& c : cases) {
        const QString path =
            QStringLiteral("%1.c").arg(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        QList<int> hidden, shown;
        for (const QJsonValue& file : root["files"].toArray())
            if (file["path"].toString() == path)
                for (const QJsonValue& item : file["items"].toArray())
                    if (item["number"].toInt() == 164)
                        for (const QJsonValue& f : item["findings"].toArray())
                            (f["suppressed"].toString().isEmpty() ? shown : hidden) << f["line"].toInt();
        EXPECT_EQ(c.hidden, hidden) << c.name;
        EXPECT_EQ(c.shown, shown) << c.name;
    }
}

TEST_F(RunnerSuppressTest, SuppressedFindingsLeaveTheExitCodeAndTheLineOutputs)
{
    // all.c suppresses every item across the whole file, while one.c suppresses only the gets line
    // and leaves BadSource's other findings reported.
    Write("all.c", "/* veltro-ignore-file * */\n" + BadSource());
    Write("one.c", QByteArray(BadSource()).replace("gets(b);", "gets(b); // veltro-ignore 164"));
    for (const char* format : {"gcc", "text"}) {
        const Outcome all = Run({"--format", format, "all.c"});
        // With everything suppressed the run passes with 0, and neither format prints a finding.
        EXPECT_EQ(0, all.exitCode) << format << all.err.toStdString();
        EXPECT_FALSE(all.out.contains("[NG]") || all.out.contains("warning:")) << format << all.out.toStdString();
        const Outcome one = Run({"--format", format, "one.c"});
        // one.c still fails with 1 for its switch finding, while gets is left out of the line
        // output.
        EXPECT_EQ(1, one.exitCode) << format;
        EXPECT_FALSE(one.out.contains("gets")) << format << one.out.toStdString();
        EXPECT_TRUE(one.out.contains("switch")) << format << one.out.toStdString();
    }
    // The score stays the file's own, as the program shows it.
    Write("plain.c", "/* no suppression here */\n" + BadSource());
    const QJsonObject root = RunJson({"all.c", "plain.c"}, 1);
    EXPECT_EQ(root["files"][0]["score"], root["files"][1]["score"]);
    // files[0] and files[1] are read as all.c and plain.c, the order given on the command line. In
    // all.c every finding is suppressed.
    EXPECT_EQ(root["files"][0]["findings"], root["files"][0]["suppressed"]);

    const QJsonObject sarif = QJsonDocument::fromJson(Run({"--format", "sarif", "one.c"}).out).object();
    int checked = 0;
    for (const QJsonValue& result : Get(sarif, "runs/0/results").toArray()) {
        // Only the V164 result carries an inSource suppression. On the other results the absent
        // suppression reads as "", and exactly one V164 result must be seen.
        const bool gets = result["ruleId"] == QStringLiteral("V164");
        EXPECT_EQ(gets ? "inSource" : "", result["suppressions"][0]["kind"].toString().toStdString());
        checked += gets ? 1 : 0;
    }
    EXPECT_EQ(1, checked);

    const QString html = QString::fromUtf8(Run({"--format", "html", "one.c"}).out);
    // The page shows the one suppressed finding as a list entry with its own class, with a
    // suppression marker after the message.
    EXPECT_EQ(1, html.count(QStringLiteral("<li class=\"suppressed\">"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("gets 関数が見つかりました (抑止)"))) << html.toStdString();
}

TEST_F(RunnerSuppressTest, ReportUnmatchedListsStaleSuppressionsAndFails)
{
    // The suppression on "return 0;" matches nothing in a clean file, so it is stale, while
    // used.c's file-wide star does match findings. The run passes with 0 unless --report-unmatched
    // lists the stale suppression at ok.c:5 and fails with 1.
    Write("ok.c", QByteArray(CleanSource()).replace("return 0;", "return 0; // veltro-ignore 164"));
    Write("used.c", "/* veltro-ignore-file * */\n" + BadSource());
    EXPECT_EQ(0, Run({"ok.c", "used.c"}).exitCode);
    const Outcome o = Run({"--report-unmatched", "ok.c", "used.c"});
    EXPECT_EQ(1, o.exitCode);
    EXPECT_TRUE(o.err.contains("ok.c:5: \"veltro-ignore 164\"")) << o.err.toStdString();
    EXPECT_FALSE(o.err.contains("used.c")) << o.err.toStdString();
}

// Still to the end of the file, as before, but never silently: a notice on standard error, in
// JSON and in SARIF, and a stale suppression when they are listed.
TEST_F(RunnerSuppressTest, ABeginWithoutItsEndSuppressesToTheEndAndSaysSo)
{
    Write("open.c", "/* top */\nint main(void)\n{\n    char b[8];\n    /* veltro-ignore-begin 164 */\n"
                    "    gets(b);\n    gets(b);\n    return 0;\n}\n/* end */\n");
    // The notice names the begin's line and says suppression lasts to the end of the file. The
    // same text must appear on standard error after the file name, in the JSON notices and as a
    // SARIF warning.
    const QString notice = QStringLiteral(
        "5 行の \"veltro-ignore-begin 164\" に対応する veltro-ignore-end がありません。ファイルの終わりまで抑止します。");
    const Outcome gcc = Run({"--format", "gcc", "open.c"});
    EXPECT_FALSE(gcc.out.contains("veltro-164")) << gcc.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(gcc.err).contains("open.c: " + notice)) << gcc.err.toStdString();

    // --report-unmatched also lists the open begin as a stale suppression and fails the run with
    // 1.
    const Outcome listed = Run({"--report-unmatched", "--format", "gcc", "open.c"});
    EXPECT_EQ(1, listed.exitCode);
    EXPECT_TRUE(listed.err.contains("open.c:5: \"veltro-ignore-begin 164\" に対応する veltro-ignore-end がありません"))
        << listed.err.toStdString();

    // The JSON run must exit as the gcc run did. Its two suppressed findings are the two gets
    // lines.
    const QJsonObject json = RunJson({"open.c"}, gcc.exitCode);
    EXPECT_EQ(QJsonArray{notice}, Get(json, "files/0/notices").toArray());
    EXPECT_EQ(2, Get(json, "summary/suppressed").toInt());
    const QJsonObject sarif = QJsonDocument::fromJson(Run({"--format", "sarif", "open.c"}).out).object();
    const QJsonValue note = Get(sarif, "runs/0/invocations/0/toolExecutionNotifications/0");
    EXPECT_EQ("warning", note["level"].toString());
    EXPECT_EQ(notice, note["message"]["text"].toString());
}

TEST_F(RunnerSuppressTest, ReportUnmatchedWritesControlCharactersOfNamesOut)
{
    // The file name holds ESC and BEL bytes. The stale list must write them as the text \x1B and
    // \x07, and no raw ESC byte may reach standard error.
    Write("x\x1B]0;t\x07.c", QByteArray(CleanSource()).replace("return 0;", "return 0; // veltro-ignore 164"));
    const Outcome o = Run({"--report-unmatched", "."});
    EXPECT_EQ(1, o.exitCode);
    EXPECT_TRUE(o.err.contains("x\\x1B]0;t\\x07.c:5: \"veltro-ignore 164\"")) << o.err.toStdString();
    EXPECT_FALSE(o.err.contains('\x1B'));
}

// Matching is linear: eighty thousand suppressed lines are one file among others, not a minute.
TEST_F(RunnerSuppressTest, EveryLineOfALargeFileMaySuppressItsFinding)
{
    // There are 80000 gets lines, each suppressed on its own line. --items 164,62 limits the run
    // to those two items, so every finding is suppressed, none is reported, and the run passes
    // with 0.
    QByteArray source = "/* top */\nint main(void)\n{\n    char b[8];\n";
    for (int i = 0; i < 80000; ++i)
        source += "    gets(b); // veltro-ignore 164\n";
    Write("big.c", source + "    return 0;\n}\n/* end */\n");
    const QJsonObject root = RunJson({"--items", "164,62", "big.c"}, 0);
    EXPECT_EQ(80000, Get(root, "summary/suppressed").toInt());
    EXPECT_EQ(0, Get(root, "summary/reported").toInt());
}

TEST_F(RunnerSuppressTest, GccFormatPutsWholeFileFindingsOnLineOneAndErrorsAsErrors)
{
    // The output must match exactly. The item 7 whole-file finding goes to 1:1, ok.c adds no
    // lines, and missing.c is an error tagged [veltro] that makes the exit code 2. The lines are
    // not sorted by line number: 4, 5, then 4.
    Write("bad.c", BadSource());
    Write("ok.c", CleanSource());
    const Outcome o = Run({"--format", "gcc", "bad.c", "ok.c", "missing.c"});
    EXPECT_EQ(2, o.exitCode);
    EXPECT_EQ(std::string("bad.c:1:1: warning: コメント率は  18 パーセントでした [veltro-7]\n"
                          "bad.c:4:1: warning: 1行に複数の文が記述されています [veltro-85]\n"
                          "bad.c:5:1: warning: switch 文でdefault 文が見つかりません [veltro-62]\n"
                          "bad.c:4:1: warning: gets 関数が見つかりました [veltro-164]\n"
                          "missing.c:1:1: error: ファイルが存在しません。 [veltro]\n"),
              o.out.toStdString());
}

}  // namespace
