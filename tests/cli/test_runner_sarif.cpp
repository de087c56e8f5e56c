// SARIF: schema-valid, and the same findings as the text report, one for one.
#include "item_catalog.h"
#include "runner_harness.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

using SarifReport = RunnerTest;

// One finding, compared field by field. The ordering lets the text list and the SARIF list be
// sorted the same way.
struct Hit {
    QString uri;
    int line;
    QString rule;
    QString message;
    bool operator==(const Hit& o) const
    {
        return uri == o.uri && line == o.line && rule == o.rule && message == o.message;
    }
    bool operator<(const Hit& o) const
    {
        return std::tie(uri, line, rule, message) < std::tie(o.uri, o.line, o.rule, o.message);
    }
};

// Parses the --ng-only report into findings and skips lines of any other form.
QList<Hit> FromNgOnly(const QByteArray& out)
{
    // "path:line: [item N] message" or "path: [item N] message".
    static const QRegularExpression form(QStringLiteral("^(.*?)(?::(\\d+))?: \\[item (\\d+)\\] (.*)$"));
    QList<Hit> hits;
    for (const QByteArray& line : out.split('\n')) {
        const QRegularExpressionMatch m = form.match(QString::fromUtf8(line));
        if (m.hasMatch())
            hits.append({m.captured(1), m.captured(2).toInt(), "V" + m.captured(3), m.captured(4)});
    }
    return hits;
}

TEST_F(SarifReport, ValidAgainstTheSchemaAndMatchingTheTextFindings)
{
    const QString node = QStringLiteral(VELTRO_NODE);
    // An empty VELTRO_NODE means no validator is available.
    if (node.isEmpty())
        GTEST_SKIP() << "node and npm are not installed";
    Write("code/bad.c", BadSource());
    Write("code/ok.c", CleanSource());
    Write("code/sub/loop.c", "int main(void)\n{\n    for (;;) { }\n    if (1) ;\n    return 0;\n}\n");
    Write("code/sub/deep/ファイル名 空白.c", BadSource());  // a URI that needs escaping
    Write("code/broken.c", "char* s = \"open;\n");          // an error is a notification, not a result
    const Outcome o = Run({"-j", "2", "--format", "sarif", "--output", "out.sarif", "code"});
    // The error in broken.c makes the exit code 2.
    ASSERT_EQ(2, o.exitCode) << o.err.toStdString();

    QProcess validator;
    validator.start(node, {VELTRO_SARIF_VALIDATOR, VELTRO_SARIF_MODULES, Path("out.sarif")});
    ASSERT_TRUE(validator.waitForFinished(60000));
    EXPECT_EQ(0, validator.exitCode()) << validator.readAllStandardError().toStdString();

    const QJsonObject run = Get(QJsonDocument::fromJson(Read("out.sarif")).object(), "runs/0").toObject();
    const QJsonArray rules = Get(run, "tool/driver/rules").toArray();
    // The driver lists a rule for every item, the first being "V1".
    ASSERT_EQ(kItemCount, rules.size());
    EXPECT_EQ("V1", Get(rules, "0/id").toString());
    EXPECT_EQ("関数の行数が多すぎる", Get(rules, "0/shortDescription/text").toString());
    EXPECT_TRUE(Get(rules, "0/help/text").toString().startsWith("関数の行数が多くなると"));
    const QJsonArray notes = Get(run, "invocations/0/toolExecutionNotifications").toArray();
    // broken.c is reported as the only notification, not as a result.
    ASSERT_EQ(1, notes.size());
    EXPECT_EQ("code/broken.c", Get(notes, "0/locations/0/physicalLocation/artifactLocation/uri").toString());

    QList<Hit> fromSarif;
    for (const QJsonValue& value : run["results"].toArray()) {
        const QJsonObject result = value.toObject();
        EXPECT_EQ("warning", result["level"].toString());
        const QJsonObject location = Get(result, "locations/0/physicalLocation").toObject();
        const QString rule = result["ruleId"].toString();
        // ruleIndex must point at the rule with the same id.
        EXPECT_EQ(rule, Get(rules, QString::number(result["ruleIndex"].toInt()) + "/id").toString());
        // Whole-file items carry no region.
        const bool wholeFile = rule == "V7" || rule == "V26" || rule == "V167";
        EXPECT_EQ(wholeFile, !location.contains("region")) << rule.toStdString();
        // The URI is percent-decoded to match the text report's paths. A whole-file item has no
        // region, so startLine reads as 0, just as the missing line number does in the text
        // report.
        fromSarif.append({QUrl::fromPercentEncoding(Get(location, "artifactLocation/uri").toString().toUtf8()),
                          Get(location, "region/startLine").toInt(), rule, Get(result, "message/text").toString()});
    }
    EXPECT_TRUE(Get(run, "results/0/locations/0/physicalLocation/artifactLocation/uri").toString().startsWith("code/"));
    // Paths are relative to the folder the run was started in, which the report names.
    EXPECT_EQ("%SRCROOT%", Get(run, "results/0/locations/0/physicalLocation/artifactLocation/uriBaseId").toString());
    EXPECT_EQ(QUrl::fromLocalFile(folder.path() + "/"), QUrl(Get(run, "originalUriBaseIds/%SRCROOT%/uri").toString()));
    const Outcome text = Run({"--ng-only", "code"});
    QList<Hit> fromText = FromNgOnly(text.out);
    // More than six findings keeps the comparison from being trivial.
    EXPECT_GT(fromText.size(), 6);
    // --ng-only goes down each file by line; SARIF keeps the items' order.
    std::sort(fromText.begin(), fromText.end());
    std::sort(fromSarif.begin(), fromSarif.end());
    EXPECT_TRUE(fromText == fromSarif);
    // The escaped UTF-8 bytes of the Japanese folder name, with the space as %20.
    EXPECT_TRUE(Read("out.sarif").contains("%E3%83%95%E3%82%A1%E3%82%A4%E3%83%AB%E5%90%8D%20"));
}

// Names are bytes: a Shift_JIS name's URI percent-encodes those bytes, inside the run's folder
// and outside it, while the other formats show the name decoded.
TEST_F(SarifReport, UrisCarryTheBytesOfNamesThatAreNotUtf8)
{
    const QByteArray sjisFolder = "\x8A\xBF\x8E\x9A";          // 漢字
    const QByteArray sjisName = "\x83\x65\x83\x58\x83\x67.c";  // テスト.c
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    Write("code/keep.c", CleanSource());
    // The paths stay as bytes from start to end, so the names are never converted.
    const QByteArray inside = QFile::encodeName(Path("code")) + '/' + sjisFolder;
    const QByteArray away = QFile::encodeName(outside.path()) + '/' + sjisName;
    // Files are unlinked before the folder, since rmdir needs an empty folder.
    struct Remover {
        QByteArray folder, file, other;
        ~Remover()
        {
            unlink(file.constData());
            unlink(other.constData());
            rmdir(folder.constData());
        }
    } remover{inside, inside + '/' + sjisName, away};
    ASSERT_EQ(0, mkdir(inside.constData(), 0700));
    for (const QByteArray& path : {inside + '/' + sjisName, away}) {
        QFile file;
        // fopen takes the byte path as it is, and AutoCloseHandle makes QFile close the handle
        // when it goes out of scope.
        ASSERT_TRUE(file.open(std::fopen(path.constData(), "wb"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(BadSource());
    }
    // The outside folder is walked, so its file is found by its bytes.
    const Outcome o = Run({"--format", "sarif", "code", outside.path()});
    ASSERT_EQ(1, o.exitCode) << o.err.toStdString();
    QSet<QString> uris;
    for (const QJsonValue& result : Get(QJsonDocument::fromJson(o.out).object(), "runs/0/results").toArray())
        uris.insert(Get(result.toObject(), "locations/0/physicalLocation/artifactLocation/uri").toString());
    // The outside folder is fully encoded as a URI. The name adds its bytes escaped as %XX, except
    // the printable ASCII bytes, which stay as they are.
    const QString awayUri = QUrl::fromLocalFile(outside.path()).toString(QUrl::FullyEncoded) + "/%83e%83X%83g.c";
    EXPECT_EQ(QSet<QString>({"code/%8A%BF%8E%9A/%83e%83X%83g.c", awayUri}), uris);
    // Decoding the expected escapes gives back exactly the bytes the folder and file were made
    // with.
    EXPECT_EQ(sjisFolder + '/' + sjisName, QByteArray::fromPercentEncoding("%8A%BF%8E%9A/%83e%83X%83g.c"));

    const QJsonObject json = RunJson({"code"}, 1);
    EXPECT_EQ("code/漢字/テスト.c", Get(json, "files/1/path").toString());  // byte order: "keep.c" first
    // The text and HTML reports show the decoded name.
    EXPECT_TRUE(Run({"--ng-only", "code"}).out.contains("code/漢字/テスト.c:"));
    EXPECT_TRUE(Run({"--format", "html", "code"}).out.contains("code/漢字/テスト.c"));
}

}  // namespace
