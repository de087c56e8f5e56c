// Shards of a tree on several machines, merged, report what one run reports.
#include "runner_harness.h"

#include <algorithm>

namespace {

using RunnerShardTest = RunnerTest;

// The report's files by path, each as compact JSON text.
QStringList FilesByPath(const QJsonValue& files)
{
    QStringList texts;
    for (const QJsonValue& file : files.toArray())
        texts << QString::fromUtf8(QJsonDocument(file.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    return texts;
}

QStringList SarifResults(const QByteArray& sarif)
{
    QStringList texts;
    for (const QJsonValue& result : Get(QJsonDocument::fromJson(sarif).object(), "runs/0/results").toArray())
        texts << QString::fromUtf8(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    return texts;
}

TEST_F(RunnerShardTest, ShardsMergedGiveTheFindingsOfOneRun)
{
    for (int i = 0; i < 12; ++i) {
        QByteArray source = i % 3 ? BadSource() : CleanSource();
        if (i == 4)
            source.replace("gets(b);", "gets(b); // veltro-ignore 164");
        Write(QStringLiteral("src/d%1/f%2.c").arg(i % 4).arg(i), source);
    }
    Write("src/broken.c", "int a;\n\xE3\x81\n");  // not analysable as UTF-8: an error entry
    const QStringList common{"--no-cache", "--input-encoding", "utf-8", "src"};
    const QJsonObject one = RunJson(common, 2);

    const int n = 3;
    QStringList shards;
    int files = 0;
    for (int k = 1; k <= n; ++k) {
        const QString name = QStringLiteral("shard%1.json").arg(k);
        const Outcome o =
            Run(QStringList{"--format", "json", "-o", name, "--shard", QStringLiteral("%1/%2").arg(k).arg(n)} + common);
        EXPECT_LE(o.exitCode, 2);
        files += QJsonDocument::fromJson(Read(name)).object()["files"].toArray().size();
        shards << name;
    }
    EXPECT_EQ(13, files) << "every file in exactly one shard";

    const Outcome merged = Run(QStringList{"merge", "--format", "json"} + shards);
    EXPECT_EQ(2, merged.exitCode) << merged.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(merged.out).object();
    EXPECT_EQ(FilesByPath(one["files"]), FilesByPath(root["files"]));
    EXPECT_EQ(one["summary"], root["summary"]);

    const QByteArray single = Run(QStringList{"--format", "sarif"} + common).out;
    const QByteArray joined = Run(QStringList{"merge", "--format", "sarif"} + shards).out;
    EXPECT_EQ(SarifResults(single), SarifResults(joined));
    EXPECT_FALSE(SarifResults(joined).isEmpty());

    // The line form, as CI logs and editors read it.
    auto sortedLines = [](const QByteArray& out) {
        QList<QByteArray> lines = out.split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(sortedLines(Run(QStringList{"--format", "gcc"} + common).out),
              sortedLines(Run(QStringList{"merge", "--format", "gcc"} + shards).out));

    // A share depends on the paths alone, not on which other files there are.
    Write("src/zz_new.c", CleanSource());
    const QJsonObject again =
        QJsonDocument::fromJson(
            Run({"--format", "json", "--no-cache", "--input-encoding", "utf-8", "--shard", "2/3", "src"}).out)
            .object();
    QStringList before = FilesByPath(QJsonDocument::fromJson(Read("shard2.json")).object()["files"]);
    QStringList after = FilesByPath(again["files"]);
    after.removeIf([](const QString& file) { return file.contains(QLatin1String("zz_new.c")); });
    EXPECT_EQ(before, after);
}

// The runner writes the whole-run formats file by file; merge builds them in one piece from the
// same findings. Both must give the same bytes.
TEST_F(RunnerShardTest, FormatsWrittenFileByFileEqualTheWholeDocument)
{
    Write("a/one.c", BadSource());
    Write("a/two.c", QByteArray(BadSource()).replace("gets(b);", "gets(b); // veltro-ignore 164"));
    Write("b/broken.c", "int a;\n\xE3\x81\n");
    Write("c.c", CleanSource());
    const QStringList common{"--no-cache", "--input-encoding", "utf-8"};
    EXPECT_EQ(2, Run(common + QStringList{"--format", "json", "-o", "run.json", "."}).exitCode);
    for (const char* format : {"json", "sarif", "html"}) {
        const Outcome run = Run(common + QStringList{"--format", format, "."});
        const Outcome merged = Run(QStringList{"merge", "--input-encoding", "utf-8", "--format", format, "run.json"});
        EXPECT_EQ(run.exitCode, merged.exitCode) << format;
        EXPECT_EQ(run.out.toStdString(), merged.out.toStdString()) << format;
    }
    // No .c file at all fails the run; a share left empty passes with the frame alone.
    QDir().mkpath(Path("empty"));
    EXPECT_EQ(2, Run(common + QStringList{"-q", "empty"}).exitCode);
    Write("one/only.c", CleanSource());
    QStringList share;
    for (const char* k : {"1/2", "2/2"}) {
        const QStringList args = common + QStringList{"-q", "--format", "json", "--shard", k, "one"};
        if (QJsonDocument::fromJson(Run(args).out)["files"].toArray().isEmpty())
            share = args;
    }
    ASSERT_FALSE(share.isEmpty());
    EXPECT_EQ(0, Run(share + QStringList{"-o", "none.json"}).exitCode);
    for (const char* format : {"json", "sarif", "html"}) {
        QStringList args = share;
        args[args.indexOf("json")] = format;
        EXPECT_EQ(Run(args).out.toStdString(), Run({"merge", "--format", format, "none.json"}).out.toStdString())
            << format;
    }
}

TEST_F(RunnerShardTest, MergeRefusesWhatIsNoReport)
{
    Write("other.json", "{\"files\": []}");
    Write("bad.txt", "not json");
    for (const char* input : {"other.json", "bad.txt", "missing.json"}) {
        const Outcome o = Run({"merge", input});
        EXPECT_EQ(2, o.exitCode) << input;
        EXPECT_TRUE(o.err.contains(input)) << o.err.toStdString();
    }
    for (const char* shard : {"0/3", "4/3", "1/0", "x"})
        EXPECT_EQ(2, Run({"--shard", shard, "."}).exitCode) << shard;
}

}  // namespace
