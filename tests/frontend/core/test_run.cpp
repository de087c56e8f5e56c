#include "analysis_run.h"
#include "core_test_support.h"
#include "resultfile.h"
#include "settings.h"
#include "workfolder.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// A run needs the library and writes its result file into the current folder: the test's
// program folder, as the program has it.
class RunTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        previousFolder = QDir::currentPath();
        QDir::setCurrent(ProgramFolder);
        SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
        QDir(ProgramFolder).mkdir("work");
        QDir(ProgramFolder).mkdir("src");
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder);
        SetLibraryPath(QString());
        CoreTest::TearDown();
    }

    QString Source(const QString& name, const QByteArray& bytes)
    {
        WriteBytes(ProgramFolder + "/src/" + name, bytes);
        return ProgramFolder + "/src";
    }

    QStringList WorkFiles() { return QDir(WorkFolder()).entryList(QDir::Files, QDir::Name); }

    QString previousFolder;
};

TEST_F(RunTest, FindsAFindingAndCleansUpAfterStatusZero)
{
    ItemEnabled[13] = 1;
    ItemEnabled[164] = 1;
    const QString folder =
        Source("a.c", "int main(void)\r\n{\r\n    char b[8];\r\n    gets(b);\r\n    return 0;\r\n}\r\n");

    ASSERT_TRUE(RunAnalysis(ProgramSettings, folder, "a.c"));

    EXPECT_EQ(folder + "/a.c", SourceFilePath);
    EXPECT_EQ(0u, Request.Status);
    EXPECT_EQ(13u, Request.ItemNo[0]);
    EXPECT_EQ(164u, Request.ItemNo[1]);
    EXPECT_EQ(0, Request.NgCount[0]);
    EXPECT_EQ(1, Request.NgCount[1]);
    EXPECT_EQ(QStringList({"a.c", "a.c_tmp", "a.c_token"}), WorkFiles());

    ResultView view;
    ASSERT_TRUE(ReadResultView(ResultFilePath(), RequestedItems(Request), 164, &view));
    EXPECT_EQ(QList<int>({0, 0, 4}), view.lineNumbers);

    EXPECT_TRUE(DeleteAnalysisCopies(WorkFolder()));
    EXPECT_TRUE(WorkFiles().isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "/a.c"));  // the user's own file stays
}

TEST_F(RunTest, ConvertsAUtf8SourceForTheCopyOnly)
{
    ItemEnabled[164] = 1;
    const QByteArray utf8 = "// \xE3\x81\x82\xEF\xBD\x9E\n\n\ngets(b);\n";  // // あ～
    const QString folder = Source("u.c", utf8);
    ASSERT_TRUE(RunAnalysis(ProgramSettings, folder, "u.c"));
    EXPECT_EQ(0u, Request.Status);
    EXPECT_EQ(1, Request.NgCount[0]);
    ResultView view;
    ASSERT_TRUE(ReadResultView(ResultFilePath(), RequestedItems(Request), 164, &view));
    EXPECT_EQ(4, view.lineNumbers.value(2));
    EXPECT_EQ(utf8, ReadBytes(folder + "/u.c"));
}

TEST_F(RunTest, StatusesOfFailedRunsLeaveTheCopiesInPlace)
{
    const QString folder = Source("s.c", "char* s = \"open;\nint x;\n");
    Source("ok.c", "int x;\n");
    ASSERT_TRUE(RunAnalysis(ProgramSettings, folder, "ok.c"));  // nothing enabled
    EXPECT_EQ(2u, Request.Status);
    ItemEnabled[13] = 1;
    ASSERT_TRUE(RunAnalysis(ProgramSettings, folder, "s.c"));  // unterminated literal
    EXPECT_EQ(1u, Request.Status);
    EXPECT_EQ(QStringList({"ok.c", "ok.c_tmp", "ok.c_token", "s.c", "s.c_tmp", "s.c_token"}), WorkFiles());
}

TEST_F(RunTest, CopyPhaseFailures)
{
    ItemEnabled[13] = 1;
    const QString folder = Source("a.c", "int x;\n");
    Request.Status = 77;

    EXPECT_FALSE(RunAnalysis(ProgramSettings, folder, "missing.c"));
    EXPECT_EQ(QStringLiteral("ファイルが存在しません。"), LastCopyReport().failure);
    // A FIFO is refused at once rather than waited on.
    ASSERT_EQ(0, mkfifo(QFile::encodeName(folder + "/fifo.c").constData(), 0600));
    EXPECT_FALSE(RunAnalysis(ProgramSettings, folder, "fifo.c"));
    EXPECT_TRUE(LastCopyReport().failure.startsWith(QStringLiteral("通常のファイルではない")));
    SetLibraryPath(ProgramFolder + "/no-such-library.so");
    EXPECT_FALSE(RunAnalysis(ProgramSettings, folder, "a.c"));
    WriteBytes(ProgramFolder + "/not-a-library.so", "junk");
    SetLibraryPath(ProgramFolder + "/not-a-library.so");
    EXPECT_FALSE(RunAnalysis(ProgramSettings, folder, "a.c"));
    SetLibraryPath(VELTRO_APP_DIR "/libveltro.so");
    QDir(WorkFolder()).removeRecursively();
    EXPECT_FALSE(RunAnalysis(ProgramSettings, folder, "a.c"));
    EXPECT_EQ(77u, Request.Status);  // the library was never called

    const RunMessage m = CopyFailedMessage();
    EXPECT_EQ(QStringLiteral("ファイルのコピーに失敗しました。"), m.text);
    EXPECT_EQ(QStringLiteral("メッセージ"), m.title);
    EXPECT_EQ(MessageIcon::Critical, m.icon);
    EXPECT_EQ(QStringLiteral("ファイルのコピーに失敗しました。\n理由"), CopyFailedMessage("理由").text);
}

TEST_F(RunTest, TheCopyReplacesAnOlderOneAndStandsInForWhatShiftJisCannotHold)
{
    const QString folder = Source("a.c", "new\n");
    WriteBytes(WorkFolder() + "/a.c", "older and longer\n");
    EXPECT_EQ(WorkFolder() + "/a.c", CopyIntoFolder(folder + "/a.c", WorkFolder()));
    EXPECT_EQ(QByteArray("new\n"), ReadBytes(WorkFolder() + "/a.c"));

    Source("e.c", "// \xF0\x9F\x98\x80\n");
    EXPECT_EQ(WorkFolder() + "/e.c", CopyIntoFolder(folder + "/e.c", WorkFolder()));
    EXPECT_EQ(QByteArray("// \x81\xAC\n"), ReadBytes(WorkFolder() + "/e.c"));
    EXPECT_EQ(SourceEncoding::Utf8, LastCopyReport().encoding);
    EXPECT_EQ(
        QStringList{
            "Shift_JIS (CP932) にない文字 1 個を「〓」に置き換えて解析しました (最初は 1 行目の U+1F600「😀」)。"},
        LastCopyReport().notices);

    const QByteArray cp932 = "// \x82\xA0\x81\x60\r\n";  // taken as it is
    Source("s.c", cp932);
    CopyIntoFolder(folder + "/s.c", WorkFolder());
    EXPECT_EQ(cp932, ReadBytes(WorkFolder() + "/s.c"));

    Source("euc.c", "// \xA4\xA2\xA1\xC1\r\n");  // あ～ in EUC-JP
    CopyIntoFolder(folder + "/euc.c", WorkFolder());
    EXPECT_EQ(cp932, ReadBytes(WorkFolder() + "/euc.c"));
    EXPECT_EQ(SourceEncoding::EucJp, LastCopyReport().encoding);
    EXPECT_TRUE(LastCopyReport().notices.isEmpty());

    Source("latin1.c", "// caf\xE9\n");  // neither reading: as it is, and said
    CopyIntoFolder(folder + "/latin1.c", WorkFolder());
    EXPECT_EQ(QByteArray("// caf\xE9\n"), ReadBytes(WorkFolder() + "/latin1.c"));
    EXPECT_EQ(QStringList{"文字コードを判別できませんでした。Shift_JIS (CP932) とみなして解析しました。"},
              LastCopyReport().notices);
}

TEST(StatusMessageTest, MapsEveryStatus)
{
    struct Case {
        uint32_t status;
        const char* text;
        MessageIcon icon;
    } cases[] = {
        {1, "字句解析に失敗しました。", MessageIcon::Critical},
        {2, "解析項目が見つかりません。", MessageIcon::Information},
        {3, "解析に失敗しました。", MessageIcon::Critical},
        {4, "ファイルの検査に失敗しました。", MessageIcon::Critical},
        {5, "予想外のエラーが見つかりました。", MessageIcon::Critical},
        {0xFFFFFFFFu, "予想外のエラーが見つかりました。", MessageIcon::Critical},
    };
    for (const Case& c : cases) {
        const RunMessage m = StatusMessage(c.status);
        EXPECT_EQ(QString::fromUtf8(c.text), m.text) << c.status;
        EXPECT_EQ(QStringLiteral("メッセージ"), m.title);
        EXPECT_EQ(c.icon, m.icon) << c.status;
    }
    EXPECT_EQ(QStringLiteral("テンポラリファイルの削除に失敗しました。"), CleanupFailedMessage().text);
}

// The record in the library's byte layout.
uint32_t Word(const AnalysisRequest& r, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&r) + offset, 4);
    return value;
}

TEST(RequestPathTest, PadsCutsAndCountsThePath)
{
    static AnalysisRequest r;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);

    SetRequestPath(&r, "/x/copy/a.c");
    EXPECT_EQ(22u, Word(r, 0));
    EXPECT_EQ(0, std::memcmp(bytes + 4, "/x/copy/a.c", 11));
    for (int i = 4 + 11; i < 259; ++i)
        ASSERT_EQ(' ', bytes[i]) << i;

    const QString longPath = "/" + QString(299, 'p');
    SetRequestPath(&r, longPath);
    EXPECT_EQ(600u, Word(r, 0));
    EXPECT_EQ('/', bytes[4]);
    EXPECT_EQ('p', bytes[258]);

    SetRequestPath(&r, QStringLiteral("/作業/あ.c"));  // 7 characters, 13 bytes
    EXPECT_EQ(14u, Word(r, 0));
    EXPECT_EQ(0, std::memcmp(bytes + 4, "/\xE4\xBD\x9C\xE6\xA5\xAD/\xE3\x81\x82.c ", 14));

    SetRequestPath(&r, QStringLiteral("/ああああああ"));  // 7 characters, 19 bytes
    EXPECT_EQ(19u, Word(r, 0));
}

}  // namespace
