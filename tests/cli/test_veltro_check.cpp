#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

class VeltroCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs the runner in the test's folder, with a relative file name as a user would.
    Outcome Run(const QStringList& args)
    {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(VELTRO_CHECK, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QTemporaryDir folder;
};

int Score(const QByteArray& out)
{
    const QList<QByteArray> lines = out.trimmed().split('\n');
    EXPECT_TRUE(lines.last().startsWith("score: ")) << out.toStdString();
    return lines.last().mid(7).toInt();
}

TEST_F(VeltroCheckTest, FindingsArePrintedWithLineNumbersAndExitOne)
{
    Write("bad.c",
          "int main(void)\n{\n    char b[8];\n    gets(b);\n    switch (b[0]) {\n    case 1:\n"
          "        break;\n    }\n    return 0;\n}\n");
    const Outcome o = Run({"bad.c"});
    EXPECT_EQ(1, o.exitCode) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("【 解析番号: 164 】\n      4 行: gets 関数が見つかりました :[NG]\n"))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("【 解析番号: 62 】\n      5 行: switch 文でdefault 文が見つかりません :[NG]\n"))
        << o.out.toStdString();
    EXPECT_FALSE(o.out.contains('\r'));
    EXPECT_LT(Score(o.out), 100);
    // Nothing is left in the caller's folder.
    EXPECT_EQ(QStringList({"bad.c"}), QDir(folder.path()).entryList(QDir::Files));
}

TEST_F(VeltroCheckTest, CleanFileScoresHundredAndExitsZero)
{
    // Commented first and last lines and enough comments: nothing for any item. UTF-8 comment.
    Write("ok.c", "/* ok.c: \xE3\x81\x82 */\nint main(void)\n{\n    /* nothing */\n    return 0;\n}\n/* end */\n");
    const Outcome o = Run({"ok.c"});
    EXPECT_EQ(0, o.exitCode) << o.err.toStdString();
    EXPECT_TRUE(o.out.endsWith("\nscore: 100\n")) << o.out.toStdString();
    EXPECT_FALSE(o.out.contains("[NG]"));
}

TEST_F(VeltroCheckTest, ErrorsExitTwoWithTheirMessage)
{
    Write("literal.c", "char* s = \"open;\nint x;\n");
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"missing.c"}, "ファイルのコピーに失敗しました。"},
        {{"literal.c"}, "字句解析に失敗しました。"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(2, o.exitCode) << c.message;
        EXPECT_TRUE(o.err.contains(c.message)) << o.err.toStdString();
        EXPECT_FALSE(o.out.contains("score:"));
    }
}

TEST_F(VeltroCheckTest, HelpAndBadArguments)
{
    const Outcome help = Run({"--help"});
    EXPECT_EQ(0, help.exitCode);
    EXPECT_TRUE(help.out.contains("veltro-check FILE.c"));
    EXPECT_TRUE(help.out.contains("score: N"));
    EXPECT_EQ(2, Run({}).exitCode);
    EXPECT_EQ(2, Run({"a.c", "b.c"}).exitCode);
}

} // namespace
