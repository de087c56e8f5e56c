#include "core_test_support.h"
#include "inifile.h"
#include "settings.h"

namespace {

// The settings file as the build delivers it into the program folder (read only here).
class DeliveredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = VELTRO_APP_DIR;
        ResetTables();
    }
    void TearDown() override { ProgramFolder.clear(); }
    MessageRecorder recorder;
};

TEST_F(DeliveredSettingsTest, IsShiftJisWithCrLf)
{
    const QByteArray bytes = ReadBytes(SettingsFilePath());
    ASSERT_FALSE(bytes.isEmpty());
    QString text;
    EXPECT_TRUE(FromCp932(bytes, &text));
    EXPECT_FALSE(IsUtf8Source(bytes));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

TEST_F(DeliveredSettingsTest, LoadsAllItemsEnabledWithTheDeliveredLimits)
{
    ASSERT_TRUE(LoadSettings());
    EXPECT_TRUE(recorder.messages.empty());
    for (int i = 0; i < kItemCount; ++i) {
        EXPECT_EQ(1, ItemEnabled[ItemOrder[i]]) << ItemOrder[i];
        EXPECT_EQ(static_cast<uint32_t>(ItemOrder[i]), Request.ItemNo[i]);
    }
    EXPECT_EQ(0u, Request.ItemNo[kItemCount]);
    EXPECT_EQ(100, FunctionLineLimit);
    EXPECT_EQ(30, CommentRateLimit);
    EXPECT_EQ(100, LineLengthLimit);
}

TEST_F(DeliveredSettingsTest, EveryItemHasANameAndWeightsThatMeanSomething)
{
    ASSERT_TRUE(LoadSettings());
    for (int item : ItemOrder) {
        EXPECT_FALSE(GetIniString("ANALYSISNAME", ItemKey('N', item)).isEmpty()) << item;
        float sum = 0;
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            EXPECT_GE(RaderWeight[item][axis], 0.0f) << item;
            sum += RaderWeight[item][axis];
        }
        EXPECT_GE(sum, 5.0f) << item;
        EXPECT_LE(sum, 15.0f) << item;
    }
    // A few anchors of the design: dangerous functions weigh most on danger, carelessness on
    // attention, layout on readability.
    EXPECT_EQ(8.0f, RaderWeight[164][2]);
    EXPECT_GT(RaderWeight[139][4], RaderWeight[139][2]);
    EXPECT_GT(RaderWeight[7][3], RaderWeight[7][1]);
    EXPECT_TRUE(recorder.messages.empty());
}

}  // namespace
