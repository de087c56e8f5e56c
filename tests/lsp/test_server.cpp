// veltro-lsp end to end over its standard streams: protocol errors, findings of the editor's
// text, edits that drop stale analyses, analyses that crash or hang, and the settings.
#include "lsp_client.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>

namespace {

const std::string kUri = "file:///nowhere/bad.c";  // no such file: only the editor's text counts

// gets on line 4 and a switch without default on line 5; line 1 holds characters without a
// CP932 form, which must not stop the analysis.
std::string BadSource(const std::string& marker = "")
{
    return "/* bad \xF0\x9F\x98\x80 \xC3\xA9 " + marker +
           " */\nint main(void)\n{\n    char b[8]; gets(b);\n"
           "    switch (b[0]) {\n    case 1:\n        break;\n    }\n    return 0;\n}\n/* end */\n";
}

std::set<std::pair<int, int>> ItemsAndLines(const json& diagnostics)
{
    std::set<std::pair<int, int>> found;
    for (const json& d : diagnostics)
        found.insert({d.value("code", 0), d["range"]["start"]["line"].get<int>()});
    return found;
}

json Open(const std::string& uri, int version, const std::string& text)
{
    return {{"textDocument", {{"uri", uri}, {"languageId", "c"}, {"version", version}, {"text", text}}}};
}

json Change(const std::string& uri, int version, const std::string& text)
{
    return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}};
}

// The processes below `root`, found by their parents.
std::set<int> Descendants(int root)
{
    std::map<int, std::vector<int>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields[1].toInt()].push_back(entry.toInt());
    }
    std::set<int> found;
    std::vector<int> todo{root};
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        for (int child : children[pid])
            if (found.insert(child).second)
                todo.push_back(child);
    }
    return found;
}

class LspServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(app.isValid());
    }

    // Nothing of the analyses may be left behind.
    void ExpectNoTemporaryFolders()
    {
        EXPECT_EQ(QStringList(), QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // A program folder of the test's own whose library crashes or hangs on a marker.
    QString FaultyProgram()
    {
        const QString folder = app.path();
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/inifile")));
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/help")));
        for (const char* name : {"inifile/Veltro.ini", "help/index.html"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(VELTRO_APP_DIR "/") + QLatin1String(name),
                                    folder + QLatin1Char('/') + QLatin1String(name)));
        EXPECT_TRUE(QFile::copy(QStringLiteral(VELTRO_FAULT_LIBRARY), folder + QStringLiteral("/libveltro.so")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(VELTRO_LSP), folder + QStringLiteral("/veltro-lsp")));
        return folder + QStringLiteral("/veltro-lsp");
    }

    QTemporaryDir tmp;
    QTemporaryDir app;
};

TEST_F(LspServerTest, ProtocolErrorsAreAnsweredAndTheServerGoesOn)
{
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    auto error = [&](int id) { return client.Response(id)["error"]["code"]; };
    client.SendRaw(Frame("{\"jsonrpc\": \"2.0\", \"id\": 3, \"method\": "));
    EXPECT_EQ(-32700,
              client.WaitFor([](const json& m) { return m.contains("error") && m["id"].is_null(); })["error"]["code"]);
    client.SendRaw("Content-Length: lots\r\n\r\n");
    EXPECT_EQ(-32700, client.WaitFor([](const json& m) { return m.contains("error"); })["error"]["code"]);
    client.Send({{"jsonrpc", "2.0"}, {"id", 4}, {"method", "textDocument/hover"}, {"params", json::object()}});
    EXPECT_EQ(-32002, error(4));
    client.Initialize();
    client.Send({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "textDocument/rename"}, {"params", json::object()}});
    EXPECT_EQ(-32601, error(5));
    client.Send({{"jsonrpc", "2.0"}, {"id", 7}, {"method", "textDocument/hover"}, {"params", json::object()}});
    EXPECT_EQ(-32602, error(7));
    client.Send({{"jsonrpc", "2.0"}, {"id", 6}, {"method", 7}});
    EXPECT_EQ(-32600, error(6));
    // A notification that does not fit is dropped without an answer; the server goes on.
    client.Notify("textDocument/didOpen", {{"textDocument", {{"uri", 1}}}});
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    EXPECT_FALSE(client.Diagnostics(kUri, 1).empty());
    EXPECT_EQ(0, client.Finish());
    ExpectNoTemporaryFolders();
}

TEST_F(LspServerTest, ExitWithoutShutdownIsAFailure)
{
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize();
    client.Notify("exit", json::object());
    ASSERT_TRUE(client.Process().waitForFinished(60000));
    EXPECT_EQ(1, client.Process().exitCode());
}

TEST_F(LspServerTest, FindingsFollowTheEditorsText)
{
    LspClient client(QStringLiteral(VELTRO_LSP), {QStringLiteral("--stdio")}, tmp.path());
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    const auto opened = ItemsAndLines(client.Diagnostics(kUri, 1));
    EXPECT_TRUE(opened.count({164, 3})) << "gets";
    EXPECT_TRUE(opened.count({62, 4})) << "switch without default";

    std::string fixed = BadSource();
    fixed.replace(fixed.find("gets(b);"), 8, "b[0] = 0;");
    client.Notify("textDocument/didChange", Change(kUri, 2, fixed));
    const auto changed = ItemsAndLines(client.Diagnostics(kUri, 2));
    EXPECT_FALSE(changed.count({164, 3}));
    EXPECT_TRUE(changed.count({62, 4}));

    client.Notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
    EXPECT_TRUE(client
                    .WaitFor([](const json& m) {
                        return m.value("method", "") == "textDocument/publishDiagnostics" &&
                               m["params"]["diagnostics"].empty();
                    })
                    .is_object());
    EXPECT_EQ(0, client.Finish());
    ExpectNoTemporaryFolders();
}

TEST_F(LspServerTest, EditsWaitForAPauseInTypingAndASaveAnalysesAtOnce)
{
    // A pause longer than any test: only the save can start an analysis of the edits.
    LspClient client(QStringLiteral(VELTRO_LSP), {QStringLiteral("--delay"), QStringLiteral("600000")}, tmp.path());
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    EXPECT_TRUE(ItemsAndLines(client.Diagnostics(kUri, 1)).count({164, 3}));
    std::string typed = BadSource();
    for (int version = 2; version <= 4; ++version) {
        typed.insert(0, "\n");  // each edit moves the findings a line down
        client.Notify("textDocument/didChange", Change(kUri, version, typed));
    }
    client.Notify("textDocument/didSave", {{"textDocument", {{"uri", kUri}}}});
    EXPECT_TRUE(ItemsAndLines(client.Diagnostics(kUri, 4)).count({164, 6}));
    EXPECT_EQ(0, client.Finish());
    for (const json& m : client.Received()) {
        const int version = m.value("params", json::object()).value("version", 0);
        EXPECT_TRUE(version == 0 || version == 1 || version == 4) << version;
    }
}

TEST_F(LspServerTest, AnEditEndsTheAnalysisOfTheOlderText)
{
    LspClient client(FaultyProgram(), {QStringLiteral("--timeout"), QStringLiteral("0")}, tmp.path());
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource("VELTRO_TEST_HANG")));
    client.Notify("textDocument/didChange", Change(kUri, 2, BadSource()));
    EXPECT_TRUE(ItemsAndLines(client.Diagnostics(kUri, 2)).count({164, 3}));
    // Without a time limit the hanging analysis ends only because the edit ended it.
    const int server = static_cast<int>(client.Process().processId());
    QDeadlineTimer deadline(60000);
    while (!Descendants(server).empty() && !deadline.hasExpired())
        client.Process().waitForFinished(50);
    EXPECT_TRUE(Descendants(server).empty());
    EXPECT_EQ(0, client.Finish());
    for (const json& m : client.Received())
        EXPECT_NE(1, m.value("params", json::object()).value("version", 0)) << "a stale analysis was published";
    ExpectNoTemporaryFolders();
}

TEST_F(LspServerTest, ACrashOrHangIsReportedOnTheDocumentAndTheServerGoesOn)
{
    LspClient client(FaultyProgram(), {QStringLiteral("--timeout"), QStringLiteral("1")}, tmp.path());
    client.Initialize();
    const struct {
        const char* marker;
        const char* says;
    } cases[] = {{"VELTRO_TEST_CRASH", "異常終了"}, {"VELTRO_TEST_HANG", "制限時間"}};
    int version = 0;
    for (const auto& c : cases) {
        client.Notify("textDocument/didOpen", Open(kUri, ++version, BadSource(c.marker)));
        // One error saying why, beside the information that characters became 〓.
        json failed = json::array();
        for (const json& d : client.Diagnostics(kUri, version))
            if (d["severity"] != 3)
                failed.push_back(d);
        ASSERT_EQ(1u, failed.size()) << c.marker;
        EXPECT_EQ(1, failed[0]["severity"]);
        EXPECT_NE(std::string::npos, failed[0]["message"].get<std::string>().find(c.says));
        client.Notify("textDocument/didChange", Change(kUri, ++version, BadSource()));
        EXPECT_TRUE(ItemsAndLines(client.Diagnostics(kUri, version)).count({164, 3})) << c.marker;
    }
    EXPECT_EQ(0, client.Finish());
    ExpectNoTemporaryFolders();
}

// Gone, or a zombie nobody reaps: either way it runs no more.
bool Ended(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

TEST_F(LspServerTest, WhatAServerKilledOutrightLeftIsSweptByTheNextAnalysis)
{
    {
        LspClient killed(FaultyProgram(), {QStringLiteral("--timeout"), QStringLiteral("0")}, tmp.path());
        killed.Initialize();
        killed.Notify("textDocument/didOpen", Open(kUri, 1, BadSource("VELTRO_TEST_HANG")));
        const int server = static_cast<int>(killed.Process().processId());
        std::set<int> below;
        QDeadlineTimer deadline(60000);
        // The job, its scheduler, the cleaner and a worker: the scheduler sweeps the folders of
        // dead runs before it starts a worker, and must not find this server dead yet.
        while ((below = Descendants(server)).size() < 4 && !deadline.hasExpired())
            killed.Process().waitForFinished(50);
        ASSERT_GE(below.size(), 4u);
        killed.Process().kill();
        ASSERT_TRUE(killed.Process().waitForFinished());
        for (int pid : below)
            while (!Ended(pid) && !deadline.hasExpired())
                QThread::msleep(50);
    }
    ASSERT_FALSE(QDir(tmp.path()).isEmpty());  // the editor's text, left behind

    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    EXPECT_TRUE(ItemsAndLines(client.Diagnostics(kUri, 1)).count({164, 3}));
    EXPECT_EQ(0, client.Finish());
    ExpectNoTemporaryFolders();
}

TEST_F(LspServerTest, SettingsAreFoundAsTheRunnerFindsThem)
{
    QFile delivered(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini"));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    QByteArray ini = delivered.readAll();
    ini.replace("[CONFIG]\r\n", "[CONFIG]\r\nC00164=0\r\n");  // the first of duplicate keys wins
    const QString settings = tmp.filePath(QStringLiteral("mine.ini"));
    QFile mine(settings);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(ini);
    mine.close();

    LspClient client(QStringLiteral(VELTRO_LSP), {QStringLiteral("--settings"), settings}, tmp.path());
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    const auto found = ItemsAndLines(client.Diagnostics(kUri, 1));
    EXPECT_FALSE(found.count({164, 3}));
    EXPECT_TRUE(found.count({62, 4}));
    EXPECT_EQ(0, client.Finish());
    mine.remove();
    ExpectNoTemporaryFolders();

    LspClient missing(QStringLiteral(VELTRO_LSP),
                      {QStringLiteral("--settings"), tmp.filePath(QStringLiteral("none.ini"))}, tmp.path());
    ASSERT_TRUE(missing.Process().waitForFinished(60000));
    EXPECT_EQ(2, missing.Process().exitCode());
    EXPECT_TRUE(missing.Process().readAllStandardError().contains("設定ファイルがありません"));
}

TEST_F(LspServerTest, InstalledItFindsItsPartsAndTheUsersSettingsAsTheRunnerDoes)
{
    const QString prefix = app.path();
    for (const char* sub : {"usr/bin", "usr/lib/veltro", "usr/share/veltro/inifile", "config/veltro"})
        ASSERT_TRUE(QDir(prefix).mkpath(QLatin1String(sub)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRO_LSP), prefix + QStringLiteral("/usr/bin/veltro-lsp")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRO_APP_DIR "/libveltro.so"),
                            prefix + QStringLiteral("/usr/lib/veltro/libveltro.so")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini"),
                            prefix + QStringLiteral("/usr/share/veltro/inifile/Veltro.ini")));
    // An older copy of the user's: the keys it lacks come from the installed defaults.
    QFile user(prefix + QStringLiteral("/config/veltro/Veltro.ini"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[CONFIG]\r\nC00062=0\r\n");
    user.close();

    LspClient client(prefix + QStringLiteral("/usr/bin/veltro-lsp"), {}, tmp.path(),
                     prefix + QStringLiteral("/config"));
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    const json diagnostics = client.Diagnostics(kUri, 1);
    const auto found = ItemsAndLines(diagnostics);
    EXPECT_TRUE(found.count({164, 3}));
    EXPECT_FALSE(found.count({62, 4}));
    const std::string help = QUrl::fromLocalFile(prefix + QStringLiteral("/usr/share/veltro/help/index.html#item-164"))
                                 .toString(QUrl::FullyEncoded)
                                 .replace(QStringLiteral("%23"), QStringLiteral("#"))
                                 .toStdString();
    for (const json& d : diagnostics)
        if (d.value("code", 0) == 164) {
            EXPECT_EQ(help, d["codeDescription"]["href"]);
        }
    EXPECT_EQ(0, client.Finish());
    ExpectNoTemporaryFolders();
}

}  // namespace

namespace {

TEST_F(LspServerTest, ASignalEndsTheServerWithItsAnalysesAndTheirFolders)
{
    const QString program = FaultyProgram();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        LspClient client(program, {QStringLiteral("--timeout"), QStringLiteral("0")}, tmp.path());
        client.Initialize();
        client.Notify("textDocument/didOpen", Open(kUri, 1, BadSource("VELTRO_TEST_HANG")));
        const int server = static_cast<int>(client.Process().processId());
        QDeadlineTimer deadline(60000);
        // The analysis is under way: its folder holds the editor's text.
        while ((Descendants(server).size() < 4 || QDir(tmp.path()).isEmpty()) && !deadline.hasExpired())
            client.Process().waitForFinished(50);
        ASSERT_FALSE(QDir(tmp.path()).isEmpty()) << signal;
        kill(server, signal);
        ASSERT_TRUE(client.Process().waitForFinished(60000)) << signal;
        EXPECT_EQ(QProcess::NormalExit, client.Process().exitStatus()) << signal;
        EXPECT_EQ(128 + signal, client.Process().exitCode()) << signal;
        ExpectNoTemporaryFolders();
    }
}

TEST_F(LspServerTest, ADocumentWhoseCopyCannotBeWrittenSaysWhy)
{
    // Any name a URI gives is analysed; a temporary folder that cannot take the copy is named
    // with the system's reason.
    const std::string longName = "file:///nowhere/" + std::string(300, 'x') + ".c";
    const std::string slashName = "file:///nowhere/a%2Fb.c";
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize();
    for (const std::string& uri : {longName, slashName}) {
        client.Notify("textDocument/didOpen", Open(uri, 1, BadSource()));
        EXPECT_TRUE(ItemsAndLines(client.Diagnostics(uri, 1)).count({164, 3})) << uri;
    }
    EXPECT_EQ(0, client.Finish());

    // No folder can be made in /proc, not even by root.
    LspClient missing(QStringLiteral(VELTRO_LSP), {}, QStringLiteral("/proc"));
    missing.Initialize();
    missing.Notify("textDocument/didOpen", Open(kUri, 1, BadSource()));
    std::string said;
    const json failed = missing.Diagnostics(kUri, 1);
    for (const json& d : failed)
        if (d["severity"] == 1)
            said = d["message"];
    EXPECT_FALSE(said.empty()) << failed.dump();
    EXPECT_NE(std::string::npos, said.find("/proc")) << said;
    EXPECT_NE(std::string::npos, said.find(std::strerror(ENOENT))) << said;
    EXPECT_EQ(std::string::npos, said.find("Success")) << said;
    EXPECT_EQ(0, missing.Finish());
}

}  // namespace
