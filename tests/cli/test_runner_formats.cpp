// JSON and HTML reports read back structurally; the HTML page rendered by a headless browser.
#include "item_catalog.h"
#include "runner_harness.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

using RunnerFormatTest = RunnerTest;

// One analysed file and one missing file, so the report carries both a full result and an error
// entry.
TEST_F(RunnerFormatTest, JsonHoldsItemsFindingsAxesScoreAndAssessment)
{
    Write("bad.c", BadSource());
    Write("gone/x.txt", "");
    const QJsonObject root = RunJson({"bad.c", "missing.c"}, 2);
    const QJsonArray files = root["files"].toArray();
    ASSERT_EQ(2, files.size());
    const QJsonObject bad = files[0].toObject();
    EXPECT_EQ("bad.c", bad["path"].toString());
    EXPECT_EQ("ok", bad["status"].toString());
    const QJsonArray items = bad["items"].toArray();
    // Every item of the catalogue is listed, including items with no findings.
    ASSERT_EQ(kItemCount, items.size());
    int total = 0;
    QMap<int, QJsonArray> findingsOf;
    QMap<int, QString> nameOf;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        EXPECT_FALSE(item["name"].toString().isEmpty());
        // An item's count must equal the length of its findings list.
        EXPECT_EQ(item["count"].toInt(), item["findings"].toArray().size()) << item["number"].toInt();
        total += item["count"].toInt();
        findingsOf[item["number"].toInt()] = item["findings"].toArray();
        nameOf[item["number"].toInt()] = item["name"].toString();
    }
    // The file's total is the sum of all item counts.
    EXPECT_EQ(total, bad["findings"].toInt());
    EXPECT_EQ("gets関数を使用している", nameOf[164]);
    // Each finding quotes its analysed line, so that a merged report needs no file but the JSON.
    EXPECT_EQ(QJsonArray({QJsonObject{
                  {"line", 4}, {"message", "gets 関数が見つかりました"}, {"text", "    char b[8]; gets(b);"}}}),
              findingsOf[164]);
    EXPECT_EQ(QJsonArray({QJsonObject{
                  {"line", 5}, {"message", "switch 文でdefault 文が見つかりません"}, {"text", "    switch (b[0]) {"}}}),
              findingsOf[62]);

    const QJsonArray axes = bad["axes"].toArray();
    ASSERT_EQ(6, axes.size());
    EXPECT_EQ("処理速度", axes[0]["name"].toString());
    EXPECT_EQ("K", axes[5]["letter"].toString());
    int sum = 0;
    for (const QJsonValue& axis : axes)
        sum += axis["value"].toInt();
    // The score is the integer mean of the six axes: for example 80+65+100+42+0+55 = 342 gives 342
    // / 6 = 57.
    EXPECT_EQ(sum / 6, bad["score"].toInt());
    // The same score as the text report.
    const Outcome text = Run({"bad.c"});
    // The text report for the same file ends with the same score.
    EXPECT_TRUE(text.out.endsWith(QStringLiteral("score: %1\n").arg(bad["score"].toInt()).toUtf8()));
    EXPECT_TRUE(bad["assessment"].toString().startsWith("あなたのソースは "));
    // The delivered settings have CRLF lines, yet no carriage return may reach the assessment.
    EXPECT_FALSE(bad["assessment"].toString().contains('\r'));

    const QJsonObject missing = files[1].toObject();
    EXPECT_EQ("not-found", missing["status"].toString());
    EXPECT_EQ("ファイルが存在しません。", missing["message"].toString());
    // A file that was never analysed has a null score rather than zero.
    EXPECT_TRUE(missing["score"].isNull());
    // errors counts the missing file; reported equals findings because nothing is suppressed or
    // baselined.
    EXPECT_EQ(QJsonObject({{"files", 2},
                           {"errors", 1},
                           {"errorsBaselined", 0},
                           {"findings", total},
                           {"reported", total},
                           {"suppressed", 0},
                           {"baselined", 0}}),
              root["summary"].toObject());
}

// JSON lines: one compact object per file, each the JSON report's element for that file, so a
// reader that stops early holds whole files only.
TEST_F(RunnerFormatTest, JsonLinesHoldEachFileOfTheJsonReportOnALine)
{
    Write("src/bad.c", BadSource());
    Write("src/sub/clean.c", CleanSource());
    // Bytes that are not valid UTF-8, so with --input-encoding utf-8 this file must not come out
    // as ok.
    Write("src/broken.c", "int a;\n\xE3\x81\n");
    // Both runs get the same options, so each JSON-lines object must equal its element in the JSON
    // report field for field.
    const QStringList common{"--no-cache", "--input-encoding", "utf-8", "-j", "2"};
    const QJsonArray files = RunJson(common + QStringList{"src"}, 2)["files"].toArray();
    const Outcome lines = Run(common + QStringList{"--format", "jsonl", "src"});
    EXPECT_EQ(2, lines.exitCode) << lines.err.toStdString();
    // A final newline means the last line is complete.
    ASSERT_TRUE(lines.out.endsWith('\n'));
    QMap<QString, QJsonObject> byPath;
    // Trimming first drops the final newline, which would otherwise split off an empty last
    // element.
    for (const QByteArray& line : lines.out.trimmed().split('\n')) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        ASSERT_TRUE(doc.isObject()) << line.toStdString() << error.errorString().toStdString();
        // Keyed by path, so the comparison does not depend on the order in which lines are
        // written.
        byPath.insert(doc["path"].toString(), doc.object());
    }
    // Equal sizes with unique keys mean no file is missing or written twice.
    ASSERT_EQ(files.size(), byPath.size());
    for (const QJsonValue& file : files)
        EXPECT_EQ(file.toObject(), byPath.value(file["path"].toString())) << file["path"].toString().toStdString();
    EXPECT_EQ("ok", byPath.value("src/sub/clean.c")["status"].toString());
    EXPECT_NE("ok", byPath.value("src/broken.c")["status"].toString());
}

// Settings whose weights for item 164 turn one finding into the axes (80, 65, 100, 42, 0, 55).
void WriteChartSettings(RunnerTest* test)
{
    QFile delivered(VELTRO_APP_DIR "/inifile/Veltro.ini");
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    // The six [RADER] weights of item 164, one per axis.
    const QMap<QByteArray, QByteArray> weights = {{"S00164", "20"}, {"C00164", "35"},  {"D00164", "0"},
                                                  {"P00164", "58"}, {"A00164", "100"}, {"K00164", "45"}};
    QByteArray out;
    bool inRader = false;
    for (QByteArray line : delivered.readAll().split('\n')) {
        const QByteArray bare = line.trimmed();
        // Every section header resets the flag, so only keys inside [RADER] get replaced.
        if (bare.startsWith('['))
            inRader = bare == "[RADER]";
        const QByteArray key = bare.left(bare.indexOf('='));
        if (inRader && weights.contains(key))
            line = key + "=" + weights[key] + "\r";
        out += line + "\n";
    }
    // A free function, so it writes through the fixture passed in.
    test->Write("chart.ini", out);
}

// Only the parts of the rendered page the tests check, gathered in a single pass by ParsePage.
struct Page {
    QString text;
    QStringList polygons;             // points of every <polygon class="data">
    QList<QList<double>> frameLines;  // x1 y1 x2 y2 of the frame's lines
    QStringList summaryVerdicts;      // class of every verdict cell
    QStringList quotedSource;         // <pre class="src"> contents
    QStringList indexLinks;           // href of the index rows (table.index)
};

// Reads the page as XML, so the HTML must be well-formed for the parse to succeed.
Page ParsePage(const QByteArray& html)
{
    Page page;
    QXmlStreamReader xml(html);
    QString inside;
    // Set by <g class="frame"> and cleared at the next closing g.
    bool inFrame = false;
    // Set when a table starts and true only when its class is index, so links in any other table
    // are ignored.
    bool inIndex = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            const QString cls = attrs.value("class").toString();
            if (xml.name() == u"polygon" && cls == "data")
                page.polygons << attrs.value("points").toString();
            if (xml.name() == u"g" && cls == "frame")
                inFrame = true;
            if (xml.name() == u"line" && inFrame)
                page.frameLines << QList<double>{attrs.value("x1").toDouble(), attrs.value("y1").toDouble(),
                                                 attrs.value("x2").toDouble(), attrs.value("y2").toDouble()};
            if (xml.name() == u"td" && (cls == "ok" || cls == "ng"))
                page.summaryVerdicts << cls;
            if (xml.name() == u"pre" && cls == "src")
                page.quotedSource << xml.readElementText();
            if (xml.name() == u"table")
                inIndex = cls == "index";
            if (xml.name() == u"a" && inIndex)
                page.indexLinks << attrs.value("href").toString();
        } else if (xml.isEndElement() && xml.name() == u"g") {
            inFrame = false;
        } else if (xml.isEndElement() && xml.name() == u"table") {
            inIndex = false;
        } else if (xml.isCharacters()) {
            // All character data, whitespace included, joined with no separator; tests search it
            // with contains.
            page.text += xml.text();
        }
    }
    // A parse error fails the test and reports the line where it happened.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return page;
}

TEST_F(RunnerFormatTest, HtmlPageDrawsTheProgramsChartGeometry)
{
    WriteChartSettings(this);
    Write("one.c", "/* one */\nint main(void)\n{\n    char s[4]; gets(s);\n    return 0;\n}\n/* end */\n");
    // --items limits the report to items 164 and 62, and chart.ini sets the axis values.
    const Outcome o =
        Run({"--settings", "chart.ini", "--items", "164,62", "--format", "html", "-o", "one.html", "one.c"});
    ASSERT_EQ(1, o.exitCode) << o.err.toStdString();
    const Page page = ParsePage(Read("one.html"));
    // The chart window's figures for a 3660 x 3555 surface and these values.
    EXPECT_EQ(QStringList{"1778,756 1058,1363 671,2416 1778,2314 1778,1778 2386,1427"}, page.polygons);
    ASSERT_EQ(15, page.frameLines.size());
    EXPECT_EQ((QList<double>{1778, 500, 1778, 3055}), page.frameLines[0]);
    EXPECT_EQ((QList<double>{671, 1139, 2884, 2416}), page.frameLines[1]);
    // 1139 is the centre minus about half of 1277.5.
    EXPECT_EQ((QList<double>{1778, 1139, 1224.5, 1458.5}), page.frameLines[9]);  // the half-size hexagon
    // Item 62 (OK) comes before 164 (NG) in the program's order; two cells per row.
    EXPECT_EQ((QStringList{"ok", "ok", "ng", "ng"}), page.summaryVerdicts);
    // 57 is the integer mean 342 / 6 of the six axis values.
    EXPECT_TRUE(page.text.contains("あなたのソースの点数は 57 点です")) << page.text.toStdString();
    EXPECT_TRUE(page.text.contains("合計：342"));
    EXPECT_TRUE(page.text.contains("あなたのソースの改善すべき点は ありません。"));
    EXPECT_TRUE(page.text.contains("4 行: gets 関数が見つかりました"));
    EXPECT_EQ(QStringList{"    char s[4]; gets(s);"}, page.quotedSource);
    EXPECT_TRUE(page.indexLinks.isEmpty());  // one file: no index
}

TEST_F(RunnerFormatTest, HtmlIndexHasOneRowPerFileAndEachFileItsSection)
{
    Write("a.c", BadSource());
    Write("b.c", CleanSource());
    const Outcome o = Run({"--format", "html", "a.c", "b.c", "missing.c"});
    ASSERT_EQ(2, o.exitCode);
    const Page page = ParsePage(o.out);
    // Three rows, the missing file included, each linking to its section in order.
    EXPECT_EQ((QStringList{"#file-1", "#file-2", "#file-3"}), page.indexLinks);
    // Only the two analysed files get a chart; the missing one has none.
    EXPECT_EQ(2, page.polygons.size());
    EXPECT_TRUE(page.text.contains("ファイルが存在しません。"));
    EXPECT_TRUE(page.quotedSource.contains("    char b[8]; gets(b);"));
    EXPECT_TRUE(page.text.contains("指摘はありません。"));
}

// Pixels near a colour in the screenshot.
int CountNear(const QImage& image, QRgb colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                    std::abs(qBlue(p) - qBlue(colour)) <=
                tolerance)
                ++count;
        }
    return count;
}

TEST_F(RunnerFormatTest, HtmlPageRendersInAHeadlessBrowser)
{
    const QString chromium = QStringLiteral(VELTRO_CHROMIUM);
    // The browser path is fixed at build time; an empty one means none was found.
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    WriteChartSettings(this);
    Write("one.c", "/* one */\nint main(void)\n{\n    char s[4]; gets(s);\n    return 0;\n}\n/* end */\n");
    ASSERT_EQ(
        1,
        Run({"--settings", "chart.ini", "--items", "164,62", "--format", "html", "-o", "one.html", "one.c"}).exitCode);
    QProcess browser;
    // A profile inside the test folder keeps the user's own untouched; --no-sandbox lets it run as
    // root, and the window size fixes the screenshot at 900 by 900.
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                             "--user-data-dir=" + Path("profile"), "--window-size=900,900",
                             "--screenshot=" + Path("shot.png"), "file://" + Path("one.html")});
    ASSERT_TRUE(browser.waitForFinished(90000));
    const QImage shot(Path("shot.png"));
    // A null image means no screenshot was written, so the browser's stderr is shown.
    ASSERT_FALSE(shot.isNull()) << browser.readAllStandardError().toStdString();
    // RGB32 gives every pixel the same opaque format, so pixel() values compare directly.
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    // The summary's NG and OK cells, the chart's data polygon and frame, and the page is not blank.
    EXPECT_GT(CountNear(image, qRgb(255, 128, 255), 0), 100);
    EXPECT_GT(CountNear(image, qRgb(128, 255, 128), 0), 100);
    EXPECT_GT(CountNear(image, qRgb(0, 128, 128), 40), 200);
    EXPECT_GT(CountNear(image, qRgb(128, 0, 0), 120), 100);
    // More than 5000 pixels that are not pure white.
    EXPECT_GT(image.width() * image.height() - CountNear(image, qRgb(255, 255, 255), 0), 5000);
}

}  // namespace
