#include "core_test_support.h"
#include "inifile.h"
#include "source_encoding.h"

#include <sys/stat.h>

namespace {

struct ReadCase {
    const char* name;
    const char* file;  // UTF-8, written as CP932
    const char* section;
    const char* key;
    bool found;
    const char* value;
};

// ctest's list names a parameterised case by its printed value: the name, not a byte dump.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

const ReadCase kReadCases[] = {
    {"exact", "[CONFIG]\r\nC00001=1\r\n", "CONFIG", "C00001", true, "1"},
    {"case of section and key", "[config]\r\nc00001=1\r\n", "CONFIG", "C00001", true, "1"},
    {"blanks around key and value", "  [ CONFIG ]  \r\n  C00001 =\t 1 \t\r\n", "CONFIG", "C00001", true, "1"},
    {"value after the first equals sign", "[A]\r\nK=a=b\r\n", "A", "K", true, "a=b"},
    {"first of duplicate keys", "[A]\r\nK=1\r\nk=2\r\n", "A", "K", true, "1"},
    {"first of duplicate sections", "[A]\r\nK=1\r\n[A]\r\nK=2\r\nJ=3\r\n", "A", "J", false, ""},
    {"key of another section", "[A]\r\nK=1\r\n[B]\r\nX=2\r\n", "B", "K", false, ""},
    {"comment line", "[A]\r\n;K=1\r\nK=2\r\n", "A", "K", true, "2"},
    {"line without equals sign", "[A]\r\nK\r\nK=2\r\n", "A", "K", true, "2"},
    {"line feeds only", "[A]\nK=1\nJ=2", "A", "J", true, "2"},
    {"Japanese value", "[ANALYSISNAME]\r\nN00062=switch に default がない\r\n", "ANALYSISNAME", "N00062", true,
     "switch に default がない"},
    {"missing section", "[A]\r\nK=1\r\n", "B", "K", false, ""},
    {"missing key", "[A]\r\nK=1\r\n", "A", "J", false, ""},
    {"empty value is read", "[A]\r\nK=\r\n", "A", "K", true, ""},
};

TEST_F(CoreTest, ReadsTheFileAsItIsNowEveryTime)
{
    // The same size and section layout each time, so only the bytes tell the contents apart.
    QByteArray value;
    for (const char* digit : {"1", "2", "3"}) {
        WriteSettings(QStringLiteral("[A]\r\nK=%1\r\n").arg(QString::fromLatin1(digit)));
        ASSERT_TRUE(ReadProfileString(SettingsFilePath(), "A", "K", &value));
        EXPECT_EQ(QByteArray(digit), value);
    }
    ASSERT_TRUE(WriteProfileString(SettingsFilePath(), "A", "K", "4"));
    ASSERT_TRUE(ReadProfileString(SettingsFilePath(), "A", "K", &value));
    EXPECT_EQ(QByteArray("4"), value);
    QFile::remove(SettingsFilePath());
    EXPECT_FALSE(ReadProfileString(SettingsFilePath(), "A", "K", &value));
}

class IniReadTest : public CoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsTheClassicWay)
{
    const ReadCase& c = GetParam();
    WriteSettings(QString::fromUtf8(c.file));
    QByteArray value;
    EXPECT_EQ(c.found, ReadProfileString(SettingsFilePath(), c.section, c.key, &value));
    if (c.found) {
        EXPECT_EQ(Cp932(QString::fromUtf8(c.value)), value);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

using GetIniStringTest = CoreTest;

TEST_F(GetIniStringTest, WarnsOncePerFailedReadAndReturnsEmpty)
{
    EXPECT_EQ(QString(), GetIniString("CONFIG", "C00001"));  // no file at all
    WriteSettings("[A]\r\nK=\r\nJ=ok\r\n");
    EXPECT_EQ(QString(), GetIniString("A", "K"));  // empty value
    EXPECT_EQ(QString(), GetIniString("A", "X"));  // missing key
    EXPECT_EQ(QString(), GetIniString("B", "J"));  // missing section
    ASSERT_EQ(4u, recorder.messages.size());
    for (const RecordedMessage& m : recorder.messages) {
        EXPECT_EQ(QStringLiteral("GetIniString Error"), m.text);
        EXPECT_EQ(QStringLiteral("警告メッセージ"), m.title);
        EXPECT_EQ(MessageIcon::None, m.icon);
        EXPECT_EQ(MessageButtons::Ok, m.buttons);
    }
    EXPECT_EQ(QStringLiteral("ok"), GetIniString("a", "j"));
    EXPECT_EQ(4u, recorder.messages.size());
}

TEST_F(GetIniStringTest, CutsValuesAt383BytesNeverInsideACharacter)
{
    const QString ascii400(400, QLatin1Char('x'));
    const QString split = QString(382, QLatin1Char('y')) + QStringLiteral("あい");  // あ at bytes 383-384
    const QString fits = QString(381, QLatin1Char('z')) + QStringLiteral("あい");   // あ ends at byte 383
    WriteSettings("[N]\r\nA=" + ascii400 + "\r\nB=" + split + "\r\nC=" + fits + "\r\n");
    EXPECT_EQ(QString(383, QLatin1Char('x')), GetIniString("N", "A"));
    EXPECT_EQ(QString(382, QLatin1Char('y')), GetIniString("N", "B"));
    EXPECT_EQ(QString(381, QLatin1Char('z')) + QStringLiteral("あ"), GetIniString("N", "C"));
    EXPECT_TRUE(recorder.messages.empty());
}

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

const WriteCase kWriteCases[] = {
    {"replaces in place keeping the key's spelling", "[A]\r\n  K = 1\r\nJ=2\r\n", "a", "k", "5",
     "[A]\r\n  K=5\r\nJ=2\r\n"},
    {"appends a missing key to its section", "[A]\r\nK=1\r\n\r\n[B]\r\nX=1\r\n", "A", "J", "2",
     "[A]\r\nK=1\r\nJ=2\r\n\r\n[B]\r\nX=1\r\n"},
    {"appends a missing section", "[A]\r\nK=1", "B", "X", "3", "[A]\r\nK=1\r\n[B]\r\nX=3\r\n"},
    {"creates a missing file", nullptr, "CONFIG", "C00062", "0", "[CONFIG]\r\nC00062=0\r\n"},
    {"keeps line feed files in line feeds", "[A]\nK=1\n", "A", "J", "2", "[A]\nK=1\nJ=2\n"},
    {"writes into the first of duplicate sections", "[A]\r\nK=1\r\n[A]\r\nJ=1\r\n", "A", "J", "2",
     "[A]\r\nK=1\r\nJ=2\r\n[A]\r\nJ=1\r\n"},
    {"replaces the first of duplicate keys", "[A]\r\nK=1\r\nK=2\r\n", "A", "K", "3", "[A]\r\nK=3\r\nK=2\r\n"},
    {"keeps comments", "[A]\r\n; note\r\nK=1\r\n", "A", "K", "", "[A]\r\n; note\r\nK=\r\n"},
};

class IniWriteTest : public CoreTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteTest, WritesTheClassicWay)
{
    const WriteCase& c = GetParam();
    if (c.before)
        WriteBytes(SettingsFilePath(), c.before);
    ASSERT_TRUE(WriteProfileString(SettingsFilePath(), c.section, c.key, c.value));
    EXPECT_EQ(QByteArray(c.after), ReadBytes(SettingsFilePath()));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

using WriteIniStringTest = CoreTest;

TEST_F(WriteIniStringTest, StoresShiftJisAndReadsItBack)
{
    WriteIniString("ANALYSISNAME", "N00024", "全角スペース～");
    EXPECT_EQ(QByteArray("[ANALYSISNAME]\r\nN00024=") + Cp932("全角スペース～") + "\r\n",
              ReadBytes(SettingsFilePath()));
    EXPECT_EQ(QStringLiteral("全角スペース～"), GetIniString("ANALYSISNAME", "N00024"));
}

TEST_F(WriteIniStringTest, NeverWritesWhatShiftJisCannotHold)
{
    WriteSettings("[A]\r\nK=1\r\n");
    WriteIniString("A", "K", QStringLiteral("\U0001F600"));
    EXPECT_EQ(QByteArray("[A]\r\nK=1\r\n"), ReadBytes(SettingsFilePath()));
}

TEST_F(WriteIniStringTest, DoesNotCreateTheSettingsFolder)
{
    QDir(ProgramFolder).rmdir("inifile");
    WriteIniString("A", "K", "1");
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    EXPECT_FALSE(QDir(ProgramFolder + "/inifile").exists());
}

// The settings go through the one writer: a FIFO in the file's place is neither written nor
// waited on, and the first failure of a save is kept for the dialog to tell.
TEST_F(WriteIniStringTest, AFailedWriteLeavesTheFileAndIsToldOnce)
{
    TakeIniWriteFailure();
    QFile::remove(SettingsFilePath());
    ASSERT_EQ(0, mkfifo(QFile::encodeName(SettingsFilePath()).constData(), 0600));
    WriteIniString("A", "K", "1");
    WriteIniString("A", "J", "2");
    const QString failure = TakeIniWriteFailure();
    EXPECT_TRUE(failure.startsWith(SettingsFilePath() + QStringLiteral(": 通常のファイルではありません")))
        << failure.toStdString();
    EXPECT_EQ(QString(), TakeIniWriteFailure());
    struct stat info;
    ASSERT_EQ(0, lstat(QFile::encodeName(SettingsFilePath()).constData(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(ItemKeyTest, FiveDigitsAfterTheLetter)
{
    EXPECT_EQ(QStringLiteral("C00007"), ItemKey('C', 7));
    EXPECT_EQ(QStringLiteral("N00173"), ItemKey('N', 173));
}

TEST(Cp932Test, ConvertsWithTheMicrosoftTable)
{
    QByteArray bytes;
    ASSERT_TRUE(ToCp932(QStringLiteral("～\\ア"), &bytes));
    EXPECT_EQ(QByteArray("\x81\x60\x5C\x83\x41"), bytes);
    QString text;
    ASSERT_TRUE(FromCp932(QByteArray("\x81\x60\x5C\x1A\x7F", 5), &text));
    EXPECT_EQ(QString::fromUtf8("～\\\x1A\x7F"), text);
}

TEST(Cp932Test, ReportsWhatDoesNotConvert)
{
    QByteArray bytes = "keep";
    EXPECT_FALSE(ToCp932(QStringLiteral("a\U0001F600"), &bytes));
    EXPECT_EQ(QByteArray("keep"), bytes);
    QString text = "keep";
    EXPECT_FALSE(FromCp932(QByteArray("a\x81", 2), &text));
    EXPECT_EQ(QStringLiteral("keep"), text);
    EXPECT_EQ(QStringLiteral("a\uFFFDb"), DecodeCp932Lossy(QByteArray("a\xA0"
                                                                      "b")));
}

TEST(Cp932Test, TakesOnlyValidMultiByteUtf8AsUtf8)
{
    EXPECT_TRUE(IsUtf8Source("int a; // \xE3\x81\x82"));
    EXPECT_FALSE(IsUtf8Source("int a;"));        // plain ASCII: taken as CP932
    EXPECT_FALSE(IsUtf8Source("// \x82\xA0"));   // CP932 あ
    EXPECT_FALSE(IsUtf8Source("\xED\xA0\x80"));  // a UTF-8 encoded surrogate
    const SourceCopy copy = MakeSourceCopy("\xEF\xBB\xBF// \xE3\x81\x82\r\nx\n", InputEncoding::Auto, true);
    EXPECT_EQ(QByteArray("// \x82\xA0\r\nx\n"), copy.bytes);  // mark dropped, line ends kept
    EXPECT_EQ(CopyProblem::Unconvertible, MakeSourceCopy("// \xF0\x9F\x98\x80\n", InputEncoding::Auto, true).problem);
}

}  // namespace
