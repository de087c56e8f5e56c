#include "core_test_support.h"
#include "inifile.h"
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace {

struct Key {
    QString section;
    QString key;
};

// The order in which a load reads the keys: CONFIG of a group, the three limits after group 1,
// then the group's weights item by item (the groups are pinned in test_item_catalog.cpp).
std::vector<Key> ExpectedLoadOrder()
{
    const std::vector<std::vector<int>> groups = ItemLoadGroups();
    std::vector<Key> order;
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int item : groups[g])
            order.push_back({"CONFIG", ItemKey('C', item)});
        if (g == 0)
            for (int item : {1, 7, 99})
                order.push_back({"ANALYSISNO", ItemKey('A', item)});
        for (int item : groups[g])
            for (char letter : std::string("SCDPAK"))
                order.push_back({"RADER", ItemKey(letter, item)});
    }
    return order;
}

int ItemOf(const Key& k)
{
    return k.key.mid(1).toInt();
}

int AxisOf(const Key& k)
{
    return static_cast<int>(std::string("SCDPAK").find(static_cast<char>(k.key[0].toLatin1())));
}

// Each key gets a value of its own so that a loaded key shows.
QString ValueFor(const Key& k)
{
    if (k.section == "CONFIG")
        return "1";
    if (k.section == "ANALYSISNO")
        return k.key == "A00001" ? "100" : k.key == "A00007" ? "30" : "120";
    return QString::number(ItemOf(k) / 2.0 + AxisOf(k) / 16.0);
}

double TableValue(const Key& k)
{
    if (k.section == "CONFIG")
        return ItemEnabled[ItemOf(k)];
    if (k.section == "ANALYSISNO")
        return k.key == "A00001" ? FunctionLineLimit : k.key == "A00007" ? CommentRateLimit : LineLengthLimit;
    return RaderWeight[ItemOf(k)][AxisOf(k)];
}

QString SettingsText(const std::map<QString, QString>& overrides = {})
{
    // One block per section, keys in load order; a null override leaves the key out.
    QString text;
    for (const char* s : {"CONFIG", "ANALYSISNO", "RADER"}) {
        text += QString("[") + s + "]\r\n";
        for (const Key& k : ExpectedLoadOrder()) {
            if (k.section != s)
                continue;
            auto found = overrides.find(k.section + "/" + k.key);
            if (found == overrides.end())
                text += k.key + "=" + ValueFor(k) + "\r\n";
            else if (!found->second.isNull())
                text += k.key + "=" + found->second + "\r\n";
        }
    }
    return text;
}

using LoadSettingsTest = CoreTest;

TEST_F(LoadSettingsTest, LoadsEveryValueAndBuildsTheRequest)
{
    WriteSettings(SettingsText());
    ASSERT_TRUE(LoadSettings());
    EXPECT_TRUE(recorder.messages.empty());
    for (const Key& k : ExpectedLoadOrder())
        EXPECT_EQ(ValueFor(k).toDouble(), TableValue(k)) << k.key.toStdString();
    for (int i = 0; i < kItemCount; ++i)
        EXPECT_EQ(static_cast<uint32_t>(ItemOrder[i]), Request.ItemNo[i]);
    EXPECT_EQ(0u, Request.ItemNo[kItemCount]);
    EXPECT_EQ(100, Request.FunctionLineLimit);
    EXPECT_EQ(30, Request.CommentRateLimit);
    EXPECT_EQ(120, Request.LineLengthLimit);
}

// The load stops at the first value that does not convert: every key before it is loaded,
// it and every key after keep their earlier value, and the request is not built.
class LoadStopTest : public CoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadStopTest, StopsAtTheFirstBadValue)
{
    // "-KEY": the key is missing; "KEY=V": the value V (out of range); else the value "x1".
    const QString bad = GetParam();
    const bool missing = bad.startsWith("-");
    const QString which = (missing ? bad.mid(1) : bad).section('=', 0, 0);
    const QString value = bad.contains('=') ? bad.section('=', 1) : QString("x1");
    WriteSettings(SettingsText({{which, missing ? QString() : value}}));
    Request.ItemNo[0] = 777;

    EXPECT_FALSE(LoadSettings());

    bool before = true;
    for (const Key& k : ExpectedLoadOrder()) {
        if (k.section + "/" + k.key == which)
            before = false;
        EXPECT_EQ(before ? ValueFor(k).toDouble() : 0.0, TableValue(k)) << k.key.toStdString();
    }
    EXPECT_EQ(777u, Request.ItemNo[0]);
    EXPECT_EQ(missing ? 1u : 0u, recorder.messages.size());
    // The failure names its key and value.
    EXPECT_TRUE(SettingsLoadFailure().startsWith("[" + which.section('/', 0, 0) + "] " + which.section('/', 1) + "=" +
                                                 (missing ? QString() : value) + ": "))
        << SettingsLoadFailure().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, LoadStopTest,
                         ::testing::Values("CONFIG/C00001", "CONFIG/C00099", "ANALYSISNO/A00007", "RADER/S00001",
                                           "RADER/K00099", "CONFIG/C00158", "RADER/S00158", "RADER/S00120",
                                           "CONFIG/C00033", "-RADER/D00164", "RADER/K00111", "ANALYSISNO/A00001=29",
                                           "ANALYSISNO/A00001=301", "ANALYSISNO/A00007=101", "ANALYSISNO/A00099=1001",
                                           "RADER/D00164=-1000", "RADER/D00164=100.5"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // "-RADER/D00164" -> missing_RADER_D00164, "A=100.5" -> A_is_100_point_5
                             std::string name;
                             for (const char* p = info.param; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                                 else if (*p == '-')
                                     name += p == info.param ? "missing_" : "minus";
                                 else if (*p == '=')
                                     name += "_is_";
                                 else if (*p == '.')
                                     name += "_point_";
                                 else
                                     name += '_';
                             }
                             return name;
                         });

// The dialog saves any line length up to 1000, 0 and below included; the next start must load it.
TEST_F(LoadSettingsTest, EveryLineLengthTheDialogSavesLoads)
{
    for (const char* length : {"0", "-5", "1000"}) {
        WriteSettings(SettingsText({{"ANALYSISNO/A00099", length}}));
        ASSERT_TRUE(LoadSettings()) << length;
        EXPECT_EQ(QString(length).toInt(), Request.LineLengthLimit);
        const Key last = ExpectedLoadOrder().back();  // the load went on to its last key
        EXPECT_EQ(ValueFor(last).toDouble(), TableValue(last)) << length;
    }
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(LoadSettingsTest, AUtf8FileIsRefusedBeforeAnyKeyIsRead)
{
    const QString text = SettingsText() + "[ANALYSISNAME]\r\nN00164=gets関数\r\n";
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    Request.ItemNo[0] = 777;
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(0, ItemEnabled[1]);
    EXPECT_EQ(777u, Request.ItemNo[0]);
    ASSERT_EQ(1u, recorder.messages.size());
    EXPECT_TRUE(recorder.messages[0].text.startsWith("設定ファイルが UTF-8 で保存されています。"));
    EXPECT_EQ(QStringLiteral("警告メッセージ"), recorder.messages[0].title);
}

TEST_F(LoadSettingsTest, MissingFileGivesOneWarningAndLeavesEverythingDisabled)
{
    EXPECT_FALSE(LoadSettings());
    ASSERT_EQ(1u, recorder.messages.size());
    EXPECT_EQ(QStringLiteral("GetIniString Error"), recorder.messages[0].text);
    BuildRequest();
    EXPECT_EQ(0u, Request.ItemNo[0]);
}

TEST_F(LoadSettingsTest, ConvertsValuesByRoundingHalfToEven)
{
    WriteSettings(SettingsText({{"CONFIG/C00001", "01"},
                                {"CONFIG/C00007", "2"},
                                {"CONFIG/C00085", "1.5"},
                                {"CONFIG/C00067", "0.5"},
                                {"CONFIG/C00095", " 1 "},
                                {"ANALYSISNO/A00001", "100.5"},
                                {"ANALYSISNO/A00007", "30.5"},
                                {"RADER/S00001", "1.5"},
                                {"RADER/C00001", "0.25"}}));
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(1, ItemEnabled[1]);
    EXPECT_EQ(2, ItemEnabled[7]);
    EXPECT_EQ(2, ItemEnabled[85]);
    EXPECT_EQ(0, ItemEnabled[67]);
    EXPECT_EQ(1, ItemEnabled[95]);
    EXPECT_EQ(100, FunctionLineLimit);
    EXPECT_EQ(30, CommentRateLimit);
    EXPECT_EQ(1.5f, RaderWeight[1][0]);
    EXPECT_EQ(0.25f, RaderWeight[1][1]);
    EXPECT_EQ(1u, Request.ItemNo[0]);
    EXPECT_EQ(95u, Request.ItemNo[1]);  // 2 and 0 do not enable
}

// A settings object of the runner's kind: its own files, its own tables and request, its own
// warnings; the program's settings stay as they were.
using SettingsObjectTest = CoreTest;

TEST_F(SettingsObjectTest, EachObjectLoadsAndWritesItsOwnFilesOnly)
{
    WriteSettings(SettingsText());
    ASSERT_TRUE(LoadSettings());
    const QString one = folder.filePath("one.ini");
    const QString two = folder.filePath("two.ini");
    const QString defaults = folder.filePath("defaults.ini");
    WriteBytes(one, Cp932(SettingsText({{"CONFIG/C00001", "0"}, {"ANALYSISNO/A00099", "80"}})));
    // The second file lacks a weight and the display names: its defaults answer for them.
    WriteBytes(two, Cp932(SettingsText({{"ANALYSISNO/A00001", "40"}, {"RADER/D00164", QString()}})));
    WriteBytes(defaults, Cp932("[RADER]\r\nD00164=9\r\n[ANALYSISNAME]\r\nN00164=gets 関数\r\n"));
    std::vector<QString> warnings;
    const MessageBoxFunction collect = [&warnings](const QString& text, const QString&, MessageIcon, MessageButtons) {
        warnings.push_back(text);
        return MessageAnswer::Ok;
    };
    Settings first(SettingsFiles{one, QString()}, collect);
    Settings second(SettingsFiles{two, defaults}, collect);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());

    EXPECT_EQ(0, first.ItemEnabled[1]);
    EXPECT_EQ(80, first.LineLengthLimit);
    EXPECT_EQ(7u, first.Request.ItemNo[0]);  // item 1 is off
    EXPECT_EQ(1, second.ItemEnabled[1]);
    EXPECT_EQ(40, second.Request.FunctionLineLimit);
    EXPECT_EQ(9.0f, second.RaderWeight[164][2]);
    EXPECT_EQ(QStringLiteral("gets 関数"), second.GetString("ANALYSISNAME", "N00164"));
    // The program's tables and request are untouched.
    EXPECT_EQ(1, ItemEnabled[1]);
    EXPECT_EQ(100, FunctionLineLimit);
    EXPECT_EQ(120, Request.LineLengthLimit);
    EXPECT_EQ(1u, Request.ItemNo[0]);

    // Writes go to the object's own file; its missing names warn through its own function.
    first.WriteString("CONFIG", "C00062", "0");
    EXPECT_EQ(QStringLiteral("0"), first.GetString("CONFIG", "C00062"));
    EXPECT_EQ(QStringLiteral("1"), GetIniString("CONFIG", "C00062"));
    EXPECT_EQ(QString(), first.GetString("ANALYSISNAME", "N00164"));
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(QStringLiteral("GetIniString Error"), warnings[0]);
    EXPECT_TRUE(recorder.messages.empty());

    // A failed load is the object's own.
    WriteBytes(two, Cp932(SettingsText({{"ANALYSISNO/A00007", "x"}})));
    EXPECT_FALSE(second.Load());
    EXPECT_TRUE(second.LoadFailure().startsWith("[ANALYSISNO] A00007=x: ")) << second.LoadFailure().toStdString();
    EXPECT_TRUE(first.LoadFailure().isEmpty());
    EXPECT_TRUE(SettingsLoadFailure().isEmpty());
}

TEST(NumberConversionTest, AcceptsPlainDecimalNumbersOnly)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"01", true, 1},
        {"2.5", true, 2},
        {"3.5", true, 4},
        {"-2.5", true, -2},
        {" 7 ", true, 7},
        {"1e2", true, 100},
        {".5", true, 0},
        {"+12", true, 12},
        {"2147483647", true, 2147483647},
        {"2147483647.5", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"1,5", false, 0},
        {"0x10", false, 0},
        {"1e", false, 0},
        {"inf", false, 0},
        {"1 2", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = -99;
        EXPECT_EQ(c.ok, ToInt32(c.text, &value)) << c.text;
        EXPECT_EQ(c.ok ? c.value : -99, value) << c.text;
    }
    float weight = 0;
    EXPECT_TRUE(ToFloat("0.1", &weight));
    EXPECT_EQ(0.1f, weight);
    EXPECT_FALSE(ToFloat("1e39", &weight));
}

using BuildRequestTest = CoreTest;

TEST_F(BuildRequestTest, ListsOnlyItemsEnabledWithOneAndKeepsStaleFields)
{
    for (int i = 0; i < VELTRO_MAX_ITEMS; ++i) {
        Request.ItemNo[i] = 777;
        Request.NgCount[i] = 5;
    }
    Request.FunctionLineLimit = 11;
    Request.CommentRateLimit = 22;
    Request.LineLengthLimit = 33;
    Request.Status = 3;
    ItemEnabled[99] = 1;
    ItemEnabled[62] = 2;
    ItemEnabled[1] = 0;
    ItemEnabled[164] = 1;
    FunctionLineLimit = 150;
    CommentRateLimit = 40;
    LineLengthLimit = 120;

    BuildRequest();

    EXPECT_EQ(99u, Request.ItemNo[0]);
    EXPECT_EQ(164u, Request.ItemNo[1]);
    EXPECT_EQ(0u, Request.ItemNo[2]);
    EXPECT_EQ(777u, Request.ItemNo[3]);  // behind the terminator nothing is cleared
    EXPECT_EQ(11, Request.FunctionLineLimit);
    EXPECT_EQ(22, Request.CommentRateLimit);
    EXPECT_EQ(120, Request.LineLengthLimit);
    EXPECT_EQ(3u, Request.Status);
    EXPECT_EQ(5, Request.NgCount[0]);
}

TEST_F(BuildRequestTest, AllItemsInItemOrder)
{
    for (int item : ItemOrder)
        ItemEnabled[item] = 1;
    FunctionLineLimit = 100;
    CommentRateLimit = 30;
    LineLengthLimit = 100;
    BuildRequest();
    const auto expected = ItemNumbers<uint32_t>();  // pinned in test_item_catalog.cpp
    EXPECT_EQ(0, std::memcmp(expected.data(), Request.ItemNo, sizeof expected));
    EXPECT_EQ(0u, Request.ItemNo[kItemCount]);
    EXPECT_EQ(100, Request.FunctionLineLimit);
    EXPECT_EQ(30, Request.CommentRateLimit);
    EXPECT_EQ(100, Request.LineLengthLimit);
}

TEST(CheckLimitTextsTest, ChecksInOrderWithTheirMessages)
{
    const QString emptyLines = QStringLiteral("関数の行数を指定してください。");
    const QString notNumber = QStringLiteral("数字を入力してください。");
    const QString invalid = QStringLiteral("入力された数値は無効です。");
    const QString emptyLength = QStringLiteral("1行の文字数を指定してください。");
    struct Case {
        const char* lines;
        const char* length;
        QString message;
    } cases[] = {
        {"", "", emptyLines},       {"abc", "100", notNumber}, {"29", "100", invalid},    {"301", "100", invalid},
        {"1e20", "100", invalid},   {"30", "", emptyLength},   {"300", "x", notNumber},   {"100", "1001", invalid},
        {"100", "1000", QString()}, {"30", "0", QString()},    {"29.5", "-5", QString()}, {" 100 ", "100", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, CheckLimitTexts(c.lines, c.length)) << c.lines << " / " << c.length;
}

using SaveSettingsTest = CoreTest;

TEST_F(SaveSettingsTest, SavesOnePageToTablesAndFile)
{
    WriteSettings(SettingsText());
    ASSERT_TRUE(LoadSettings());
    const bool cleared[kItemCount] = {};
    ASSERT_TRUE(SaveGroupEnabled(4, cleared, ItemGroupStart[5] - ItemGroupStart[4]));  // "ライブラリ関数"
    for (int i = ItemGroupStart[4]; i < ItemGroupStart[5]; ++i)
        EXPECT_EQ(0, ItemEnabled[ItemOrder[i]]);
    EXPECT_EQ(1, ItemEnabled[62]);
    EXPECT_EQ(QStringLiteral("0"), GetIniString("CONFIG", "C00164"));
    EXPECT_EQ(QStringLiteral("1"), GetIniString("CONFIG", "C00062"));
    EXPECT_TRUE(recorder.messages.empty());
}

// A page of another size than the dialog's is refused whole: nothing read past its end, nothing
// stored or written.
TEST_F(SaveSettingsTest, RefusesAPageOfAnotherSize)
{
    WriteSettings(SettingsText());
    ASSERT_TRUE(LoadSettings());
    const bool cleared[kItemCount + 1] = {};
    const int size = ItemGroupStart[5] - ItemGroupStart[4];
    for (int count : {0, size - 1, size + 1}) {
        EXPECT_FALSE(SaveGroupEnabled(4, cleared, count)) << count;
        EXPECT_EQ(1, ItemEnabled[164]) << count;
        EXPECT_EQ(QStringLiteral("1"), GetIniString("CONFIG", "C00164")) << count;
    }
    EXPECT_FALSE(SaveGroupEnabled(kItemPageCount, cleared, 0));
}

TEST_F(SaveSettingsTest, StopsAtALimitThatDoesNotConvertWithoutWritingLimits)
{
    WriteSettings(SettingsText());
    ASSERT_TRUE(LoadSettings());
    EXPECT_FALSE(SaveLimits("200", "", "500"));
    EXPECT_EQ(200, FunctionLineLimit);
    EXPECT_EQ(30, CommentRateLimit);
    EXPECT_EQ(120, LineLengthLimit);
    EXPECT_EQ(QStringLiteral("100"), GetIniString("ANALYSISNO", "A00001"));

    EXPECT_TRUE(SaveLimits("200", "40", "0"));
    EXPECT_EQ(QStringLiteral("200"), GetIniString("ANALYSISNO", "A00001"));
    EXPECT_EQ(QStringLiteral("40"), GetIniString("ANALYSISNO", "A00007"));
    EXPECT_EQ(QStringLiteral("0"), GetIniString("ANALYSISNO", "A00099"));
    EXPECT_EQ(0, LineLengthLimit);
}

}  // namespace
