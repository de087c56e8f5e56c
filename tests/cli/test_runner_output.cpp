// What the runner writes cannot be turned against its reader: control characters in names
// and source never reach a terminal or split a record, and the --ng-only list is in line order.
#include "runner_harness.h"

#include <QSet>
#include <QUrl>

namespace {

using RunnerOutputTest = RunnerTest;

// A function too long for item 1, whose first line (quoted by the formats that quote source
// lines) carries an escape sequence and a bell.
QByteArray HostileSource()
{
    QByteArray body;
    for (int i = 0; i < 40; ++i)
        body += "    a = 1;\n";
    return "int f(void) /* \x1b]0;owned\x07\x1b[2J */\n{\n" + body + "}\n";
}

bool HasControl(const QByteArray& bytes)
{
    for (char c : bytes)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            return true;
    return false;
}

TEST_F(RunnerOutputTest, ControlCharactersOfNamesAndSourceAreEscaped)
{
    const QString name = QString::fromUtf8("evil\x1b[31m\nx.c");
    Write(name, HostileSource());
    Write("broken\r.c", "char* s = \"open;\n");
    const QStringList args = {"--items", "1", "--limits", "30,,", name, "broken\r.c"};
    struct Case {
        const char* label;
        QStringList args;
    } cases[] = {
        {"full text", args},
        {"ng-only", QStringList{"--ng-only"} + args},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome o = Run(c.args);
        EXPECT_EQ(2, o.exitCode);
        EXPECT_FALSE(HasControl(o.out)) << o.out.toStdString();
        EXPECT_FALSE(HasControl(o.err)) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains("evil\\x1B[31m\\nx.c")) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains("broken\\r.c: error: ")) << o.out.toStdString();
        EXPECT_TRUE(o.err.contains("veltro-check: broken\\r.c: ")) << o.err.toStdString();
    }
    // --ng-only: one record per line, the finding's record naming the whole file.
    const Outcome o = Run(QStringList{"--ng-only"} + args);
    const QList<QByteArray> records = o.out.trimmed().split('\n');
    ASSERT_EQ(3, records.size()) << o.out.toStdString();
    EXPECT_TRUE(records[0].startsWith("evil\\x1B[31m\\nx.c:1: [item 1] ")) << records[0].toStdString();

    // HTML replaces them with visible pictures.
    const Outcome html = Run(QStringList{"--format", "html"} + args);
    EXPECT_FALSE(HasControl(html.out));
    EXPECT_TRUE(html.out.contains("evil\xE2\x90\x9B[31m")) << "U+241B in place of ESC";
    EXPECT_TRUE(html.out.contains("\xE2\x90\x9B]0;owned")) << "the quoted source line too";
}

TEST_F(RunnerOutputTest, NgOnlyGoesDownTheFileByLineThenItemAndOneFilesErrorNamesIt)
{
    // Item 7 (the whole file) first, then line 4 (items 164 and 165), then line 5 (item 62).
    Write("bad.c", "int main(void)\n{\n    char b[8];\n    scanf(\"%s\", b); gets(b);\n    switch (b[0]) {\n"
                   "    case 1:\n        break;\n    }\n    return 0;\n}\n");
    const Outcome o = Run({"--ng-only", "--items", "62,164,165,7", "bad.c"});
    EXPECT_EQ(1, o.exitCode);
    QList<QByteArray> prefixes;
    for (const QByteArray& line : o.out.split('\n'))
        prefixes.append(line.left(line.indexOf(']') + 1));
    EXPECT_EQ(QList<QByteArray>(
                  {"bad.c: [item 7]", "bad.c:4: [item 164]", "bad.c:4: [item 165]", "bad.c:5: [item 62]", "", ""}),
              prefixes)
        << o.out.toStdString();

    Write("literal.c", "char* s = \"open;\n");
    const Outcome error = Run({"literal.c"});
    EXPECT_EQ(2, error.exitCode);
    EXPECT_TRUE(error.out.endsWith("literal.c: error: 字句解析に失敗しました。 1 行: "
                                   "文字列または文字定数が行末で閉じられていない\n"))
        << error.out.toStdString();
}

// Inside the current folder a URI is relative to %SRCROOT%; outside it, absolute.
TEST_F(RunnerOutputTest, SarifUrisAreRelativeToTheSourceRootOrAbsolute)
{
    Write("in.c", BadSource());
    QTemporaryDir outside;
    QFile file(outside.filePath("out side.c"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BadSource());
    file.close();
    const Outcome o = Run({"--format", "sarif", "in.c", file.fileName()});
    EXPECT_EQ(1, o.exitCode);
    const QJsonObject run = Get(QJsonDocument::fromJson(o.out).object(), "runs/0").toObject();
    EXPECT_EQ(QUrl::fromLocalFile(folder.path() + "/"), QUrl(Get(run, "originalUriBaseIds/%SRCROOT%/uri").toString()));
    QSet<QString> locations;
    for (const QJsonValue& result : run["results"].toArray()) {
        const QJsonObject artifact = Get(result, "locations/0/physicalLocation/artifactLocation").toObject();
        locations.insert(artifact["uriBaseId"].toString() + " " + artifact["uri"].toString());
    }
    EXPECT_EQ(
        QSet<QString>({"%SRCROOT% in.c", " " + QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded)}),
        locations);
}

}  // namespace
