// The editor says what CI says: over a tree with veltro.ini at two levels and one that holds a
// single key, suppressions of every form and a baseline, the findings the server publishes for each file are the ones
// `veltro-check --format gcc` prints.
#include "item_catalog.h"
#include "lsp_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <map>
#include <sched.h>
#include <set>

namespace {

using Findings = std::set<std::pair<int, int>>;  // (item, 1-based line)

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The delivered settings with `overrides` first in [CONFIG]: the first of duplicate keys wins.
QByteArray SettingsWith(const QByteArray& overrides)
{
    QFile delivered(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini"));
    EXPECT_TRUE(delivered.open(QIODevice::ReadOnly));
    QByteArray ini = delivered.readAll();
    ini.replace("[CONFIG]\r\n", "[CONFIG]\r\n" + overrides);
    return ini;
}

QByteArray OnlyItems(const std::set<int>& items)
{
    QByteArray keys;
    for (const ItemEntry& entry : kItemCatalog)
        keys += QStringLiteral("C%1=%2\r\n")
                    .arg(entry.number, 5, 10, QLatin1Char('0'))
                    .arg(items.count(entry.number) ? 1 : 0)
                    .toLatin1();
    return keys;
}

// Every form the runner reads: on the line, alone above it, with a colon and a list, a range,
// every item, the whole file, one that covers nothing and a begin without its end.
const char kTop[] = "/* top.c */\n"
                    "#include <stdio.h>\n"
                    "int main(void)\n"
                    "{\n"
                    "    char b[8]; int n = 0;\n"
                    "    gets(b); /* veltro-ignore 164 */\n"
                    "    // veltro-ignore 164\n"
                    "    gets(b);\n"
                    "    gets(b); n += 1; // veltro-ignore: 164, 33\n"
                    "    /* veltro-ignore-begin 164 */\n"
                    "    gets(b);\n"
                    "    gets(b);\n"
                    "    /* veltro-ignore-end 164 */\n"
                    "    gets(b);\n"
                    "    n += 1; gets(b); /* veltro-ignore * */\n"
                    "    gets(b); /* veltro-ignore 33 */\n"
                    "    switch (n) { case 1: break; }\n"
                    "    return n;\n"
                    "}\n";

const char kSub[] = "/* sub.c: octal 010 and gets, under a veltro.ini of its own */\n"
                    "/* veltro-ignore-file 150 */\n"
                    "int f(char *b)\n"
                    "{\n"
                    "    int n = 010;\n"
                    "    gets(b);\n"
                    "    /* veltro-ignore-begin 164 */\n"
                    "    gets(b);\n"
                    "    return n;\n"
                    "}\n";

const char kDeeper[] = "/* deeper.c */\n"
                       "int g(char *b)\n"
                       "{\n"
                       "    int n = 010;\n"
                       "    gets(b);\n"
                       "    n += 1;\n"
                       "    return n;\n"
                       "}\n";

// What `veltro-check --format gcc` prints, by path as given.
std::map<std::string, Findings> RunnerFindings(const QString& root, const QStringList& args)
{
    QProcess runner;
    runner.setWorkingDirectory(root);
    runner.start(QStringLiteral(VELTRO_APP_DIR "/veltro-check"),
                 QStringList{QStringLiteral("--format"), QStringLiteral("gcc")} + args);
    EXPECT_TRUE(runner.waitForFinished(120000));
    EXPECT_NE(2, runner.exitCode()) << runner.readAllStandardError().toStdString();
    static const QRegularExpression row(QStringLiteral("^(.*):(\\d+):1: warning: .* \\[veltro-(\\d+)\\]$"));
    std::map<std::string, Findings> found;
    for (const QString& line : QString::fromUtf8(runner.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            found[m.captured(1).toStdString()].insert({m.captured(3).toInt(), m.captured(2).toInt()});
    }
    return found;
}

Findings Published(const json& diagnostics)
{
    Findings found;
    for (const json& d : diagnostics)
        if (d.value("code", json()).is_number_integer())
            found.insert({d["code"].get<int>(), d["range"]["start"]["line"].get<int>() + 1});
    return found;
}

TEST(RunnerRules, TheServerPublishesWhatTheRunnerReportsForEveryFile)
{
    QTemporaryDir tmp;
    QTemporaryDir tree;
    ASSERT_TRUE(tmp.isValid() && tree.isValid());
    const QString root = tree.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral(".git")));  // the repository's root ends the lookup
    Write(root + QStringLiteral("/veltro.ini"), SettingsWith("C00062=0\r\n"));
    Write(root + QStringLiteral("/sub/veltro.ini"), SettingsWith(OnlyItems({150, 164, 33})));
    Write(root + QStringLiteral("/top.c"), kTop);
    Write(root + QStringLiteral("/sub/sub.c"), kSub);
    Write(root + QStringLiteral("/sub/deeper/deeper.c"), kDeeper);
    // Only the key it changes: the rest comes from the settings it would otherwise have used.
    Write(root + QStringLiteral("/part/veltro.ini"), "; gets is checked elsewhere\r\n[CONFIG]\r\nC00164=0\r\n");
    Write(root + QStringLiteral("/part/part.c"), kDeeper);
    // deeper.c's findings of today are accepted; then lines come above them and a new gets.
    const QStringList files{QStringLiteral("top.c"), QStringLiteral("sub/sub.c"), QStringLiteral("part/part.c"),
                            QStringLiteral("sub/deeper/deeper.c")};
    RunnerFindings(root, {QStringLiteral("--write-baseline"), QStringLiteral("base.json"), files.last()});
    QByteArray moved = QByteArray("/* moved */\n\n") + kDeeper;
    moved.replace("    return n;", "    gets(b);\n    return n;");
    Write(root + QStringLiteral("/sub/deeper/deeper.c"), moved);

    const std::map<std::string, Findings> expected =
        RunnerFindings(root, QStringList{QStringLiteral("--baseline"), QStringLiteral("base.json")} + files);
    // The tree shows every rule at work: suppressed, disabled and baselined findings are gone.
    ASSERT_EQ(4u, expected.size());
    EXPECT_FALSE(expected.at("top.c").count({62, 17})) << "the root's veltro.ini disables item 62";
    EXPECT_TRUE(expected.at("top.c").count({164, 14}));
    EXPECT_FALSE(expected.at("top.c").count({164, 6}));
    EXPECT_EQ((Findings{{164, 6}}), expected.at("sub/sub.c"));
    EXPECT_EQ((Findings{{164, 9}}), expected.at("sub/deeper/deeper.c"));
    EXPECT_FALSE(expected.at("part/part.c").count({164, 5})) << "part/veltro.ini turns gets off";
    EXPECT_TRUE(expected.at("part/part.c").count({150, 4})) << "the defaults behind it keep octal on";

    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize({{"capabilities", json::object()},
                       {"rootUri", QUrl::fromLocalFile(root).toString().toStdString()},
                       {"initializationOptions", {{"baseline", "base.json"}}}});
    int version = 0;
    for (const QString& file : files) {
        QFile source(root + QLatin1Char('/') + file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const std::string uri = QUrl::fromLocalFile(source.fileName()).toString().toStdString();
        client.Notify(
            "textDocument/didOpen",
            {{"textDocument",
              {{"uri", uri}, {"languageId", "c"}, {"version", ++version}, {"text", source.readAll().toStdString()}}}});
        const json diagnostics = client.Diagnostics(uri, version);
        EXPECT_EQ(expected.at(file.toStdString()), Published(diagnostics)) << file.toStdString();
        if (file == files.first()) {
            // The suppression that covers nothing is a hint on its line.
            bool hinted = false;
            for (const json& d : diagnostics)
                hinted = hinted || (d["severity"] == 4 && d["range"]["start"]["line"] == 15);
            EXPECT_TRUE(hinted) << diagnostics.dump();
        }
        if (file == files[1]) {
            bool unclosed = false;  // the begin without its end is said on its line
            for (const json& d : diagnostics)
                unclosed = unclosed || (d["severity"] == 3 && d["range"]["start"]["line"] == 6);
            EXPECT_TRUE(unclosed) << diagnostics.dump();
        }
    }
    EXPECT_EQ(0, client.Finish());
}

// The server's direct children: its workers.
std::set<int> Workers(qint64 server)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(server));
    std::set<int> pids;
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray& pid : children.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                pids.insert(pid.trimmed().toInt());
    return pids;
}

TEST(RunnerRules, OneWarmWorkerTakesEachDocumentsItemsAndTheReloadedOnes)
{
    QTemporaryDir tmp;
    QTemporaryDir tree;
    ASSERT_TRUE(tmp.isValid() && tree.isValid());
    const QString root = tree.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral(".git")));
    Write(root + QStringLiteral("/veltro.ini"), SettingsWith(OnlyItems({164})));
    Write(root + QStringLiteral("/sub/veltro.ini"), SettingsWith(OnlyItems({150})));
    const std::string text = "/* t */\nint f(char *b)\n{\n    int n = 010;\n    gets(b);\n    return n;\n}\n";
    const Findings gets{{164, 5}};
    const Findings octal{{150, 4}};
    const std::string top = QUrl::fromLocalFile(root + QStringLiteral("/top.c")).toString().toStdString();
    const std::string sub = QUrl::fromLocalFile(root + QStringLiteral("/sub/sub.c")).toString().toStdString();

    // One core: one worker, forked once, analyses every document in turn.
    cpu_set_t all;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    ASSERT_EQ(0, sched_setaffinity(0, sizeof all, &all));
    client.Initialize(
        {{"capabilities", json::object()}, {"rootUri", QUrl::fromLocalFile(root).toString().toStdString()}});
    int version = 0;
    const auto analyse = [&](const std::string& uri) {
        client.Notify("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "c"}, {"version", ++version}, {"text", text}}}});
        return Published(client.Diagnostics(uri, version));
    };
    EXPECT_EQ(gets, analyse(top));
    const std::set<int> worker = Workers(client.Process().processId());
    ASSERT_EQ(1u, worker.size());
    EXPECT_EQ(octal, analyse(sub));
    EXPECT_EQ(gets, analyse(top));
    EXPECT_EQ(octal, analyse(sub));
    EXPECT_EQ(worker, Workers(client.Process().processId()));

    // A changed veltro.ini applies to the next analysis. (The server analyses the open documents
    // again at once, and the opening below may end that analysis and so its worker: from here on
    // the worker may be a new one.)
    Write(root + QStringLiteral("/sub/veltro.ini"), SettingsWith(OnlyItems({150, 164})));
    const std::string ini = QUrl::fromLocalFile(root + QStringLiteral("/sub/veltro.ini")).toString().toStdString();
    client.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", ini}, {"type", 2}}}}});
    Findings both = gets;
    both.insert(octal.begin(), octal.end());
    EXPECT_EQ(both, analyse(sub));
    EXPECT_EQ(gets, analyse(top));
    EXPECT_EQ(0, client.Finish());
}

}  // namespace
