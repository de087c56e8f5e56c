// What a user does next with a finding, through the protocol: the code actions that suppress
// it (applied, the finding goes and nothing else changes), hover, pull diagnostics, and a
// changed veltro.ini.
#include "advice.h"
#include "lsp_client.h"
#include "next_steps.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <climits>
#include <set>

namespace {

std::set<std::pair<int, int>> ItemsAndLines(const json& diagnostics)
{
    std::set<std::pair<int, int>> found;
    for (const json& d : diagnostics)
        if (d.value("code", json()).is_number_integer())
            found.insert({d["code"].get<int>(), d["range"]["start"]["line"].get<int>()});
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

// The edits of a workspace edit applied to `text`, positions in UTF-16 units.
std::string Apply(const std::string& text, const json& edit, const std::string& uri)
{
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    json edits = edit.at("changes").at(uri);
    // From the last to the first, so that earlier positions hold.
    std::sort(edits.begin(), edits.end(), [](const json& a, const json& b) {
        const json &x = a["range"]["start"], &y = b["range"]["start"];
        return std::make_pair(x["line"].get<int>(), x["character"].get<int>()) >
               std::make_pair(y["line"].get<int>(), y["character"].get<int>());
    });
    for (const json& e : edits) {
        EXPECT_EQ(e["range"]["start"], e["range"]["end"]) << "only insertions";
        const int line = e["range"]["start"]["line"];
        const int character = e["range"]["start"]["character"];
        lines[line].insert(character, QString::fromStdString(e["newText"]));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

class NextSteps : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    json Actions(LspClient& client, int id, const std::string& uri, int line)
    {
        client.Request(
            id, "textDocument/codeAction",
            {{"textDocument", {{"uri", uri}}},
             {"range", {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line}, {"character", 0}}}}},
             {"context", {{"diagnostics", json::array()}}}});
        return client.Response(id)["result"];
    }

    QTemporaryDir tmp;
};

TEST_F(NextSteps, TheSuppressionActionsWriteWhatTheRunnerReadsInTheDocumentsStyle)
{
    // The finding's line (0-based) and what its comment must look like; every case also holds
    // a switch without default on line 2 that must stay.
    const struct {
        const char* name;
        std::string text;
        int line;
        const char* lineComment;  // in the line action's text
        const char* fileComment;
    } cases[] = {
        {"block comments", "/* t */\nvoid f(char *b, int n)\n{ switch (n) { case 1: break; }\n  gets(b);\n}\n/* e */\n",
         3, " /* veltro-ignore 164 */", "/* veltro-ignore-file 164 */\n"},
        {"line comments, CRLF",
         "// t\r\nvoid f(char *b, int n)\r\n{ switch (n) { case 1: break; }\r\n  gets(b); // x\r\n}\r\n// e\r\n", 3,
         " // veltro-ignore 164", "// veltro-ignore-file 164\r\n"},
        {"wide characters before",
         "/* t */\nvoid f(char *b, int n)\n{ switch (n) { case 1: break; }\n  gets(b); /* 日本😀 */\n}\n/* e */\n", 3,
         " /* veltro-ignore 164 */", "/* veltro-ignore-file 164 */\n"},
        {"a comment the line leaves open",
         "/* t */\nvoid f(char *b, int n)\n{ switch (n) { case 1: break; }\n  gets(b); /* open\n  */\n}\n/* e */\n", 3,
         " veltro-ignore 164", "/* veltro-ignore-file 164 */\n"},
        // A macro's continued lines are no code to the analysis; a code line continued by a
        // backslash keeps it: the comment goes before the backslash.
        {"a line continued",
         "/* t */\nvoid f(char *b, int n)\n{ switch (n) { case 1: break; }\n  gets(b); \\\n  (void)0; /* c */\n}\n/* e */\n",
         3, "\" /* veltro-ignore 164 */ \"", "/* veltro-ignore-file 164 */\n"},
        // A literal continued from the line: the comment goes before it, never inside it.
        {"a line that opens a continued literal",
         "/* t */\nvoid f(char *b, int n)\n{ switch (n) { case 1: break; }\n  gets(b); puts(\"abc\\\n def\");\n} /* f */\n/* e */\n",
         3, "\"/* veltro-ignore 164 */ \"", "/* veltro-ignore-file 164 */\n"},
        // The /* inside the continued literal opens no comment to append to.
        {"after a continued literal holding /*",
         "/* t */\nvoid f(char *b, int n)\n{ switch (n) { case 1: break; }\n  printf(\"abc\\\n/* x %s\", gets(b));\n}\n/* e */\n",
         4, " /* veltro-ignore 164 */", "/* veltro-ignore-file 164 */\n"},
    };
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize();
    int id = 10;
    int version = 0;
    for (const auto& c : cases) {
        const std::string uri = std::string("file:///nowhere/") + std::to_string(id) + ".c";
        client.Notify("textDocument/didOpen", Open(uri, ++version, c.text));
        const auto before = ItemsAndLines(client.Diagnostics(uri, version));
        ASSERT_TRUE(before.count({164, c.line})) << c.name << ": " << json(before).dump();
        ASSERT_TRUE(before.count({62, 2})) << c.name;
        const json actions = Actions(client, ++id, uri, c.line);
        ASSERT_EQ(2u, actions.size()) << c.name << actions.dump();
        EXPECT_EQ("この行の指摘を抑止", actions[0]["title"]);
        EXPECT_EQ("このファイルで抑止", actions[1]["title"]);
        EXPECT_EQ(c.fileComment, actions[1]["edit"]["changes"][uri][0]["newText"]) << c.name;
        EXPECT_NE(std::string::npos, actions[0]["edit"]["changes"][uri].dump().find(c.lineComment)) << c.name;

        // Applied, each takes the finding away and leaves the rest as it was (the file's
        // comment moves the lines one down).
        for (int a = 0; a < 2; ++a) {
            const std::string edited = Apply(c.text, actions[a]["edit"], uri);
            client.Notify("textDocument/didChange", Change(uri, ++version, edited));
            const json after = client.Diagnostics(uri, version);
            auto expected = before;
            expected.erase({164, c.line});
            if (a == 1) {
                std::set<std::pair<int, int>> moved;
                for (auto [item, line] : expected)
                    moved.insert({item, line + 1});
                expected = moved;
            }
            EXPECT_EQ(expected, ItemsAndLines(after)) << c.name << " " << a << "\n" << edited;
            for (const json& d : after)
                EXPECT_NE(4, d["severity"]) << c.name << ": the new comment covers a finding";
        }
    }
    // No finding on the line: nothing to offer.
    const std::string uri = "file:///nowhere/clean.c";
    client.Notify("textDocument/didOpen", Open(uri, ++version, "/* t */\nint x;\n/* e */\n"));
    client.Diagnostics(uri, version);
    EXPECT_EQ(json::array(), Actions(client, ++id, uri, 1));
    EXPECT_EQ(0, client.Finish());
}

// Where no comment can be added to the line without changing its C (or how the analysis reads
// it), only the file's suppression is offered.
TEST(SuppressionEdits, TheLineFormOnlyWhereTheResultIsTheSameCPlusAComment)
{
    const struct {
        const char* name;
        std::string text;
        int line;             // of the finding, from 1
        const char* newText;  // of the line's edit; null: no line action
        int character;
    } cases[] = {
        {"inside a literal from end to end", "puts(\"a\\\nxx\\\nb\");\n", 2, nullptr, 0},
        {"a literal the line leaves open", "gets(b); x = \"abc\n", 1, nullptr, 0},
        {"a comment a preprocessor line opened", "#define X 1 /* i\nstill */ gets(b);\n", 2, " /* veltro-ignore 164 */",
         17},
        {"the preprocessor line that opens it", "#define X 1 /* i\nstill */ gets(b);\n", 1, " veltro-ignore 164", 16},
        {"a literal opened on the line", "x;\r\ngets(b); puts(\"a\\\r\nb\");\r\n", 2, "/* veltro-ignore 164 */ ", 14},
        {"a comment left open", "gets(b); /* open\n */\n", 1, " veltro-ignore 164", 16},
        {"after a lone CR", "a;\rgets(b);\r", 2, " /* veltro-ignore 164 */", 8},
    };
    for (const auto& c : cases) {
        const json published = json::array({{{"code", 164},
                                             {"range", {{"start", {{"line", c.line - 1}, {"character", 0}}}}},
                                             {"data", {{"line", c.line}}}}});
        const json actions = SuppressionActions("file:///a.c", c.text, published, c.line - 1, c.line - 1);
        ASSERT_EQ(c.newText ? 2u : 1u, actions.size()) << c.name << actions.dump();
        EXPECT_EQ("このファイルで抑止", actions.back()["title"]) << c.name;
        // The file's form ends its line as the document's lines end.
        const std::string fileText = actions.back()["edit"]["changes"]["file:///a.c"][0]["newText"];
        const char* end = c.text.find("\r\n") != std::string::npos ? "\r\n"
                          : c.text.find('\n') == std::string::npos ? "\r"
                                                                   : "\n";
        EXPECT_EQ("/* veltro-ignore-file 164 */" + std::string(end), fileText) << c.name;
        if (!c.newText)
            continue;
        const json& edit = actions[0]["edit"]["changes"]["file:///a.c"][0];
        EXPECT_EQ(c.newText, edit["newText"]) << c.name;
        EXPECT_EQ(c.line - 1, edit["range"]["start"]["line"]) << c.name;
        EXPECT_EQ(c.character, edit["range"]["start"]["character"]) << c.name;
    }
}

// LF, CR LF and a lone CR end a line for the client and for the analysis alike: the
// diagnostic is on the line the editor shows, with its range over that line only.
TEST_F(NextSteps, DiagnosticsSitOnTheirLineWhateverEndsIt)
{
    const std::string lf = "/* t */\nvoid f(char *b)\n{\n  char c[8]; strcpy(c, b);\n  gets(b);\n}\n/* e */\n";
    std::string crlf, cr, mixed = lf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (char c : lf)
        cr += c == '\n' ? '\r' : c;
    mixed[lf.find("strcpy") - 1] = '\r';  // "char c[8];\r strcpy": the strcpy on a line of its own
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize();
    int version = 0;
    client.Notify("textDocument/didOpen", Open("file:///nowhere/lf.c", ++version, lf));
    const json base = client.Diagnostics("file:///nowhere/lf.c", version);
    ASSERT_TRUE(ItemsAndLines(base).count({164, 4})) << base.dump();
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"crlf", crlf}, {"cr", cr}}) {
        const std::string uri = "file:///nowhere/" + name + ".c";
        client.Notify("textDocument/didOpen", Open(uri, ++version, text));
        const json found = client.Diagnostics(uri, version);
        EXPECT_EQ(ItemsAndLines(base), ItemsAndLines(found)) << name;
        for (const json& d : found) {
            if (d.value("code", 0) == 164) {
                EXPECT_EQ(10, d["range"]["end"]["character"]) << name;  // "  gets(b);"
            }
        }
    }
    const std::string uri = "file:///nowhere/mixed.c";
    client.Notify("textDocument/didOpen", Open(uri, ++version, mixed));
    const auto found = ItemsAndLines(client.Diagnostics(uri, version));
    EXPECT_TRUE(found.count({164, 5})) << json(found).dump();
    EXPECT_EQ(0, client.Finish());
}

TEST_F(NextSteps, HoverOnAFindingLineExplainsItsItemAndPullDiagnosticsAnswerAsPublished)
{
    const std::string uri = "file:///nowhere/hover.c";
    const std::string text = "/* t */\nvoid f(char *b)\n{\n  gets(b);\n}\n/* e */\n";
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize();
    client.Notify("textDocument/didOpen", Open(uri, 1, text));
    // Asked before the analysis ends, the pull waits for it.
    client.Request(2, "textDocument/diagnostic", {{"textDocument", {{"uri", uri}}}});
    const json pulled = client.Response(2)["result"];
    json published;  // sent before the pull's answer
    for (const json& m : client.Received())
        if (m.value("method", "") == "textDocument/publishDiagnostics")
            published = m["params"]["diagnostics"];
    EXPECT_EQ("full", pulled["kind"]);
    EXPECT_EQ(published, pulled["items"]);

    client.Request(3, "textDocument/hover",
                   {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 3}, {"character", 3}}}});
    const std::string hover = client.Response(3)["result"]["contents"]["value"];
    InitAdviceTexts();
    std::string message;
    for (const json& d : published)
        if (d.value("code", 0) == 164)
            message = d["message"];
    ASSERT_FALSE(message.empty());
    for (const std::string& part :
         {std::string("164"), message, AdviceText(164).toStdString(), std::string("fgets(line, sizeof(line), stdin);")})
        EXPECT_NE(std::string::npos, hover.find(part)) << part << "\n" << hover;
    client.Request(4, "textDocument/hover",
                   {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 0}}}});
    EXPECT_TRUE(client.Response(4)["result"].is_null());
    // A line no int holds is no line: never one it wraps to (2^40 + 3 once answered as line 3).
    const json notLines[] = {(int64_t(1) << 40) + 3, (int64_t(1) << 32) + 3, int64_t(1) << 31, -1, 3.0, "3"};
    int next = 5;
    for (const json& line : notLines) {
        const json position = {{"line", line}, {"character", 3}};
        client.Request(next, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", position}});
        EXPECT_EQ(-32602, client.Response(next++)["error"]["code"]) << line.dump();
        client.Request(next, "textDocument/codeAction",
                       {{"textDocument", {{"uri", uri}}},
                        {"range", {{"start", position}, {"end", position}}},
                        {"context", {{"diagnostics", json::array()}}}});
        EXPECT_EQ(-32602, client.Response(next++)["error"]["code"]) << line.dump();
    }
    client.Request(next, "textDocument/hover",
                   {{"textDocument", {{"uri", uri}}}, {"position", {{"line", INT_MAX}, {"character", 0}}}});
    EXPECT_TRUE(client.Response(next)["result"].is_null());
    EXPECT_EQ(0, client.Finish());
}

TEST_F(NextSteps, AChangedVeltroIniAnalysesTheOpenDocumentsAgain)
{
    QTemporaryDir tree;
    ASSERT_TRUE(QDir(tree.path()).mkpath(QStringLiteral(".git")));
    const QString path = tree.filePath(QStringLiteral("a.c"));
    const std::string uri = QUrl::fromLocalFile(path).toString().toStdString();
    const std::string ini = QUrl::fromLocalFile(tree.filePath(QStringLiteral("veltro.ini"))).toString().toStdString();
    LspClient client(QStringLiteral(VELTRO_LSP), {}, tmp.path());
    client.Initialize(
        {{"capabilities", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}});
    const json registration =
        client.WaitFor([](const json& m) { return m.value("method", "") == "client/registerCapability"; });
    ASSERT_TRUE(registration.is_object());
    EXPECT_EQ("**/veltro.ini",
              registration["params"]["registrations"][0]["registerOptions"]["watchers"][0]["globPattern"]);
    client.Send({{"jsonrpc", "2.0"}, {"id", registration["id"]}, {"result", nullptr}});

    client.Notify("textDocument/didOpen", Open(uri, 1, "/* t */\nvoid f(char *b)\n{\n  gets(b);\n}\n/* e */\n"));
    ASSERT_TRUE(ItemsAndLines(client.Diagnostics(uri, 1)).count({164, 3}));

    QFile delivered(QStringLiteral(VELTRO_APP_DIR "/inifile/Veltro.ini"));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    QFile written(tree.filePath(QStringLiteral("veltro.ini")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(delivered.readAll().replace("[CONFIG]\r\n", "[CONFIG]\r\nC00164=0\r\n"));
    written.close();
    client.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", ini}, {"type", 1}}}}});
    const json again = client.Diagnostics(uri, 1);  // the same text, analysed with the new settings
    EXPECT_FALSE(ItemsAndLines(again).count({164, 3})) << again.dump();

    // A switch the settings reader would misread is refused as the runner refuses it.
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("[CONFIG]\r\nC00164=2\r\n");
    written.close();
    client.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", ini}, {"type", 2}}}}});
    const json refused = client.Diagnostics(uri, 1);
    ASSERT_EQ(1u, refused.size()) << refused.dump();
    EXPECT_NE(std::string::npos, refused[0]["message"].get<std::string>().find("veltro.ini:2: C00164 の値は"))
        << refused.dump();
    EXPECT_EQ(0, client.Finish());
}

}  // namespace
