#include "advice.h"
#include "item_catalog.h"
#include "scoring.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

struct Weights {
    RaderWeightTable table{};
    void Set(int item, std::initializer_list<float> axes)
    {
        int axis = 0;
        for (float weight : axes)
            table[item][axis++] = weight;
    }
};

// A request whose list holds `count` items numbered 1000 - position, all without findings.
std::unique_ptr<AnalysisRequest> Listed(int count)
{
    auto request = std::make_unique<AnalysisRequest>();
    *request = AnalysisRequest{};
    for (int position = 0; position < count; ++position)
        request->ItemNo[position] = 1000 - position;
    return request;
}

std::vector<int> Axes(const ScoreResult& result)
{
    return std::vector<int>(result.axisScore, result.axisScore + AXIS_COUNT);
}

// ---------------------------------------------------------------------------- scoring rule

TEST(ScoringRule, FortyEightItemsRoundEveryStepHalfToEven)
{
    auto weights = std::make_unique<Weights>();
    auto request = Listed(kItemCount);
    request->ItemNo[10] = 62;
    request->NgCount[10] = 3;
    request->ItemNo[30] = 164;
    request->NgCount[30] = 1;
    weights->Set(62, {5, 0, 2.5f, 0, 1.5f, 0});
    weights->Set(164, {0, 4, 2.5f, 0, 0, 10});
    weights->Set(999, {50, 50, 50, 50, 50, 50});  // listed without findings: never subtracted

    const ScoreResult result = ComputeScore(*request, weights->table);
    EXPECT_EQ(Axes(result), (std::vector<int>{95, 96, 96, 100, 98, 90}));
    EXPECT_EQ(result.axisScore[6], 0);
    EXPECT_EQ(AxisSum(result.axisScore), 575);
    EXPECT_EQ(result.score, 95);
    EXPECT_EQ(result.listedItems, 48);
    EXPECT_EQ(result.totalFindings, 4);
}

TEST(ScoringRule, ListOrderDecidesHalfWayValues)
{
    auto weights = std::make_unique<Weights>();
    weights->Set(1, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    weights->Set(7, {1, 1, 1, 1, 1, 1});
    // 100 - 0.5 = 99.5 -> 100, then 99;  100 - 1 = 99, then 98.5 -> 98.
    const std::pair<std::vector<uint32_t>, int> cases[] = {{{1, 7}, 99}, {{7, 1}, 98}};
    for (const auto& [order, expected] : cases) {
        auto request = Listed(0);
        for (size_t p = 0; p < order.size(); ++p) {
            request->ItemNo[p] = order[p];
            request->NgCount[p] = 1;
        }
        EXPECT_EQ(ComputeScore(*request, weights->table).axisScore[0], expected) << order[0];
    }
}

TEST(ScoringRule, ManyFindingsSubtractFloorOfTMinusOneOverN)
{
    auto weights = std::make_unique<Weights>();
    // T spread over one item (weights 0), 48 listed items.
    const std::pair<int, int> cases[] = {{0, 100}, {1, 100}, {2, 100}, {48, 100},
                                         {49, 99}, {96, 99}, {97, 98}, {4801, 0}};
    for (const auto& [total, expected] : cases) {
        auto request = Listed(kItemCount);
        request->NgCount[47] = total;
        const ScoreResult result = ComputeScore(*request, weights->table);
        EXPECT_EQ(Axes(result), std::vector<int>(6, expected)) << "T = " << total;
        EXPECT_EQ(result.score, expected) << "T = " << total;
    }
}

TEST(ScoringRule, TotalsBeyondSixteenBitsStillLowerTheAxes)
{
    auto weights = std::make_unique<Weights>();
    auto request = Listed(kItemCount);
    request->NgCount[0] = 30000;
    request->NgCount[1] = 30000;  // T = 60000 would wrap a 16-bit total to a negative number
    const ScoreResult result = ComputeScore(*request, weights->table);
    EXPECT_EQ(result.totalFindings, 60000);
    EXPECT_EQ(Axes(result), std::vector<int>(6, 0));
}

TEST(ScoringRule, AxesStopAtZeroButNotAtHundred)
{
    auto weights = std::make_unique<Weights>();
    weights->Set(13, {150, -5, 100, 99.5f, -20, 0});
    auto request = Listed(3);
    request->ItemNo[1] = 13;
    request->NgCount[1] = 1;
    const ScoreResult result = ComputeScore(*request, weights->table);
    EXPECT_EQ(Axes(result), (std::vector<int>{0, 105, 0, 0, 120, 100}));  // 0.5 rounds to 0
    EXPECT_EQ(result.score, 54);                                          // floor(325 / 6)
}

TEST(ScoringRule, WalkStopsAtTheFirstZeroAndAtTheEndOfTheList)
{
    auto weights = std::make_unique<Weights>();
    weights->Set(62, {10, 10, 10, 10, 10, 10});
    auto request = Listed(2);
    request->ItemNo[3] = 62;  // behind the terminating 0: stale, not listed
    request->NgCount[3] = 5;
    ScoreResult result = ComputeScore(*request, weights->table);
    EXPECT_EQ(result.listedItems, 2);
    EXPECT_EQ(result.score, 100);

    // A full list without any 0 ends at position 1000.
    for (int p = 0; p < VELTRO_MAX_ITEMS; ++p) {
        request->ItemNo[p] = 62;
        request->NgCount[p] = 0;
    }
    request->NgCount[1000] = 1;
    result = ComputeScore(*request, weights->table);
    EXPECT_EQ(result.listedItems, 1001);
    EXPECT_EQ(Axes(result), std::vector<int>(6, 90));
}

TEST(ScoringRule, ItemsWithoutUsableWeightsOnlyCountTheirFindings)
{
    auto weights = std::make_unique<Weights>();
    weights->Set(5, {std::nanf(""), INFINITY, 1, 1, 1, 1});
    auto request = Listed(2);
    request->ItemNo[0] = 5;
    request->NgCount[0] = 2;
    request->ItemNo[1] = 5000;  // no weight row for numbers above 1000
    request->NgCount[1] = 2;
    const ScoreResult result = ComputeScore(*request, weights->table);
    EXPECT_EQ(Axes(result), (std::vector<int>{99, 99, 98, 98, 98, 98}));  // T = 4, n = 2: one more off each axis
    EXPECT_EQ(result.totalFindings, 4);
}

TEST(ScoringRule, NoFindingsGiveOneHundredEverywhere)
{
    auto weights = std::make_unique<Weights>();
    weights->Set(1000, {9, 9, 9, 9, 9, 9});
    const ScoreResult result = ComputeScore(*Listed(kItemCount), weights->table);
    EXPECT_EQ(Axes(result), std::vector<int>(6, 100));
    EXPECT_EQ(result.score, 100);
}

TEST(ScoringRule, RoundingIsHalfToEven)
{
    const std::pair<double, int> cases[] = {{97.5, 98},  {98.5, 98},  {1777.5, 1778}, {-0.5, 0},       {-1.5, -2},
                                            {2.4999, 2}, {2.5001, 3}, {40000, 32767}, {-40000, -32768}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RoundHalfEven16(value), expected) << value;
}

// ---------------------------------------------------------------------------- chart geometry

TEST(ChartGeometry, FrameOfTheChartSurface)
{
    const FrameGeometry frame = ComputeFrame(3660, 3555);
    ASSERT_TRUE(frame.drawn);
    EXPECT_EQ(frame.size, 3555);
    EXPECT_DOUBLE_EQ(frame.quarter, 638.75);
    const int vertices[6][2] = {{1778, 500}, {671, 1139}, {671, 2416}, {1778, 3055}, {2884, 2416}, {2884, 1139}};
    const double midpoints[6][2] = {{1778, 1139},   {1224.5, 1458.5}, {1224.5, 2097},
                                    {1778, 2416.5}, {2331, 2097},     {2331, 1458.5}};
    const int captions[6][2] = {{1578, 300}, {221, 939}, {221, 2466}, {1578, 3105}, {2934, 2466}, {2934, 939}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(frame.vertex[i].x, vertices[i][0]) << i;
        EXPECT_EQ(frame.vertex[i].y, vertices[i][1]) << i;
        EXPECT_DOUBLE_EQ(frame.midpoint[i].x, midpoints[i][0]) << i;
        EXPECT_DOUBLE_EQ(frame.midpoint[i].y, midpoints[i][1]) << i;
        EXPECT_EQ(frame.caption[i].x, captions[i][0]) << i;
        EXPECT_EQ(frame.caption[i].y, captions[i][1]) << i;
    }
    EXPECT_EQ(frame.center.x, 1778);
    EXPECT_EQ(frame.center.y, 1778);

    // Diagonals 0-3, 1-4, 2-5, then the hexagon, then the half-size hexagon, each closing on its start.
    auto same = [](RealPoint a, double x, double y) { return a.x == x && a.y == y; };
    EXPECT_TRUE(same(frame.lines[0].from, 1778, 500) && same(frame.lines[0].to, 1778, 3055));
    EXPECT_TRUE(same(frame.lines[2].from, 671, 2416) && same(frame.lines[2].to, 2884, 1139));
    EXPECT_TRUE(same(frame.lines[3].from, 1778, 500) && same(frame.lines[3].to, 671, 1139));
    EXPECT_TRUE(same(frame.lines[8].from, 2884, 1139) && same(frame.lines[8].to, 1778, 500));
    EXPECT_TRUE(same(frame.lines[9].from, 1778, 1139) && same(frame.lines[9].to, 1224.5, 1458.5));
    EXPECT_TRUE(same(frame.lines[14].from, 2331, 1458.5) && same(frame.lines[14].to, 1778, 1139));
}

TEST(ChartGeometry, ShorterSideSetsTheSizeAndSmallSurfacesGetNoFrame)
{
    EXPECT_EQ(ComputeFrame(2000, 3000).size, 2000);
    EXPECT_EQ(ComputeFrame(3000, 3000).size, 3000);
    EXPECT_EQ(ComputeFrame(1000, 1000).vertex[3].y, 500);  // S = 1000: every vertex on (500, 500)
    for (const auto& [w, h] : {std::pair<double, double>{999, 3000}, {3000, 999.9}, {0, 0}}) {
        const FrameGeometry frame = ComputeFrame(w, h);
        EXPECT_FALSE(frame.drawn) << w << "x" << h;
        EXPECT_EQ(frame.center.x, 0);
        EXPECT_EQ(frame.vertex[4].x, 0);
    }
}

TEST(ChartGeometry, DataPolygonAndIndicatorRows)
{
    const FrameGeometry frame = ComputeFrame(3660, 3555);
    const int16_t values[6] = {80, 65, 100, 42, 0, 55};
    const auto points = ComputeDataPoints(frame, values);
    const int expected[6][2] = {{1778, 756}, {1058, 1363}, {671, 2416}, {1778, 2314}, {1778, 1778}, {2386, 1427}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(points[i].x, expected[i][0]) << i;
        EXPECT_EQ(points[i].y, expected[i][1]) << i;
    }
    const int lit[6] = {8, 6, 10, 4, 0, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(LitIndicatorCount(values[i]), lit[i]) << i;
    EXPECT_EQ(AxisSum(values), 342);

    // Without a frame every corner falls on the surface's origin.
    for (const TwipPoint& point : ComputeDataPoints(ComputeFrame(500, 500), values))
        EXPECT_TRUE(point.x == 0 && point.y == 0);
}

TEST(ChartGeometry, IndicatorColoursAndCounts)
{
    const int colours[10][3] = {{255, 0, 0},   {255, 0, 0},   {255, 0, 0},   {192, 192, 0}, {192, 192, 0},
                                {192, 192, 0}, {0, 192, 192}, {0, 192, 192}, {0, 192, 192}, {255, 255, 0}};
    for (int i = 0; i < 10; ++i) {
        const ChartColor c = IndicatorColor(i);
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{colours[i][0], colours[i][1], colours[i][2]}))
            << i;
    }
    const std::pair<int, int> counts[] = {{9, 0},    {10, 1},   {99, 9},   {100, 10},
                                          {109, 10}, {110, 10}, {500, 10}, {-5, 0}};
    for (const auto& [value, expected] : counts)
        EXPECT_EQ(LitIndicatorCount(static_cast<int16_t>(value)), expected) << value;
}

// ---------------------------------------------------------------------------- assessment

// Records every key read and answers from a map; a missing key answers the empty text.
struct WeightReader {
    QMap<QString, QString> values;
    QStringList asked;
    AdviceWeightReader Function()
    {
        return [this](const QString& key) {
            asked << key;
            return values.value(key);
        };
    }
};

TEST(Assessment, GradeGoodPointAndPointToImprove)
{
    const struct {
        int16_t values[6];
        const char* grade;
        const char* good;
        const char* improve;
    } cases[] = {
        {{80, 65, 100, 42, 0, 55}, "まずまず です。", "すべて です。", "ありません。"},
        {{40, 70, 70, 20, 90, 20}, "まずまず です。", "注意力 です。", "スキル です。"},
        {{0, 0, 0, 0, 0, 0}, "まだまだ です。", "スキル です。", "スキル です。"},
        {{99, 99, 99, 99, 99, 99}, "素晴らしい です。", "スキル です。", "スキル です。"},
        {{100, 100, 100, 100, 100, 100}, "素晴らしい です。", "すべて です。", "ありません。"},
        {{30, 30, 30, 30, 30, 29},
         "まだまだ です。",
         "注意力 です。",
         "スキル です。"},  // 179; ties go to the later axis
        {{30, 30, 30, 30, 30, 30}, "まずまず です。", "スキル です。", "スキル です。"},    // 180
        {{60, 60, 60, 60, 60, 59}, "まずまず です。", "注意力 です。", "スキル です。"},    // 359
        {{90, 60, 60, 60, 60, 30}, "なかなか です。", "処理速度 です。", "スキル です。"},  // 360
        {{90, 90, 90, 90, 90, 89}, "なかなか です。", "注意力 です。", "スキル です。"},    // 539
        {{90, 90, 90, 90, 90, 90}, "素晴らしい です。", "スキル です。", "スキル です。"},  // 540
        {{50, 100, 0, 0, 0, 0}, "まだまだ です。", "すべて です。", "ありません。"},
        {{101, 99, 98, 97, 96, 95}, "素晴らしい です。", "処理速度 です。", "スキル です。"},
    };
    AnalysisRequest request{};
    for (const auto& c : cases) {
        WeightReader reader;
        const Assessment a = BuildAssessment(c.values, request, reader.Function());
        const QString line1 = QStringLiteral("あなたのソースは ") + QString::fromUtf8(c.grade);
        EXPECT_EQ(a.grade, QString::fromUtf8(c.grade)) << line1.toStdString();
        EXPECT_EQ(a.goodPoint, QString::fromUtf8(c.good)) << line1.toStdString();
        EXPECT_EQ(a.improvement, QString::fromUtf8(c.improve)) << line1.toStdString();
        EXPECT_EQ(a.text, line1 + "\r\nあなたのソースの良い点は " + QString::fromUtf8(c.good) +
                              "\r\nあなたのソースの改善すべき点は " + QString::fromUtf8(c.improve) + "\r\n\r\n\r\n");
        EXPECT_EQ(a.adviceItem, 0u);
    }
}

TEST(Assessment, AdviceFollowsTheWeightOfTheAxisToImprove)
{
    InitAdviceTexts();
    AnalysisRequest request{};
    const uint32_t items[] = {62, 1, 164, 7, 99, 13, 36};
    const int32_t counts[] = {2, 0, 1, 4, 1, 1, 1};
    for (int p = 0; p < 7; ++p) {
        request.ItemNo[p] = items[p];
        request.NgCount[p] = counts[p];
    }
    request.ItemNo[8] = 168;  // behind the terminating 0
    request.NgCount[8] = 1;
    const int16_t values[6] = {90, 90, 40, 90, 90, 90};  // improve 危険性: the D keys

    WeightReader reader;
    reader.values = {{"D00062", "3"},    {"D00001", "99"}, {"D00164", "2.5"}, {"D00007", "0"},
                     {"D00099", "junk"}, {"D00013", "3"},  {"D00036", ""},    {"D00168", "50"}};
    Assessment a = BuildAssessment(values, request, reader.Function());
    // Item 1 has no findings, 99's and 36's weights do not convert; 164's 2.5 rounds to 2; 13 ties 62 and comes later.
    EXPECT_EQ(reader.asked, (QStringList{"D00062", "D00164", "D00007", "D00099", "D00013", "D00036"}));
    EXPECT_EQ(a.improveAxis, 2);
    EXPECT_EQ(a.adviceItem, 13u);
    EXPECT_EQ(a.advice, AdviceText(13));
    EXPECT_TRUE(a.text.endsWith("\r\n\r\n" + AdviceText(13) + "\r\n"));

    // A weight of 0 is enough to be chosen.
    reader = WeightReader{};
    reader.values = {{"D00062", "0"}};
    a = BuildAssessment(values, request, reader.Function());
    EXPECT_EQ(a.adviceItem, 62u);

    // Nothing convertible: no advice, an empty fifth line.
    reader = WeightReader{};
    a = BuildAssessment(values, request, reader.Function());
    EXPECT_EQ(a.adviceItem, 0u);
    EXPECT_TRUE(a.text.endsWith("危険性 です。\r\n\r\n\r\n"));
}

TEST(Assessment, NoPointToImproveReadsNoWeights)
{
    AnalysisRequest request{};
    request.ItemNo[0] = 62;
    request.NgCount[0] = 1;
    const int16_t values[6] = {100, 50, 50, 50, 50, 50};
    WeightReader reader;
    reader.values = {{"S00062", "10"}};
    const Assessment a = BuildAssessment(values, request, reader.Function());
    EXPECT_TRUE(reader.asked.isEmpty());
    EXPECT_EQ(a.improveAxis, kAssessmentNone);
    EXPECT_EQ(a.adviceItem, 0u);
}

TEST(Assessment, KeysUseTheAxisLetterAndFiveDigits)
{
    AnalysisRequest request{};
    request.ItemNo[0] = 7;
    request.NgCount[0] = 1;
    const std::pair<int, const char*> cases[] = {{0, "S00007"}, {1, "C00007"}, {2, "D00007"},
                                                 {3, "P00007"}, {4, "A00007"}, {5, "K00007"}};
    for (const auto& [axis, key] : cases) {
        int16_t values[6] = {90, 90, 90, 90, 90, 90};
        values[axis] = 10;
        WeightReader reader;
        BuildAssessment(values, request, reader.Function());
        EXPECT_EQ(reader.asked, QStringList{key}) << axis;
    }
}

TEST(Assessment, AdviceWeightConversion)
{
    const std::pair<const char*, int> good[] = {{"5", 5},           {" 12 ", 12}, {"2.5", 2},       {"3.5", 4},
                                                {"-1.5", -2},       {"+7", 7},    {"32767", 32767}, {"-32768", -32768},
                                                {"32767.4", 32767}, {"1e2", 100}};
    for (const auto& [text, expected] : good) {
        int16_t weight = -99;
        EXPECT_TRUE(ParseAdviceWeight(QString::fromUtf8(text), &weight)) << text;
        EXPECT_EQ(weight, expected) << text;
    }
    for (const char* text : {"", "  ", "abc", "3x", "32768", "-32769", "32767.5", "nan", "inf", "1,5"})
        EXPECT_FALSE(ParseAdviceWeight(QString::fromUtf8(text), nullptr)) << text;
}

TEST(Assessment, AxisTexts)
{
    const char* captions[] = {"処理速度", "構成力", "危険性", "わかりやすさ", "注意力", "スキル"};
    const char letters[] = {'S', 'C', 'D', 'P', 'A', 'K'};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(AxisCaption(i), QString::fromUtf8(captions[i]));
        EXPECT_EQ(AxisPanelCaption(i), QString::fromUtf8(captions[i]) + "：");
        EXPECT_EQ(AxisSentence(i), QString::fromUtf8(captions[i]) + " です。");
        EXPECT_EQ(AxisLetter(i), letters[i]);
    }
    EXPECT_TRUE(AxisCaption(6).isEmpty());
}

}  // namespace
