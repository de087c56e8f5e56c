#include "runner_harness.h"

namespace {

using VeltroCheckTest = RunnerTest;

int Score(const QByteArray& out)
{
    const QList<QByteArray> lines = out.trimmed().split('\n');
    EXPECT_TRUE(lines.last().startsWith("score: ")) << out.toStdString();
    return lines.last().mid(7).toInt();
}

TEST_F(VeltroCheckTest, FindingsArePrintedWithLineNumbersAndExitOne)
{
    Write("bad.c", "int main(void)\n{\n    char b[8];\n    gets(b);\n    switch (b[0]) {\n    case 1:\n"
                   "        break;\n    }\n    return 0;\n}\n");
    const Outcome o = Run({"bad.c"});
    EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
    EXPECT_TRUE(o.out.startsWith("\n【 解析番号: 1 】\n")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("【 解析番号: 164 】\n      4 行: gets 関数が見つかりました :[NG]\n"))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("【 解析番号: 62 】\n      5 行: switch 文でdefault 文が見つかりません :[NG]\n"))
        << o.out.toStdString();
    EXPECT_FALSE(o.out.contains('\r'));
    EXPECT_LT(Score(o.out), 100);
    // Nothing is left in the caller's folder or in the temporary folder.
    EXPECT_EQ(QStringList({"bad.c"}), QDir(folder.path()).entryList(QDir::Files));
    ExpectNoTemporaryFolders();
}

TEST_F(VeltroCheckTest, CleanFileScoresHundredAndExitsZero)
{
    // UTF-8 comment: the copy is converted and still clean.
    Write("ok.c", "/* ok.c: \xE3\x81\x82 */\nint main(void)\n{\n    /* nothing */\n    return 0;\n}\n/* end */\n");
    const Outcome o = Run({"ok.c"});
    EXPECT_EQ(0, o.exitCode) << o.err.toStdString();
    EXPECT_TRUE(o.out.endsWith("\nscore: 100\n")) << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("[NG]"));
    EXPECT_EQ("", o.err.toStdString());  // no progress line when standard error is no terminal
}

TEST_F(VeltroCheckTest, ErrorsAreReportedPerFileAndExitTwo)
{
    Write("literal.c", "char* s = \"open;\nint x;\n");
    Write("bad.c", BadSource());
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"missing.c"}, "ファイルが存在しません。"},
        {{"literal.c"}, "字句解析に失敗しました。 1 行: 文字列または文字定数が行末で閉じられていない"},
        {{"bad.c", "missing.c"}, "ファイルが存在しません。"},  // errors outrank findings
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(2, o.exitCode) << c.message;
        EXPECT_TRUE(o.err.contains(c.message)) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains(QByteArray("error: ") + c.message)) << o.out.toStdString();
    }
}

TEST_F(VeltroCheckTest, ExitCodes)
{
    Write("bad.c", BadSource());
    Write("ok.c", CleanSource());
    Write("empty/readme.txt", "no sources here\n");
    Write("broken.ini", "[CONFIG]\nC00001=x\n");
    Write("range.ini",
          "[CONFIG]\nC00001=1\nC00007=1\nC00085=1\nC00067=1\nC00095=1\nC00099=1\n[ANALYSISNO]\nA00001=5\n");
    Write("utf8.ini", "; \xE8\xA8\xAD\xE5\xAE\x9A\n[CONFIG]\nC00001=1\n");
    struct Case {
        QStringList args;
        int exitCode;
        const char* err;  // a part of standard error, or nullptr
    } cases[] = {
        {{"ok.c"}, 0, nullptr},
        {{"ok.c", "bad.c"}, 1, nullptr},
        {{"--items", "62", "bad.c"}, 1, nullptr},
        {{"--items", "164", "ok.c"}, 0, nullptr},
        {{"empty"}, 2, "見つかりません"},
        {{"-q", "--format", "json", "empty"}, 2, "見つかりません"},
        {{}, 2, "指定してください"},
        {{"--bogus", "ok.c"}, 2, "不明なオプション"},
        {{"--format", "xml", "ok.c"}, 2, "--format"},
        {{"-j", "0", "ok.c"}, 2, "-j"},
        {{"--timeout", "-1", "ok.c"}, 2, "--timeout"},
        {{"--items", "2", "ok.c"}, 2, "解析番号 2"},
        {{"--items", "1,x", "ok.c"}, 2, "--items"},
        {{"--limits", "10,30,80", "ok.c"}, 2, "入力された数値は無効です。"},
        {{"--limits", "100,30", "ok.c"}, 2, "--limits"},
        {{"--settings", "none.ini", "ok.c"}, 2, "設定ファイルがありません"},
        {{"--settings", "broken.ini", "ok.c"},
         2,
         "設定ファイルを読み込めません: broken.ini: [CONFIG] C00001=x: 数値ではありません。"},
        {{"--settings", "range.ini", "ok.c"}, 2, "range.ini: [ANALYSISNO] A00001=5: 30 から 300 の範囲にありません。"},
        {{"--settings", "utf8.ini", "ok.c"}, 2, "utf8.ini: 設定ファイルが UTF-8 で保存されています。"},
        {{"--unmappable", "strict", "ok.c"}, 2, "--unmappable"},
        {{"--format", "json", "--ng-only", "ok.c"}, 2, "--ng-only"},
        {{"-o", "no/such/folder/out.txt", "ok.c"}, 2, "出力ファイル"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(c.exitCode, o.exitCode) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
        if (c.err) {
            EXPECT_TRUE(o.err.contains(c.err)) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
        }
    }
    ExpectNoTemporaryFolders();
}

TEST_F(VeltroCheckTest, ItemsAndLimitsOverrideTheSettings)
{
    // A 40-byte line: too long for a limit of 30, fine for 80.
    Write("long.c", "/* x */\nint aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;\n/* end */\n");
    const Outcome narrow = Run({"--ng-only", "--items", "99,62", "--limits", ",,30", "long.c"});
    EXPECT_EQ(1, narrow.exitCode) << narrow.err.toStdString();
    EXPECT_TRUE(narrow.out.contains("long.c:2: [item 99] 1行の文字(バイト)数が 30 を超えています"))
        << narrow.out.toStdString();
    const Outcome wide = Run({"--items", "99,62", "--limits", ",,80", "long.c"});
    EXPECT_EQ(0, wide.exitCode) << wide.out.toStdString();
    // Only the two items run, in the program's order whatever the order given.
    EXPECT_EQ(2, wide.out.count("【 解析番号: "));
    EXPECT_LT(wide.out.indexOf("【 解析番号: 99 】"), wide.out.indexOf("【 解析番号: 62 】"));
}

// On a terminal (script(1) gives the runner one) the progress line shows, unless --quiet.
TEST_F(VeltroCheckTest, ProgressLineOnlyOnATerminal)
{
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    Write("a.c", BadSource());
    Write("b.c", CleanSource());
    for (bool quiet : {false, true}) {
        QString command = QStringLiteral("'%1' -j 1 %2 a.c b.c >/dev/null").arg(VELTRO_CHECK, quiet ? "-q" : "");
        const Outcome o = Run({"-qec", command, "/dev/null"}, script);
        EXPECT_EQ(1, o.exitCode);
        EXPECT_EQ(!quiet, o.out.contains("[2/2] 指摘 ")) << o.out.toStdString();
        EXPECT_EQ(!quiet, o.out.endsWith("\r\033[K")) << "the line is erased at the end";
    }
}

TEST_F(VeltroCheckTest, HelpDocumentsFormatsAndExitCodes)
{
    const Outcome help = Run({"--help"});
    EXPECT_EQ(0, help.exitCode);
    for (const char* part : {"FILE.c", "score: N", "--format text|json|sarif|html", "--ng-only", "--exclude GLOB",
                             "--timeout", "--input-encoding auto|cp932|utf-8", "終了コード", "  0  ", "  1  ", "  2  "})
        EXPECT_TRUE(help.out.contains(part)) << part;
    const Outcome version = Run({"--version"});
    EXPECT_EQ(0, version.exitCode);
    EXPECT_TRUE(version.out.startsWith("veltro-check "));
}

}  // namespace
