// Shards of a tree on several machines, merged, report what one run reports.
#include "runner_harness.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using RunnerShardTest = RunnerTest;

// The report's files by path, each as compact JSON text.
QStringList FilesByPath(const QJsonValue& files)
{
    // Each file object becomes one compact JSON string and the strings are sorted as a whole, so
    // two reports compare equal when they hold the same file entries in any order, with duplicates
    // counted.
    QStringList texts;
    for (const QJsonValue& file : files.toArray())
        texts << QString::fromUtf8(QJsonDocument(file.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    return texts;
}

// A report as text to compare; JSON lines come in the order the files finished.
std::string Comparable(const char* format, const QByteArray& out)
{
    // Every format except jsonl is compared byte for byte, because the single run and the merge
    // must give the same bytes.
    if (QByteArray(format) != "jsonl")
        return out.toStdString();
    // An output that ends in '\n' splits into a trailing empty element. It sorts first on both
    // sides alike, so only the set of lines and their count decide.
    QList<QByteArray> lines = out.split('\n');
    std::sort(lines.begin(), lines.end());
    return lines.join('\n').toStdString();
}

// Only the first run's results are compared, each as compact JSON and sorted. The two SARIF logs
// may therefore order results differently and differ in everything outside the results.
QStringList SarifResults(const QByteArray& sarif)
{
    QStringList texts;
    for (const QJsonValue& result : Get(QJsonDocument::fromJson(sarif).object(), "runs/0/results").toArray())
        texts << QString::fromUtf8(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    return texts;
}

// Twelve sources over four folders plus one undecodable file are analysed once as a whole tree and
// once as three shards. The merged shards must give the same files, summary, SARIF results and gcc
// lines.
TEST_F(RunnerShardTest, ShardsMergedGiveTheFindingsOfOneRun)
{
    // i % 3 picks the source: i = 0, 3, 6, 9 are clean and the other eight have findings. i % 4
    // picks the folder, so f5 lands in src/d1.
    for (int i = 0; i < 12; ++i) {
        QByteArray source = i % 3 ? BadSource() : CleanSource();
        // f4 keeps its gets finding, but marked as suppressed, so suppression marks must survive
        // the merge as well.
        if (i == 4)
            source.replace("gets(b);", "gets(b); // veltro-ignore 164");
        Write(QStringLiteral("src/d%1/f%2.c").arg(i % 4).arg(i), source);
    }
    Write("src/broken.c", "int a;\n\xE3\x81\n");  // not analysable as UTF-8: an error entry
    const QStringList common{"--no-cache", "--input-encoding", "utf-8", "src"};
    // This is the whole-tree reference report, with the same 2 that the merge below is expected to
    // exit with.
    const QJsonObject one = RunJson(common, 2);

    const int n = 3;
    QStringList shards;
    int files = 0;
    // Shard k of n is written to shardk.json. A shard's exit code depends on which files it drew,
    // so only the upper bound 2 is checked.
    for (int k = 1; k <= n; ++k) {
        const QString name = QStringLiteral("shard%1.json").arg(k);
        const Outcome o =
            Run(QStringList{"--format", "json", "-o", name, "--shard", QStringLiteral("%1/%2").arg(k).arg(n)} + common);
        EXPECT_LE(o.exitCode, 2);
        // The counts add up to the 12 sources plus broken.c. A file dropped from one shard and
        // doubled in another would still sum to 13; the comparison of the merged files catches
        // that case.
        files += QJsonDocument::fromJson(Read(name)).object()["files"].toArray().size();
        shards << name;
    }
    EXPECT_EQ(13, files) << "every file in exactly one shard";

    // Standard error is streamed only to explain a failed check of the merge's exit code.
    const Outcome merged = Run(QStringList{"merge", "--format", "json"} + shards);
    EXPECT_EQ(2, merged.exitCode) << merged.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(merged.out).object();
    EXPECT_EQ(FilesByPath(one["files"]), FilesByPath(root["files"]));
    EXPECT_EQ(one["summary"], root["summary"]);

    const QByteArray single = Run(QStringList{"--format", "sarif"} + common).out;
    const QByteArray joined = Run(QStringList{"merge", "--format", "sarif"} + shards).out;
    EXPECT_EQ(SarifResults(single), SarifResults(joined));
    // Equal lists would prove nothing if both were empty, so this check rules that out.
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
    // These are the common arguments with share 2/3 added, run with the new file present. The
    // output comes from standard output, while shard2.json still holds the share from before.
    const QJsonObject again =
        QJsonDocument::fromJson(
            Run({"--format", "json", "--no-cache", "--input-encoding", "utf-8", "--shard", "2/3", "src"}).out)
            .object();
    QStringList before = FilesByPath(QJsonDocument::fromJson(Read("shard2.json")).object()["files"]);
    QStringList after = FilesByPath(again["files"]);
    // zz_new.c may or may not fall into share 2. Once it is dropped, the rest must equal the old
    // share, so adding a file moved no other file between shares.
    after.removeIf([](const QString& file) { return file.contains(QLatin1String("zz_new.c")); });
    EXPECT_EQ(before, after);
}

// The runner writes the whole-run formats file by file; merge builds them in one piece from the
// same findings. Both must give the same bytes.
TEST_F(RunnerShardTest, FormatsWrittenFileByFileEqualTheWholeDocument)
{
    // The four entries cover a finding, a finding suppressed in the source, an error entry for the
    // undecodable file and a clean file; the error makes the run exit with 2.
    Write("a/one.c", BadSource());
    Write("a/two.c", QByteArray(BadSource()).replace("gets(b);", "gets(b); // veltro-ignore 164"));
    Write("b/broken.c", "int a;\n\xE3\x81\n");
    Write("c.c", CleanSource());
    const QStringList common{"--no-cache", "--input-encoding", "utf-8"};
    // run.json is the whole run as a single shard, which merge then rebuilds into each format.
    EXPECT_EQ(2, Run(common + QStringList{"--format", "json", "-o", "run.json", "."}).exitCode);
    for (const char* format :
         {"json", "sarif", "html", "codequality", "checkstyle", "junit", "sonarqube", "rdjson", "jsonl"}) {
        const Outcome run = Run(common + QStringList{"--format", format, "."});
        const Outcome merged = Run(QStringList{"merge", "--format", format, "run.json"});
        EXPECT_EQ(run.exitCode, merged.exitCode) << format;
        EXPECT_EQ(Comparable(format, run.out), Comparable(format, merged.out)) << format;
    }
    // No .c file at all fails the run; a share left empty passes with the frame alone.
    QDir().mkpath(Path("empty"));
    // A folder with no .c file fails with 2.
    EXPECT_EQ(2, Run(common + QStringList{"-q", "empty"}).exitCode);
    Write("one/only.c", CleanSource());
    QStringList share;
    // With one file and two shares, one share is empty. The loop keeps the arguments of the share
    // whose JSON lists no files, and the assertion stops the test if neither share was empty.
    for (const char* k : {"1/2", "2/2"}) {
        const QStringList args = common + QStringList{"-q", "--format", "json", "--shard", k, "one"};
        if (QJsonDocument::fromJson(Run(args).out)["files"].toArray().isEmpty())
            share = args;
    }
    ASSERT_FALSE(share.isEmpty());
    // An empty share still passes with 0 and writes none.json.
    EXPECT_EQ(0, Run(share + QStringList{"-o", "none.json"}).exitCode);
    for (const char* format :
         {"json", "sarif", "html", "codequality", "checkstyle", "junit", "sonarqube", "rdjson", "jsonl"}) {
        QStringList args = share;
        // The first "json" is the value after --format, since common holds none. So "--format",
        // "json" becomes, for example, "--format", "sarif"; the output must equal the merge of the
        // empty report.
        args[args.indexOf("json")] = format;
        EXPECT_EQ(Comparable(format, Run(args).out),
                  Comparable(format, Run({"merge", "--format", format, "none.json"}).out))
            << format;
    }
}

// Shards of one run, merged, are that run's reports byte for byte: the files in the walk's order
// (a/b.c before a-b.c, which a sort by path would swap), a Shift_JIS name given the same SARIF
// URI, and the HTML page quoting the lines the shards carry.
TEST_F(RunnerShardTest, MergedShardsAreTheSingleRunByteForByte)
{
    // Byte order puts '-' (0x2D) before '/' (0x2F), so sorting by path would give src/a-b.c before
    // src/a/b.c. The merge must keep the single run's order instead.
    Write("src/a/b.c", BadSource());
    Write("src/a-b.c", QByteArray(BadSource()).replace("gets(b);", "gets(b); // veltro-ignore 164"));
    Write("src/a.c", CleanSource());
    Write("src/broken.c", "int a;\n\xE3\x81\n");
    // The name is built from raw bytes and the file is created with fopen, so the file system
    // holds those bytes unchanged rather than a name that Qt has encoded.
    const QByteArray sjis = QFile::encodeName(Path("src")) + "/\x83\x65\x83\x58\x83\x67.c";  // テスト.c
    std::FILE* raw = std::fopen(sjis.constData(), "wb");
    ASSERT_TRUE(raw);
    std::fputs(BadSource().constData(), raw);
    std::fclose(raw);
    // The destructor deletes the raw-named file when the test body ends, including on a failed
    // assertion's early return.
    struct Remove {
        QByteArray path;
        ~Remove() { std::remove(path.constData()); }
    } remove{sjis};

    const QStringList common{"--no-cache", "--input-encoding", "utf-8", "src"};
    QStringList shards;
    // The shards' own exit codes are not checked; only the merge's exit code is.
    for (int k = 1; k <= 3; ++k) {
        shards << QStringLiteral("shard%1.json").arg(k);
        Run(QStringList{"--format", "json", "-o", shards.last(), "--shard", QStringLiteral("%1/3").arg(k)} + common);
    }
    // Unlike the test above, gcc is included. Each merge must reproduce the single run's bytes,
    // with only the jsonl lines sorted.
    for (const char* format :
         {"json", "sarif", "html", "gcc", "codequality", "checkstyle", "junit", "sonarqube", "rdjson", "jsonl"}) {
        const Outcome single = Run(QStringList{"--format", format} + common);
        const Outcome merged = Run(QStringList{"merge", "--format", format} + shards);
        EXPECT_EQ(2, merged.exitCode) << format << merged.err.toStdString();
        EXPECT_EQ(Comparable(format, single.out), Comparable(format, merged.out)) << format;
    }
    // In the SARIF URI, each non-ASCII byte of the name is written as %XX and the ASCII bytes stay
    // as they are, so the merge keeps the raw name's bytes.
    const QByteArray sarif = Run(QStringList{"merge", "--format", "sarif"} + shards).out;
    EXPECT_TRUE(sarif.contains("src/%83e%83X%83g.c")) << sarif.toStdString();
}

TEST_F(RunnerShardTest, MergeTakesOnlyWhatTheShardsHoldAndRefusesWhatDisagrees)
{
    // bad.c has findings and ok.c has none. secret.c exists only so that a forged shard can name
    // it.
    Write("bad.c", BadSource());
    Write("ok.c", CleanSource());
    Write("other.c", BadSource());
    Write("secret.c", "SECRET line one\nSECRET line two\nSECRET\nSECRET\nSECRET\n");
    Run({"--format", "json", "-o", "shard.json", "bad.c", "ok.c"});
    // --items 164 gives items.json settings that differ from shard.json's, which the merge must
    // refuse.
    Run({"--format", "json", "-o", "items.json", "--items", "164", "other.c"});
    const QJsonObject shard = QJsonDocument::fromJson(Read("shard.json")).object();
    // A shard edited by hand: `edit` changes the first file's item 164, or the whole document.
    const auto edited = [&](const char* name, const std::function<void(QJsonObject*, QJsonObject*)>& edit) {
        // QJsonObject is a value type, so every forged file starts from the untouched shard.
        QJsonObject root = shard;
        QJsonArray files = root["files"].toArray();
        QJsonObject file = files[0].toObject();
        QJsonArray items = file["items"].toArray();
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].toObject()["number"].toInt() == 164) {
                QJsonObject item = items[i].toObject();
                edit(&item, &root);
                items[i] = item;
            }
        file["items"] = items;
        files[0] = file;
        root["files"] = files;
        Write(name, QJsonDocument(root).toJson());
    };
    edited("negative.json", [](QJsonObject* item, QJsonObject*) { (*item)["count"] = -5; });
    // A count of 3 no longer matches the item's findings, which is the second way a count gets
    // refused.
    edited("more.json", [](QJsonObject* item, QJsonObject*) { (*item)["count"] = 3; });
    edited("summary.json", [](QJsonObject*, QJsonObject* root) {
        QJsonObject summary = (*root)["summary"].toObject();
        // The summary now shows one more finding than the files hold.
        summary["findings"] = summary["findings"].toInt() + 1;
        (*root)["summary"] = summary;
    });
    edited("old.json", [](QJsonObject*, QJsonObject* root) {
        (*root)["tool"] = QJsonObject{{"name", "veltro-check"}, {"version", "0.9.0"}};
    });
    // A shard naming a file it holds no lines of: the page never reads that file.
    edited("secret.json", [](QJsonObject* item, QJsonObject*) {
        // Without its text, the finding points at lines the shard has no copy of, so a page could
        // quote them only by reading the file.
        QJsonArray findings = (*item)["findings"].toArray();
        QJsonObject finding = findings[0].toObject();
        finding.remove("text");
        findings[0] = finding;
        (*item)["findings"] = findings;
    });
    QByteArray secret = Read("secret.json");
    // Qt's indented output writes "path": "bad.c" with a space after the colon, and this
    // replacement depends on that.
    secret.replace("\"path\": \"bad.c\"", "\"path\": \"secret.c\"");
    Write("secret.json", secret);

    struct Case {
        QStringList shards;
        QString err;
    } cases[] = {
        {{"shard.json", "shard.json"}, "shard.json: bad.c は shard.json にもあります"},
        {{"shard.json", "./shard.json"}, "bad.c は shard.json にもあります"},
        {{"shard.json", "items.json"}, "items.json: shard.json と設定"},
        {{"negative.json"}, "件数が正しくありません (負の数、または指摘の数と合いません): bad.c"},
        {{"more.json"}, "件数が正しくありません (負の数、または指摘の数と合いません): bad.c"},
        {{"summary.json"}, "summary.json: summary の件数がファイルの件数と合いません"},
        {{"old.json"}, "old.json: veltro-check 0.9.0 の報告です"},
    };
    // Each refused merge must exit with 2, carry its message and print nothing on standard output.
    // The ./shard.json case checks no name prefix.
    for (const Case& c : cases) {
        const Outcome o = Run(QStringList{"merge"} + c.shards);
        EXPECT_EQ(2, o.exitCode) << c.shards.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(o.err).contains(c.err)) << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
    }
    const Outcome page = Run({"merge", "--format", "html", "secret.json"});
    // The forged shard still merges and exits with 1 for its findings. The page names secret.c but
    // contains none of that file's lines.
    EXPECT_EQ(1, page.exitCode) << page.err.toStdString();
    EXPECT_TRUE(page.out.contains("secret.c"));
    EXPECT_FALSE(page.out.contains("SECRET")) << "only the shards are read";
}

TEST_F(RunnerShardTest, MergeRefusesWhatIsNoReport)
{
    // other.json has a files list but nothing else a report holds, bad.txt is not JSON, and
    // missing.json does not exist. Each must fail with 2 and be named on standard error.
    Write("other.json", "{\"files\": []}");
    Write("bad.txt", "not json");
    for (const char* input : {"other.json", "bad.txt", "missing.json"}) {
        const Outcome o = Run({"merge", input});
        EXPECT_EQ(2, o.exitCode) << input;
        EXPECT_TRUE(o.err.contains(input)) << o.err.toStdString();
    }
    // These are invalid share specs: index 0, an index above the count, a count of 0, and no k/n
    // form at all.
    for (const char* shard : {"0/3", "4/3", "1/0", "x"})
        EXPECT_EQ(2, Run({"--shard", shard, "."}).exitCode) << shard;
}

}  // namespace
