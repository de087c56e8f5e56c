// The formats of CI tools, each read by a validator written from its documentation (ajv with
// our JSON Schemas, xmllint with our XSDs, an npm JUnit reader), over names of every kind.
#include "runner_harness.h"

#include <QSet>
#include <cstdio>

namespace {

class CiFormatTest : public RunnerTest {
public:
    void SetUp() override
    {
        RunnerTest::SetUp();
        if (QString(VELTRO_NODE).isEmpty() || QString(VELTRO_XMLLINT).isEmpty())
            GTEST_SKIP() << "needs node and xmllint (scripts/test.sh installs them)";
    }

    // The count of findings the validator read, or -1 (with the reason in the test's output)
    // when the report is not valid.
    int Validated(const QString& format, const QString& file)
    {
        QProcess process;
        const QString validators = QStringLiteral(VELTRO_FORMAT_VALIDATORS);
        if (format == u"checkstyle" || format == u"junit") {
            process.start(QStringLiteral(VELTRO_XMLLINT),
                          {"--noout", "--schema", validators + "/schemas/" + format + ".xsd", Path(file)});
            EXPECT_TRUE(process.waitForFinished(120000));
            if (process.exitCode() != 0) {
                ADD_FAILURE() << format.toStdString() << ": " << process.readAllStandardError().toStdString();
                return -1;
            }
            if (format == u"checkstyle")
                return static_cast<int>(Read(file).count("source=\"veltro.V"));
        }
        process.start(QStringLiteral(VELTRO_NODE),
                      {validators + "/validate.js", QStringLiteral(VELTRO_FORMAT_MODULES), format, Path(file)});
        EXPECT_TRUE(process.waitForFinished(120000));
        if (process.exitCode() != 0) {
            ADD_FAILURE() << format.toStdString() << ": " << process.readAllStandardError().toStdString();
            return -1;
        }
        return process.readAllStandardOutput().trimmed().toInt();
    }

    // A file whose name holds bytes that are no UTF-8 (Shift_JIS テスト.c).
    void WriteShiftJisNamed(const QByteArray& bytes)
    {
        QDir().mkpath(Path("src"));
        sjis_ = QFile::encodeName(Path("src")) + "/\x83\x65\x83\x58\x83\x67.c";
        std::FILE* raw = std::fopen(sjis_.constData(), "wb");
        ASSERT_TRUE(raw);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), raw);
        std::fclose(raw);
    }
    void TearDown() override
    {
        if (!sjis_.isEmpty())
            std::remove(sjis_.constData());
    }

    QByteArray sjis_;
};

const char* const kCiFormats[] = {"codequality", "checkstyle", "junit", "sonarqube", "rdjson"};

QByteArray Golden()
{
    QFile file(QStringLiteral(VELTRO_FIXTURES "/golden/golden.c"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every format is valid and holds the findings JSON reports, no suppressed or baselined one;
// a file that could not be analysed is an error where the format has one.
TEST_F(CiFormatTest, EachFormatIsReadByItsValidatorWithNamesOfEveryKind)
{
    Write("src/with space.c", BadSource());
    Write("src/esc\x1B[31m.c", BadSource());
    Write("src/tab\tand \"quote\" & <x>.c", BadSource());
    Write("src/quiet.c", QByteArray(BadSource()).replace("gets(b);", "gets(b); // veltro-ignore 164"));
    Write("src/golden.c", Golden());
    Write("src/broken.c", "/* b */\nchar *s = \"open;\n/* end */\n");  // refused by the tokenizer
    WriteShiftJisNamed(BadSource());
    Write("src/known.c", BadSource());
    ASSERT_EQ(1, Run({"--no-cache", "--write-baseline", "b.json", "src/known.c"}).exitCode);

    const QStringList common{"--no-cache", "--baseline", "b.json", "src"};
    const QJsonObject json = RunJson(common, 2);
    const int reported = Get(json, "summary/reported").toInt();
    ASSERT_GT(reported, 48);
    ASSERT_GT(Get(json, "summary/suppressed").toInt(), 0);
    ASSERT_GT(Get(json, "summary/baselined").toInt(), 0);
    for (const char* format : kCiFormats) {
        const QString out = QStringLiteral("report.") + format;
        EXPECT_EQ(2, Run(QStringList{"--format", format, "-o", out} + common).exitCode) << format;
        EXPECT_EQ(reported, Validated(format, out)) << format;
        // JSON carries the name as it is; XML cannot hold a control character, so it is written out.
        const QByteArray bytes = Read(out);
        const bool xml = bytes.startsWith("<?xml");
        EXPECT_TRUE(bytes.contains("src/テスト.c")) << format;
        EXPECT_TRUE(bytes.contains(xml ? "src/esc\\x1B[31m.c" : "src/esc\\u001b[31m.c")) << format;
        EXPECT_FALSE(bytes.contains('\x1B')) << format;
        // The XML formats list every file, one whose findings are all baselined with none.
        EXPECT_TRUE(xml || !bytes.contains("src/known.c")) << format;
    }
    const QByteArray checkstyle = Read("report.checkstyle");
    EXPECT_EQ(1, checkstyle.count("source=\"veltro.tokenize-failed\""));
    EXPECT_TRUE(checkstyle.contains("<file name=\"src/tab&#9;and &quot;quote&quot; &amp; &lt;x&gt;.c\">"));
    EXPECT_EQ(1, Read("report.junit").count("<error type=\"tokenize-failed\""));
}

// A finding keeps its fingerprint when lines move above it, Code Quality's and SARIF's alike,
// and two alike findings on one line differ by their occurrence.
TEST_F(CiFormatTest, FingerprintsFollowTheFindingNotItsLine)
{
    Write("g.c", Golden());
    const auto fingerprints = [this]() {
        QStringList quality, sarif;
        for (const QJsonValue& issue :
             QJsonDocument::fromJson(Run({"--no-cache", "--format", "codequality", "g.c"}).out).array())
            quality << issue["fingerprint"].toString();
        const QJsonDocument log = QJsonDocument::fromJson(Run({"--no-cache", "--format", "sarif", "g.c"}).out);
        for (const QJsonValue& result : Get(log.object(), "runs/0/results").toArray())
            sarif << result["partialFingerprints"]["veltroFinding/v1"].toString();
        quality.sort();
        sarif.sort();
        EXPECT_EQ(quality, sarif);
        return quality;
    };
    const QStringList before = fingerprints();
    ASSERT_EQ(78, before.size());
    EXPECT_EQ(before.size(), QSet<QString>(before.begin(), before.end()).size());
    // Below its first line, whose lack of a comment is a finding of its own.
    QByteArray moved = Golden();
    moved.insert(moved.indexOf('\n') + 1, "\r\n\r\n\r\n");
    Write("g.c", moved);
    EXPECT_EQ(before, fingerprints());
}

}  // namespace
