// The HTML report as a team reads it: the comparison with a previous run read as outside input,
// and the page driven in headless Chromium (sorting, filtering, paging, links into sections drawn
// when opened, printing, the comparison) over generated trees of 679 files (a mid-size tree) and
// of more than a thousand.
#include "runner_harness.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

class HtmlPageTest : public RunnerTest {
public:
    ~HtmlPageTest() override
    {
        // Qt cannot remove names that are not UTF-8: they go by their bytes.
        for (const QByteArray& path : raw_)
            unlink(path.constData());
    }

    void WriteBytes(const QByteArray& relative, const QByteArray& bytes)
    {
        const QByteArray path = QFile::encodeName(folder.path()) + '/' + relative;
        QDir().mkpath(QFileInfo(QFile::decodeName(path)).absolutePath());
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << relative.constData();
        ASSERT_EQ(bytes.size(), write(fd, bytes.constData(), bytes.size()));
        close(fd);
        raw_.push_back(path);
    }

    // A tree of `count` files with scores of every kind; names with spaces, markup characters and
    // Shift_JIS bytes among them. Returns the relative names.
    QList<QByteArray> Generate(int count)
    {
        QList<QByteArray> names;
        for (int i = 0; i < count; ++i) {
            QByteArray name = "tree/d" + QByteArray::number(i % 9) + "/f" + QByteArray::number(i);
            if (i % 97 == 1)
                name += " <b>&\"'";
            if (i % 61 == 2)
                name += "\x83\x65\x83\x58\x83\x67";  // テスト in Shift_JIS
            name += ".c";
            WriteBytes(name, Source(i, i % 3 == 0 ? 1 + i % 4 : 0, QByteArray(), "\n"));
            names.append(name);
        }
        return names;
    }

    // `moved`: lines inserted below the first, above every finding; `below`: lines below them.
    static QByteArray Source(int i, int gets, const QByteArray& moved = QByteArray(),
                             const QByteArray& below = QByteArray())
    {
        QByteArray text =
            "/* file " + QByteArray::number(i) + " */\n" + moved + "int f" + QByteArray::number(i) + "(void)\n{\n";
        for (int k = 0; k < gets; ++k)
            text += "    char b" + QByteArray::number(k) + "[8]; gets(b" + QByteArray::number(k) + ");\n";
        for (int k = 0; k < i % 5; ++k)
            text += "    if (" + QByteArray::number(k) + ") { return 1; }\n";
        return text + below + "    return 0;\n}\n/* end */\n";
    }

    // Runs the page in Chromium; what the driver saw, or a failure with its reasons.
    QJsonObject Browse(const QString& page, const QString& shots)
    {
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(VELTRO_HTML_BROWSER_MODULES));
        driver.setProcessEnvironment(env);
        driver.start(QStringLiteral(VELTRO_NODE),
                     {QStringLiteral(VELTRO_HTML_BROWSER), QStringLiteral(VELTRO_CHROMIUM), Path(page), shots});
        EXPECT_TRUE(driver.waitForFinished(600000));
        const QByteArray out = driver.readAllStandardOutput();
        EXPECT_EQ(0, driver.exitCode()) << out.toStdString() << driver.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out).object();
    }

    bool CanBrowse() const { return *VELTRO_NODE && *VELTRO_CHROMIUM; }

private:
    std::vector<QByteArray> raw_;
};

// Table rows of a page section by class: the text of each row's cells joined by "|".
QStringList TableRows(const QByteArray& html, const QString& tableClass)
{
    QStringList rows;
    QXmlStreamReader xml(html);
    bool inTable = false;
    QString row;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"table")
            inTable = xml.attributes().value("class") == tableClass;
        else if (xml.isEndElement() && xml.name() == u"table")
            inTable = false;
        else if (inTable && xml.isStartElement() && xml.name() == u"tr")
            row.clear();
        else if (inTable && xml.isEndElement() && xml.name() == u"td")
            row += QLatin1Char('|');
        else if (inTable && xml.isCharacters())
            row += xml.text();
        else if (inTable && xml.isEndElement() && xml.name() == u"tr" && row.contains(QLatin1Char('|')))
            rows << row;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return rows;
}

// Lines moved above every finding change nothing; one gets added and one removed are the new
// and the fixed finding, and the files' scores move with them.
TEST_F(HtmlPageTest, CompareFindsTheNewAndTheFixedFindingWhateverMovedAbove)
{
    Write("a.c", Source(1, 2));
    Write("b.c", Source(2, 0));
    Write("c.c", Source(3, 1));
    ASSERT_EQ(1, Run({"--format", "json", "-o", "prev.json", "a.c", "b.c", "c.c"}).exitCode);
    const QByteArray top = "\n\n";
    Write("a.c", Source(1, 2, top));
    Write("b.c", Source(2, 1, top));
    Write("c.c", Source(3, 0, top));
    const Outcome o = Run({"--format", "html", "--compare", "prev.json", "a.c", "b.c", "c.c"});
    ASSERT_EQ(1, o.exitCode) << o.err.toStdString();
    const QStringList added = TableRows(o.out, "new-findings");
    const QStringList fixed = TableRows(o.out, "fixed-findings");
    EXPECT_EQ((QStringList{"b.c|85|6|1行に複数の文が記述されています|char b0[8]; gets(b0);|",
                           "b.c|164|6|gets 関数が見つかりました|char b0[8]; gets(b0);|"}),
              added);
    EXPECT_EQ((QStringList{"c.c|85|4|1行に複数の文が記述されています|char b0[8]; gets(b0);|",
                           "c.c|164|4|gets 関数が見つかりました|char b0[8]; gets(b0);|"}),
              fixed);
    const QStringList changes = TableRows(o.out, "changes");
    ASSERT_EQ(2, changes.size()) << changes.join('\n').toStdString();
    EXPECT_TRUE(changes[0].startsWith("b.c|")) << "the file that lost the most comes first";
    EXPECT_TRUE(changes[1].startsWith("c.c|"));
    EXPECT_TRUE(changes[0].endsWith("|2|0|")) << changes[0].toStdString();
    EXPECT_TRUE(QString::fromUtf8(o.out).contains(QStringLiteral("id=\"new-count\">2<")));
}

// The previous report is outside input: refused when it is not one, never waited on, never the
// output, and whatever it holds reaches the page as text.
TEST_F(HtmlPageTest, ThePreviousReportIsReadAsUntrustedData)
{
    Write("a.c", Source(1, 1));
    ASSERT_EQ(1, Run({"--format", "json", "-o", "prev.json", "a.c"}).exitCode);
    ASSERT_EQ(0, mkfifo(Path("fifo.json").toLocal8Bit().constData(), 0600));
    Write("not.json", "{\"files\": 3}");
    QByteArray negative = Read("prev.json");
    negative.replace("\"count\": 1", "\"count\": -1");
    Write("negative.json", negative);
    // Scores the scoring cannot give: below 0, past 16 bits, not whole, missing, an axis short.
    const QByteArray previous = Read("prev.json");
    const QRegularExpression score("\"score\": \\d+");
    const struct {
        const char* name;
        QByteArray score;
    } scores[] = {{"minus.json", "\"score\": -5"},
                  {"huge.json", "\"score\": 40000"},
                  {"half.json", "\"score\": 7.5"},
                  {"text.json", "\"score\": \"80\""},
                  {"null.json", "\"score\": null"}};
    for (const auto& bad : scores)
        Write(bad.name, QString::fromUtf8(previous).replace(score, QString::fromUtf8(bad.score)).toUtf8());
    QByteArray axis = previous;
    axis.replace(axis.indexOf("\"value\": "), 9, "\"value\": -");
    Write("axis.json", axis);
    const struct {
        QStringList args;
        const char* says;
    } refused[] = {
        {{"--format", "html", "--compare", "fifo.json", "a.c"}, "通常のファイルではありません"},
        {{"--format", "html", "--compare", "not.json", "a.c"}, "veltro-check の JSON の報告ではありません"},
        {{"--format", "html", "--compare", "negative.json", "a.c"}, "件数が正しくありません"},
        {{"--format", "html", "--compare", "minus.json", "a.c"}, "点数が正しくありません: a.c"},
        {{"--format", "html", "--compare", "huge.json", "a.c"}, "点数が正しくありません: a.c"},
        {{"--format", "html", "--compare", "half.json", "a.c"}, "点数が正しくありません: a.c"},
        {{"--format", "html", "--compare", "text.json", "a.c"}, "点数が正しくありません: a.c"},
        {{"--format", "html", "--compare", "null.json", "a.c"}, "点数が正しくありません: a.c"},
        {{"--format", "html", "--compare", "axis.json", "a.c"}, "点数が正しくありません: a.c"},
        {{"merge", "minus.json"}, "点数が正しくありません: a.c"},
        {{"--format", "html", "--compare", "missing.json", "a.c"}, "--compare: missing.json: 読めません"},
        {{"--format", "html", "--compare", "prev.json", "-o", "prev.json", "a.c"}, "前回の報告と同じファイルです"},
        {{"--format", "json", "--compare", "prev.json", "a.c"}, "--compare は --format html でだけ使えます"},
    };
    for (const auto& c : refused) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(2, o.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(QString::fromUtf8(c.says))) << o.err.toStdString();
    }
    EXPECT_EQ(1, Run({"--format", "json", "a.c"}).exitCode);

    // A previous finding whose message and line are markup, and an older version: the finding is
    // fixed, quoted as text, and the page stays well-formed.
    QByteArray hostile = Read("prev.json");
    hostile.replace("gets 関数が見つかりました", "<img src=x onerror=alert(1)>&amp;");
    hostile.replace("\"text\": \"    char b0[8]; gets(b0);\"", "\"text\": \"]]></script><script>alert(2)</script>\"");
    hostile.replace("\"version\": \"", "\"version\": \"0.9 <i>");
    Write("hostile.json", hostile);
    const Outcome o = Run({"--format", "html", "--compare", "hostile.json", "a.c"});
    ASSERT_EQ(1, o.exitCode) << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("<img")) << "no markup from the report";
    EXPECT_FALSE(o.out.contains("alert(2)</script>"));
    EXPECT_FALSE(o.out.contains("<i>"));
    const QStringList fixed = TableRows(o.out, "fixed-findings");
    EXPECT_TRUE(fixed.contains("a.c|164|4|<img src=x onerror=alert(1)>&amp;|]]></script><script>alert(2)</script>|"))
        << fixed.join('\n').toStdString();
    EXPECT_EQ(2, fixed.size()) << "items 164 and 85 quoted the changed line";
    EXPECT_EQ(2, TableRows(o.out, "new-findings").size());
}

// The first screen says where the run stands before any table; the table ranks its rows, equal
// scores by path whatever the walk's order; the sections stand in <noscript> for readers without
// the script, drawn by the page's script only when opened.
TEST_F(HtmlPageTest, OverviewFirstRowsRankedEqualScoresByPathSectionsForReadersWithoutTheScript)
{
    for (const char* name : {"c.c", "a.c", "b.c"})
        WriteBytes(name, Source(3, 1));
    // A lower score: no comment, a goto, an assignment for a comparison, a loop without end.
    WriteBytes("worse.c", "int f(void){int i=0;goto x;x:if(i=1)return 1;switch(i){case 1:i++;}while(1){}return 0;}\n");
    const Outcome o = Run({"--format", "html", "c.c", "a.c", "missing.c", "b.c", "worse.c"});
    ASSERT_EQ(2, o.exitCode) << o.err.toStdString();
    const QString page = QString::fromUtf8(o.out);
    const qsizetype overview = page.indexOf(QStringLiteral("<section class=\"overview\""));
    ASSERT_GE(overview, 0);
    EXPECT_LT(overview, page.indexOf(QStringLiteral("<table")));
    for (const auto& [id, value] : std::vector<std::pair<QString, QString>>{
             {"ov-analysed", "4"}, {"ov-failed", "1"}, {"ov-mean", "[0-9]+\\.[0-9]"}, {"ov-findings", "[0-9]+"}})
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("id=\"%1\"[^>]*>%2</dd>").arg(id, value))))
            << id.toStdString();
    // The worst file named first on the first screen.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("<h3>点数の低いファイル</h3>\n<div class=\"worst\">\n"
                                                                "<p><a href=\"#file-5\">worse.c</a>"))));
    const QStringList rows = TableRows(o.out, "index");
    ASSERT_EQ(5, rows.size());
    const QStringList expected = {"1|worse.c|", "2|a.c|", "3|b.c|", "4|c.c|", "5|missing.c|"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rows[i].startsWith(expected[i])) << rows[i].toStdString();
    const qsizetype noscript = page.indexOf(QStringLiteral("<noscript>"));
    ASSERT_GE(noscript, 0);
    EXPECT_LT(noscript, page.indexOf(QStringLiteral("<section class=\"file\" id=\"file-1\">")));
    EXPECT_LT(page.indexOf(QStringLiteral("<section class=\"file\" id=\"file-5\">")),
              page.indexOf(QStringLiteral("</noscript>")));
}

TEST_F(HtmlPageTest, BrowserSortsFiltersPagesFollowsLinksAndPrintsAt679FilesWithTheComparisonOnTop)
{
    if (!CanBrowse())
        GTEST_SKIP() << "node or chromium is not installed";
    const QList<QByteArray> names = Generate(679);
    ASSERT_EQ(1, Run({"-q", "--format", "json", "-o", "prev.json", "tree"}).exitCode);
    // A line of every file moved from below its findings to above them (the comment rate stays);
    // one gets more in f3, none left in f6.
    WriteBytes(names[3], Source(3, 5, "\n"));
    WriteBytes(names[6], Source(6, 0, "\n"));
    for (int i = 0; i < names.size(); ++i)
        if (i != 3 && i != 6)
            WriteBytes(names[i], Source(i, i % 3 == 0 ? 1 + i % 4 : 0, "\n"));
    ASSERT_EQ(1, Run({"-q", "--format", "html", "--compare", "prev.json", "-o", "page.html", "tree"}).exitCode);
    // Names of every kind are text in the index of a well-formed page.
    const QStringList index = TableRows(Read("page.html"), "index");
    EXPECT_EQ(679, index.size());
    EXPECT_EQ(1, index.filter(QStringLiteral("|tree/d1/f1 <b>&\"'.c|")).size());
    EXPECT_EQ(1, index.filter(QStringLiteral("|tree/d2/f2テスト.c|")).size());
    const QJsonObject seen = Browse(QStringLiteral("page.html"), QDir::tempPath() + QStringLiteral("/veltro-html-679"));
    // Measured for the reader, never asserted: the machine is shared.
    std::printf("679 files: table painted %d ms after opening, a filter keystroke answered in %d ms\n",
                seen["paintedMs"].toInt(), seen["filterMs"].toInt());
    EXPECT_EQ(679, seen["files"].toInt());
    EXPECT_FALSE(seen["lazy"].toBool());
    EXPECT_EQ(679, seen["paged"].toInt());
    EXPECT_GT(seen["itemFilter"]["files"].toInt(), 0);
    // Every section stands in the page for readers without the script, yet the browser draws
    // each only when it is opened, and all of them to print.
    EXPECT_TRUE(seen["link"]["drawnOnDemand"].toBool());
    EXPECT_EQ(679, seen["address"]["file"].toInt());
    EXPECT_EQ(679, seen["printed"].toInt());
    EXPECT_EQ(679, seen["overview"]["analysed"].toInt());
    // The gets line of f3 (items 164 and 85), and the three of f6.
    EXPECT_EQ(2, seen["compare"]["added"].toInt());
    EXPECT_EQ(6, seen["compare"]["fixed"].toInt());
    EXPECT_EQ(2, seen["compare"]["newRows"].toInt());
    EXPECT_EQ(6, seen["compare"]["fixedRows"].toInt());
    EXPECT_EQ("tree/d3/f3.c", seen["compare"]["firstChange"].toString()) << "the file that lost the most first";
}

TEST_F(HtmlPageTest, BrowserDrawsTheSectionsOfALargeRunWhenOpened)
{
    if (!CanBrowse())
        GTEST_SKIP() << "node or chromium is not installed";
    Generate(1003);
    ASSERT_EQ(1, Run({"-q", "--format", "html", "-o", "page.html", "tree"}).exitCode);
    const QByteArray page = Read("page.html");
    EXPECT_FALSE(page.contains("id=\"file-1\"")) << "no section stands in the page";
    // Names travel in the page's data with no character of markup.
    EXPECT_TRUE(page.contains("tree/d1/f1 \\u003cb\\u003e\\u0026\\\"'.c")) << "escaped in the data";
    EXPECT_TRUE(TableRows(page, "index").isEmpty());  // well-formed, the rows drawn by the script
    const QJsonObject seen =
        Browse(QStringLiteral("page.html"), QDir::tempPath() + QStringLiteral("/veltro-html-1003"));
    EXPECT_TRUE(seen["lazy"].toBool());
    EXPECT_EQ(1003, seen["paged"].toInt());
    EXPECT_TRUE(seen["link"]["drawnOnDemand"].toBool());
    EXPECT_GT(seen["link"]["findings"].toInt(), 0);
    EXPECT_EQ(1003, seen["printed"].toInt());
}

}  // namespace
