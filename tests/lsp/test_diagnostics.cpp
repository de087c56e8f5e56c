// The editor's side of a finding: the golden fixture's result as diagnostics, failures as one
// error, and the editor's text as the analysis reads it.
#include "document_rules.h"
#include "findings.h"
#include "item_catalog.h"
#include "sjis.h"
#include "source_reading.h"
#include "source_text.h"
#include "text_encoding.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <set>

namespace {

using nlohmann::json;

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kHelp = QStringLiteral("file:///opt/veltro/help/index.html");

// The golden fixture as the library left it: its result text, and its items in result order.
WorkerOutcome GoldenOutcome(int* ngLines, int* itemsWithFindings)
{
    const QString result =
        DecodeCp932Lossy(ReadFile(QStringLiteral(VELTRO_FIXTURES "/golden/expected_AnalysisResult.txt")));
    WorkerOutcome outcome;
    outcome.state = FileState::Analysed;
    outcome.request.Status = VELTRO_STATUS_OK;
    outcome.resultText = QString(result).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8();
    int slot = 0;
    QRegularExpressionMatchIterator headers =
        QRegularExpression(QStringLiteral("【 解析番号: (\\d+) 】")).globalMatch(result);
    while (headers.hasNext())
        outcome.request.ItemNo[slot++] = headers.next().captured(1).toInt();
    // Item 120 writes its findings without a verdict marker.
    const QRegularExpression numbered(QStringLiteral("^ +\\d+ 行: "), QRegularExpression::MultilineOption);
    *ngLines = 0;
    *itemsWithFindings = 0;
    for (const QString& block : result.split(QStringLiteral("【"))) {
        const int found = static_cast<int>(block.startsWith(QStringLiteral(" 解析番号: 120 】"))
                                               ? block.count(numbered)
                                               : block.count(QStringLiteral("[NG]")));
        *ngLines += found;
        *itemsWithFindings += found > 0 ? 1 : 0;
    }
    return outcome;
}

std::string GoldenText()
{
    return DecodeCp932Lossy(ReadFile(QStringLiteral(VELTRO_FIXTURES "/golden/golden.c"))).toStdString();
}

TEST(Diagnostics, EveryFindingOfTheGoldenFixtureOnItsLine)
{
    int ngLines = 0;
    int itemsWithFindings = 0;
    const WorkerOutcome outcome = GoldenOutcome(&ngLines, &itemsWithFindings);
    const std::string text = GoldenText();
    const json diagnostics = DiagnosticsFor(outcome, text, kHelp);
    ASSERT_EQ(static_cast<size_t>(ngLines), diagnostics.size());
    ASSERT_GT(ngLines, kItemCount);

    // Every link lands on a paragraph the delivered help page has.
    const QString help = QString::fromUtf8(ReadFile(QStringLiteral(VELTRO_HELP_PAGE)));
    std::set<int> items;
    for (const json& d : diagnostics) {
        EXPECT_EQ(2, d["severity"]);
        EXPECT_EQ("veltro", d["source"]);
        const int item = d["code"];
        items.insert(item);
        EXPECT_EQ(QStringLiteral("%1#item-%2").arg(kHelp).arg(item).toStdString(), d["codeDescription"]["href"]);
        EXPECT_TRUE(help.contains(QStringLiteral("id=\"item-%1\"").arg(item))) << item;
        EXPECT_EQ(d["range"]["start"]["line"], d["range"]["end"]["line"]);
        EXPECT_EQ(0, d["range"]["start"]["character"]);
    }
    EXPECT_EQ(static_cast<size_t>(itemsWithFindings), items.size());

    const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    auto find = [&](int item, const char* message) {
        for (const json& d : diagnostics)
            if (d["code"] == item && d["message"] == message)
                return d;
        ADD_FAILURE() << item << " " << message;
        return json();
    };
    // "410 行:  main 関数の行数は 113 行でした :[NG]": the line number and verdict go, the text stays.
    const json longMain = find(1, "main 関数の行数は 113 行でした");
    EXPECT_EQ(409, longMain["range"]["start"]["line"]);
    EXPECT_EQ(QString(lines[409]).remove(QLatin1Char('\r')).size(), longMain["range"]["end"]["character"]);
    EXPECT_EQ(133, find(120, "default の綴りが誤っています")["range"]["start"]["line"]);
    // A judgement on the whole file sits on the first line.
    EXPECT_EQ(0, find(7, "コメント率は  13 パーセントでした")["range"]["start"]["line"]);
}

TEST(Diagnostics, AFailedAnalysisIsOneErrorSayingWhy)
{
    struct Case {
        FileState state;
        uint32_t status;
        const char* says;
    } cases[] = {
        {FileState::Crashed, 0, "異常終了"},
        {FileState::TimedOut, 0, "制限時間"},
        {FileState::WorkerFailed, 0, "解析プロセス"},
        {FileState::LibraryFailed, 0, "ライブラリ"},
        {FileState::Analysed, VELTRO_STATUS_TOKENIZE_FAILED, "字句解析"},
    };
    for (const Case& c : cases) {
        WorkerOutcome outcome;
        outcome.state = c.state;
        outcome.signal = SIGSEGV;
        outcome.request.Status = c.status;
        const json diagnostics = DiagnosticsFor(outcome, "int x;\nint y;\n", kHelp);
        ASSERT_EQ(1u, diagnostics.size());
        EXPECT_EQ(1, diagnostics[0]["severity"]);
        EXPECT_FALSE(diagnostics[0].contains("code"));
        EXPECT_EQ(0, diagnostics[0]["range"]["start"]["line"]);
        EXPECT_NE(std::string::npos, diagnostics[0]["message"].get<std::string>().find(c.says)) << c.says;
    }
}

TEST(Diagnostics, ALinePastTheEndStaysOnTheLastLine)
{
    WorkerOutcome outcome;
    outcome.state = FileState::Analysed;
    outcome.request.ItemNo[0] = 99;
    outcome.request.Status = VELTRO_STATUS_OK;
    outcome.resultText = "\n【 解析番号: 99 】\n     9 行:  1行の文字(バイト)数が 100 を超えています :[NG]\n" +
                         QByteArray(107, '-') + "\n";
    const json diagnostics = DiagnosticsFor(outcome, "a\r\nbcd\r\n", kHelp);
    ASSERT_EQ(1u, diagnostics.size());
    EXPECT_EQ(2, diagnostics[0]["range"]["start"]["line"]);  // the empty line after the last break
    EXPECT_EQ(0, diagnostics[0]["range"]["end"]["character"]);
}

// The server's quick ways to lines agree with the plain ones on every kind of line end and
// character, and on bytes that are not what they claim to be.
TEST(Diagnostics, LineLengthsAndCopyLinesAgreeWithTheirPlainForms)
{
    const std::vector<std::string> texts = {
        "",
        "a",
        "a\n",
        "a\r\nbc\r\n\r\n",
        "\r",
        "a\rb\n\r\r\n",
        "漢字\nｶﾅ😀x\r\n😀",
        "\xC3\n\xE6\xBC\n",                          // sequences cut by a line's end
        "\xC0\xAF\n\xE0\x80\xAF\n",                  // overlong forms
        "\xED\xA0\x80\n\xF4\x90\x80\x80\n\xFF\xFE",  // a surrogate, past U+10FFFF, never UTF-8
    };
    for (const std::string& text : texts) {
        QList<int> plain;
        for (const QString& line :
             SplitSourceLines(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
            plain.append(static_cast<int>(line.size()));
        EXPECT_EQ(plain, LineLengths(text)) << text;
    }
    const std::vector<QByteArray> copies = {
        "",
        "a\r\nb",
        "\x8A\xBF\x8E\x9A\n\xB6\xC5\r\n",  // 漢字, halfwidth カナ
        "\x8A\n\x8A\r\n\x8A",              // a lead byte cut by a line's end, and by the text's
        "\x81\x7F\n\xA0\xFD\n\x85\x40\r",  // pairs and bytes CP932 lacks
    };
    for (const QByteArray& copy : copies)
        EXPECT_EQ(SourceLines(copy), CopyLines(copy)) << copy.toHex().constData();
}

TEST(TextEncoding, CharactersWithoutACp932FormBecomeGetaMarksOnTheirLines)
{
    const struct {
        const char* utf8;
        QByteArray cp932;
    } cases[] = {
        {"int x;\r\n", "int x;\r\n"},
        {"/* 解析 */\n", "/* \x89\xf0\x90\xcd */\n"},
        {"\xEF\xBB\xBFint x;\n", "int x;\n"},                  // the byte-order mark goes
        {"/* \xEF\xBD\x9E */", QByteArray("/* \x81\x60 */")},  // ～ as Microsoft's table has it
        {"a\n/* \xF0\x9F\x98\x80 \xC3\xA9 */\r\nb", "a\n/* \x81\xAC \x81\xAC */\r\nb"},  // emoji, é
        {"x\xFFy\n", "x\x81\xACy\n"},                                                    // a byte that is not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cp932, AnalysisBytes(c.utf8)) << c.utf8;
}

// An editor that did not know the file's encoding hands over escapes or one Latin-1 character
// per byte; the analysis reads the file's own bytes, and an information on line 1 says so.
TEST(TextEncoding, TextAnEditorMisreadIsAnalysedAsTheFileHoldsIt)
{
    const QString read = QStringLiteral("ファイルの文字コードを %1 と判定して解析しました (エディタは%2)。");
    const QString latin1 = QStringLiteral(" Latin-1 として読み込んでいます");
    const struct {
        const char* utf8;
        QByteArray cp932;
        QStringList notices;
    } cases[] = {
        {"/* \x1B$B0l\x1B(B */\n",
         "/* \x88\xEA */\n",
         {read.arg(QStringLiteral("ISO-2022-JP"), QStringLiteral("エスケープシーケンスをそのまま表示しています"))}},
        // あいう in EUC-JP (A4 A2 A4 A4 A4 A6), each byte a Latin-1 character.
        {"/* \xC2\xA4\xC2\xA2\xC2\xA4\xC2\xA4\xC2\xA4\xC2\xA6 */\n",
         "/* \x82\xA0\x82\xA2\x82\xA4 */\n",
         {read.arg(QStringLiteral("EUC-JP"), latin1)}},
        // 日本 in CP932 (93 FA 96 7B): its lead bytes are C1 controls in Latin-1.
        {"/* \xC2\x93\xC3\xBA\xC2\x96{ */\n",
         "/* \x93\xFA\x96\x7B */\n",
         {read.arg(QStringLiteral("Shift_JIS (CP932)"), latin1)}},
        // Real Latin text is the editor's text as it is.
        {"/* J\xC3\xB6rg, caf\xC3\xA9 */\n", "/* J\x81\xACrg, caf\x81\xAC */\n", {}},
        {"puts(\"\x1B[1m\");\n", "puts(\"\x1B[1m\");\n", {}},
        {"a\xC2\x80z\n",
         "a\x81\xACz\n",
         {QStringLiteral("文字コードを判別できませんでした。UTF-8 とみなして解析しました。")}},
    };
    for (const auto& c : cases) {
        QStringList notices;
        EXPECT_EQ(c.cp932, AnalysisBytes(c.utf8, &notices)) << c.utf8;
        EXPECT_EQ(c.notices, notices) << c.utf8;
    }

    const json diagnostics =
        WithNotices(json::array({json{{"message", "x"}}}), {QStringLiteral("注意")}, "/* \xC2\xA4 */\r\nb\n");
    ASSERT_EQ(2u, diagnostics.size());
    EXPECT_EQ(3, diagnostics[1]["severity"]);
    EXPECT_EQ("veltro", diagnostics[1]["source"]);
    EXPECT_EQ("注意", diagnostics[1]["message"]);
    EXPECT_EQ(0, diagnostics[1]["range"]["start"]["line"]);
    EXPECT_EQ(0, diagnostics[1]["range"]["end"]["line"]);
    EXPECT_EQ(7, diagnostics[1]["range"]["end"]["character"]);
}

}  // namespace
