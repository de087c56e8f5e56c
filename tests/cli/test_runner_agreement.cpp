// Every format tells of every finding: over the golden file, the fuzz corpus, the files that
// once broke the reading and a few hundred generated sources, JSON, SARIF, --ng-only and
// HTML each hold, per file and item, as many findings as the library counted.
#include "runner_harness.h"

#include "../frontend/core/generated_sources.h"

#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

using RunnerAgreementTest = RunnerTest;
using Counts = QMap<QPair<QString, int>, int>;  // (file name, item) -> findings, zeros left out

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

void Add(Counts* counts, const QString& path, int item, int n = 1)
{
    if (n != 0)
        (*counts)[{NameOf(path), item}] += n;
}

// From JSON: the library's counts, after checking that each item lists as many findings.
Counts FromJson(const QJsonObject& root, int* analysed)
{
    Counts counts;
    for (const QJsonValue& file : root.value("files").toArray()) {
        if (file["status"].toString() != "ok")
            continue;
        ++*analysed;
        for (const QJsonValue& item : file["items"].toArray()) {
            EXPECT_EQ(item["count"].toInt(), item["findings"].toArray().size())
                << file["path"].toString().toStdString() << " item " << item["number"].toInt();
            Add(&counts, file["path"].toString(), item["number"].toInt(), item["count"].toInt());
        }
    }
    return counts;
}

Counts FromSarif(const QByteArray& bytes)
{
    Counts counts;
    for (const QJsonValue& result : Get(QJsonDocument::fromJson(bytes).object(), "runs/0/results").toArray()) {
        const QString uri = Get(result, "locations/0/physicalLocation/artifactLocation/uri").toString();
        Add(&counts, QUrl::fromPercentEncoding(uri.toUtf8()), result["ruleId"].toString().mid(1).toInt());
    }
    return counts;
}

Counts FromNgOnly(const QByteArray& out)
{
    static const QRegularExpression form(QStringLiteral("^(.*?)(?::\\d+)?: \\[item (\\d+)\\] "));
    Counts counts;
    for (const QByteArray& line : out.split('\n')) {
        const QRegularExpressionMatch m = form.match(QString::fromUtf8(line));
        if (m.hasMatch())
            Add(&counts, m.captured(1), m.captured(2).toInt());
    }
    return counts;
}

// The page must parse as XML; each file's section lists an item's findings under its heading.
Counts FromHtml(const QByteArray& page)
{
    static const QRegularExpression heading(QStringLiteral("^【 解析番号: (\\d+) 】"));
    Counts counts;
    QXmlStreamReader xml(page);
    QString file;
    int item = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("h2")) {
            file = xml.readElementText();
        } else if (xml.name() == QLatin1String("h3")) {
            item = heading.match(xml.readElementText()).captured(1).toInt();
        } else if (xml.name() == QLatin1String("li")) {
            Add(&counts, file, item);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return counts;
}

TEST_F(RunnerAgreementTest, EveryFormatHoldsEveryFindingTheLibraryCounted)
{
    for (const auto& [name, bytes] : ReaderSources({VELTRO_FIXTURES "/golden", VELTRO_FUZZ_CORPUS}, 200))
        Write("code/" + QString::fromUtf8(name), bytes);
    const QStringList common = {"-q", "-j", "2", "--limits", "30,30,60", "--input-encoding", "cp932", "code"};
    int analysed = 0;
    const Counts counts = FromJson(RunJson(common, 2), &analysed);  // the corpus's unterminated literal is an error
    EXPECT_GE(analysed, 200);
    EXPECT_GE(counts.size(), 48 * 10);  // no format can agree by holding nothing

    const Outcome sarif = Run(QStringList{"--format", "sarif"} + common);
    EXPECT_EQ(counts, FromSarif(sarif.out));
    const Outcome text = Run(QStringList{"--ng-only"} + common);
    EXPECT_EQ(counts, FromNgOnly(text.out));
    const Outcome html = Run(QStringList{"--format", "html"} + common);
    EXPECT_EQ(counts, FromHtml(html.out));
}

}  // namespace
