/*
 * Turns a run's per-item finding counts into six axis scores, the geometry of a hexagonal radar
 * chart, indicator counts and a written assessment. ComputeScore starts each axis at 100,
 * subtracts each counted item's weights and then one shared penalty. ComputeFrame lays out the
 * hexagon in twips, and ComputeDataPoints places each value on its vertex's spoke. BuildAssessment
 * grades the axis sum, picks the best and worst axes, and chooses an advice item by weights read
 * through the caller's reader.
 */
#include "scoring.h"

#include "advice.h"
#include "inifile.h"

#include <QLocale>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// One axis's fixed texts: chart caption, panel caption, the sentence the assessment quotes, and
// the letter ItemKey combines with an item number.
struct AxisTexts {
    const char* caption;
    const char* panelCaption;
    const char* sentence;
    char letter;
};

// ORDER kAxes: the index is the slot of AxisScore and the position in every weight row.
const AxisTexts kAxes[AXIS_COUNT] = {
    {"処理速度", "処理速度：", "処理速度 です。", 'S'}, {"構成力", "構成力：", "構成力 です。", 'C'},
    {"危険性", "危険性：", "危険性 です。", 'D'},       {"わかりやすさ", "わかりやすさ：", "わかりやすさ です。", 'P'},
    {"注意力", "注意力：", "注意力 です。", 'A'},       {"スキル", "スキル：", "スキル です。", 'K'},
};

bool ValidAxis(int axis)
{
    return axis >= 0 && axis < AXIS_COUNT;
}

// Clamps instead of wrapping: 40000 gives 32767 and -40000 gives -32768.
int16_t Saturate16(int64_t value)
{
    if (value < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (value > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(value);
}

// Half to even regardless of the floating-point environment's rounding mode.
double RoundHalfEven(double value)
{
    const double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5)
        return whole + 1.0;
    if (rest < 0.5)
        return whole;
    // Exactly half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (whole -3, odd)
    // gives -2.
    return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

// C++ division truncates toward zero; this rounds toward minus infinity: -7 / 10 truncates to 0,
// the remainder is nonzero and the signs differ, so the result is -1.
int FloorDivide(int numerator, int denominator)
{
    int quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return quotient;
}

RealPoint Real(TwipPoint point)
{
    return RealPoint{static_cast<double>(point.x), static_cast<double>(point.y)};
}

const QString kLineBreak = QStringLiteral("\r\n");

// Grades by the sum of the six axis values: below 180, 360 and 540, and above.
const int kGradeBounds[] = {180, 360, 540};
// One more text than bounds: a sum of 359 passes only the first bound and gets the text at index
// 1.
const char* const kGrades[] = {"まだまだ です。", "まずまず です。", "なかなか です。", "素晴らしい です。"};
// Every axis starts full; an axis still full ends both walks of the assessment.
const int kFullAxis = 100;

}  // namespace

QString AxisCaption(int axis)
{
    return ValidAxis(axis) ? QString::fromUtf8(kAxes[axis].caption) : QString();
}

QString AxisPanelCaption(int axis)
{
    return ValidAxis(axis) ? QString::fromUtf8(kAxes[axis].panelCaption) : QString();
}

QString AxisSentence(int axis)
{
    return ValidAxis(axis) ? QString::fromUtf8(kAxes[axis].sentence) : QString();
}

char AxisLetter(int axis)
{
    return ValidAxis(axis) ? kAxes[axis].letter : '\0';
}

// NaN gives 0, and anything at or beyond either int16_t limit gives that limit, so 1e9 becomes
// 32767.
int16_t RoundHalfEven16(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = RoundHalfEven(value);
    if (rounded <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (rounded >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(rounded);
}

ScoreResult ComputeScore(const AnalysisRequest& request, const RaderWeightTable& weights)
{
    ScoreResult result{};
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        result.axisScore[axis] = kFullAxis;

    int position = 0;
    // T is kept wide so that a run with more than 32767 findings still scores.
    int64_t total = 0;
    // Stops at the first ItemNo of 0; position then counts the listed items and later divides the
    // penalty.
    for (; position < VELTRO_MAX_ITEMS && request.ItemNo[position] != 0; ++position) {
        const int32_t count = request.NgCount[position];
        if (count == 0)
            continue;
        const uint32_t item = request.ItemNo[position];
        // Items without a weight row leave the axes alone, but their findings still add to the
        // total.
        if (item < kItemNumberSlots) {
            for (int axis = 0; axis < AXIS_COUNT; ++axis) {
                const float weight = weights[item][axis];
                if (!std::isfinite(weight))
                    continue;  // a weight that is no number moves nothing
                const float value = result.axisScore[axis];
                // Each subtraction is rounded and saturated at once, so the next item starts from
                // the rounded value; a negative weight raises the axis above 100.
                result.axisScore[axis] = RoundHalfEven16(static_cast<double>(value) - static_cast<double>(weight));
            }
        }
        total += count;
    }
    result.listedItems = position;
    result.totalFindings = total;

    int64_t penalty = 0;
    // A single finding costs nothing; beyond it, every axis loses floor((total - 1) / listed
    // items): 21 findings over 4 items take 5. position is at least 1 whenever total exceeds 1.
    if (total > 1)
        penalty = static_cast<int64_t>(std::floor(static_cast<double>(total - 1) / position));
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const int64_t value = static_cast<int64_t>(result.axisScore[axis]) - penalty;
        result.axisScore[axis] = value <= 0 ? 0 : Saturate16(value);
    }
    result.axisScore[AXIS_COUNT] = 0;
    // The score is the mean of the six axes, rounded down: a sum of 497 gives 82.
    result.score = FloorDivide(AxisSum(result.axisScore), AXIS_COUNT);
    return result;
}

int AxisSum(const int16_t values[AXIS_COUNT])
{
    // Wider than 16 bits: axes raised by weights below zero must not wrap the total.
    int sum = 0;
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        sum += values[axis];
    return sum;
}

FrameGeometry ComputeFrame(double width, double height)
{
    FrameGeometry frame{};
    // Negated comparisons make NaN, like any side under 1000 twips, return the zeroed, undrawn
    // frame.
    if (!(width >= 1000.0) || !(height >= 1000.0))
        return frame;

    frame.drawn = true;
    frame.size = RoundHalfEven16(width > height ? height : width);
    const double size = frame.size;
    const double quarter = (size - 1000.0) / 4.0;
    frame.quarter = quarter;
    // 1.732 rather than the square root of three: the hexagon's figures depend on it.
    const double across = quarter * 1.732;
    const double half = size / 2.0;

    // The hexagon fits the shorter side with a 500-twip margin. Vertices run top, upper left,
    // lower left, bottom, lower right, upper right. For size 3000: quarter 500, across 866,
    // vertices (1500,500), (634,1000), (634,2000), (1500,2500), (2366,2000), (2366,1000), centre
    // (1500,1500).
    auto& v = frame.vertex;
    v[0] = {RoundHalfEven16(half), 500};
    v[1] = {RoundHalfEven16(half - across), RoundHalfEven16(quarter + 500.0)};
    v[2] = {RoundHalfEven16(half - across), RoundHalfEven16(3.0 * quarter + 500.0)};
    v[3] = {RoundHalfEven16(half), RoundHalfEven16(size - 500.0)};
    v[4] = {RoundHalfEven16(across + half), RoundHalfEven16(3.0 * quarter + 500.0)};
    v[5] = {RoundHalfEven16(across + half), RoundHalfEven16(quarter + 500.0)};

    frame.center = {v[0].x, RoundHalfEven16((static_cast<double>(v[3].y) + v[0].y) / 2.0)};
    // Each midpoint lies halfway between its vertex and the centre, forming the inner half-size
    // hexagon.
    for (int i = 0; i < AXIS_COUNT; ++i)
        frame.midpoint[i] = {(static_cast<double>(v[i].x) + frame.center.x) / 2.0,
                             (static_cast<double>(v[i].y) + frame.center.y) / 2.0};

    // Fifteen lines in order: three diagonals joining opposite vertices, the six outer edges, then
    // the six inner edges.
    int line = 0;
    for (int i = 0; i < 3; ++i)
        frame.lines[line++] = {Real(v[i]), Real(v[i + 3])};
    for (int i = 0; i < AXIS_COUNT; ++i)
        frame.lines[line++] = {Real(v[i]), Real(v[(i + 1) % AXIS_COUNT])};
    for (int i = 0; i < AXIS_COUNT; ++i)
        frame.lines[line++] = {frame.midpoint[i], frame.midpoint[(i + 1) % AXIS_COUNT]};

    // Captions sit 450 twips left of the left-hand vertices and 50 right of the right-hand ones.
    // They sit 200 above the upper vertices and 50 below the lower ones. The top and bottom
    // captions move 200 left.
    const int offset[AXIS_COUNT][2] = {{-200, -200}, {-450, -200}, {-450, 50}, {-200, 50}, {50, 50}, {50, -200}};
    for (int i = 0; i < AXIS_COUNT; ++i)
        frame.caption[i] = {Saturate16(int64_t{v[i].x} + offset[i][0]), Saturate16(int64_t{v[i].y} + offset[i][1])};
    return frame;
}

std::array<TwipPoint, AXIS_COUNT> ComputeDataPoints(const FrameGeometry& frame, const int16_t values[AXIS_COUNT])
{
    std::array<TwipPoint, AXIS_COUNT> points{};
    const int centerX = frame.center.x;
    const int centerY = frame.center.y;
    for (int i = 0; i < AXIS_COUNT; ++i) {
        const double value = values[i];
        const int dx = centerX - frame.vertex[i].x;
        const int dy = centerY - frame.vertex[i].y;
        // Equals centre plus value percent of the way to the vertex: 100 reaches the vertex, 50
        // the inner ring, 0 the centre. With size 3000, axis 0 at 60 gives y = 1500 - 1000 * 0.6 =
        // 900.
        points[i] = {RoundHalfEven16(centerX - dx / double(kFullAxis) * value),
                     RoundHalfEven16(centerY - dy / double(kFullAxis) * value)};
    }
    return points;
}

// Positions 0-2 are red, 3-5 and 6-8 two mixed colours, 9 yellow; anything else is neutral.
ChartColor IndicatorColor(int position)
{
    if (position >= 0 && position <= 2)
        return {255, 0, 0};
    if (position >= 3 && position <= 5)
        return {192, 192, 0};
    if (position >= 6 && position <= 8)
        return {0, 192, 192};
    if (position == 9)
        return {255, 255, 0};
    return INDICATOR_NEUTRAL_COLOR;
}

// One indicator per full 10 points, rounded down: 57 lights 5, while 9 and any negative value
// light none.
int LitIndicatorCount(int16_t value)
{
    const int lit = FloorDivide(value, 10);
    if (lit < 0)
        return 0;
    // A row has ten indicators; 110 and above (weights below zero) lights the whole row.
    return lit > INDICATOR_COUNT ? INDICATOR_COUNT : lit;
}

// Accepts only a C-locale number, spaces around it allowed, that rounds half to even into int16_t.
// "12.5" gives 12, while "40000" and empty text fail. A null weight only checks the text.
bool ParseAdviceWeight(const QString& text, int16_t* weight)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return false;
    const double rounded = RoundHalfEven(value);
    if (rounded < std::numeric_limits<int16_t>::min() || rounded > std::numeric_limits<int16_t>::max())
        return false;
    if (weight)
        *weight = static_cast<int16_t>(rounded);
    return true;
}

Assessment BuildAssessment(const int16_t values[AXIS_COUNT], const AnalysisRequest& request,
                           const AdviceWeightReader& readWeight)
{
    Assessment result;

    const int sum = AxisSum(values);
    int grade = 0;
    while (grade < static_cast<int>(std::size(kGradeBounds)) && sum >= kGradeBounds[grade])
        ++grade;
    result.grade = QString::fromUtf8(kGrades[grade]);

    // Both walks stop at the first axis of exactly 100; ties go to the later axis.
    int best = 0;
    result.goodAxis = 0;
    // With values 80, 90, 90, 70, 60, 50, the best axis is 2, because the tie goes to the later
    // axis.
    for (int i = 0; i < AXIS_COUNT; ++i) {
        if (values[i] == kFullAxis) {
            result.goodAxis = kAssessmentAll;
            break;
        }
        if (values[i] >= best) {
            result.goodAxis = i;
            best = values[i];
        }
    }
    result.goodPoint =
        result.goodAxis == kAssessmentAll ? QStringLiteral("すべて です。") : AxisSentence(result.goodAxis);

    int worst = kFullAxis;
    result.improveAxis = 0;
    // worst starts at 100, so an axis above 100 never wins. With the values above, the improve
    // axis is 5, and it stays 0 if every axis exceeds 100.
    for (int i = 0; i < AXIS_COUNT; ++i) {
        if (values[i] == kFullAxis) {
            result.improveAxis = kAssessmentNone;
            break;
        }
        if (values[i] <= worst) {
            result.improveAxis = i;
            worst = values[i];
        }
    }
    result.improvement =
        result.improveAxis == kAssessmentNone ? QStringLiteral("ありません。") : AxisSentence(result.improveAxis);

    // The advice item is the listed item with findings whose weight on the improve axis's letter
    // is highest, ties to the later item. It stays 0 when no weight parses to 0 or more.
    result.adviceItem = 0;
    if (result.improveAxis != kAssessmentNone && readWeight) {
        int16_t bestWeight = 0;
        const char letter = AxisLetter(result.improveAxis);
        for (int position = 0; position < VELTRO_MAX_ITEMS && request.ItemNo[position] != 0; ++position) {
            if (request.NgCount[position] == 0)
                continue;
            const uint32_t item = request.ItemNo[position];
            const QString key = ItemKey(letter, static_cast<int>(item));
            int16_t weight = 0;
            // A weight that is no 16-bit number leaves the item out of the choice; its warning is shown already.
            if (!ParseAdviceWeight(readWeight(key), &weight))
                continue;
            if (weight >= bestWeight) {
                bestWeight = weight;
                result.adviceItem = item;
            }
        }
    }
    result.advice = result.adviceItem < kAdviceTextCount ? AdviceText(static_cast<int>(result.adviceItem)) : QString();

    // Grade, strong point and improvement lines, an empty line, then the advice, each ended by CR
    // LF.
    result.text = QStringLiteral("あなたのソースは ") + result.grade + kLineBreak +
                  QStringLiteral("あなたのソースの良い点は ") + result.goodPoint + kLineBreak +
                  QStringLiteral("あなたのソースの改善すべき点は ") + result.improvement + kLineBreak + kLineBreak +
                  result.advice + kLineBreak;
    return result;
}
