// The score of an analysis, the radar chart's geometry and the written assessment, as pure
// functions: windows draw and show what these return, tests check the figures directly.
#ifndef VELTRO_SCORING_H
#define VELTRO_SCORING_H

#include "veltro.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

enum {
    AXIS_COUNT = 6,        // S, C, D, P, A, K
    INDICATOR_COUNT = 10,  // indicators per row of the chart panel
};
inline constexpr int kAxisScoreSlots = 7;      // slot 6 is a spare nothing reads
inline constexpr int kItemNumberSlots = 1001;  // per-item tables are indexed by item number 0..1000

// Axis texts and key letters, axis 0..5; out-of-range axes give empty texts / '\0'. The one
// definition of the axes: the weights' keys, their load and the chart all go by these.
QString AxisCaption(int axis);       // "処理速度", drawn beside the chart's vertex
QString AxisPanelCaption(int axis);  // "処理速度：", label of the indicator row
QString AxisSentence(int axis);      // "処理速度 です。", ends the good-point / improvement line
char AxisLetter(int axis);           // 'S', key prefix of the axis weights in RADER

// Rounds to the nearest whole number, halves to the even neighbour; saturates at the 16-bit range.
int16_t RoundHalfEven16(double value);

// The weights table: six single-precision weights per item number 0..1000.
using RaderWeightTable = float[kItemNumberSlots][AXIS_COUNT];

struct ScoreResult {
    int16_t axisScore[kAxisScoreSlots];  // AxisScore: 0..5 are the axis values, 6 is 0
    int score;                           // the overall score shown by the summary
    int listedItems;                     // n: items in the request's list
    int64_t totalFindings;               // T: findings of all listed items
};

// The scoring rule: walks the request's item list and counts against the weights.
ScoreResult ComputeScore(const AnalysisRequest& request, const RaderWeightTable& weights);

// Sum of axis values 0..5, as shown by the total label and used for the grade.
int AxisSum(const int16_t values[AXIS_COUNT]);

// --- Radar chart geometry, in twips -------------------------------------------------------

struct TwipPoint {
    int16_t x;
    int16_t y;
};

struct RealPoint {
    double x;
    double y;
};

struct ChartLine {
    RealPoint from;
    RealPoint to;
};

struct FrameGeometry {
    bool drawn;                                  // false when the surface is below 1000 either way
    int16_t size;                                // S: the shorter side, rounded
    double quarter;                              // q = (S - 1000) / 4
    std::array<TwipPoint, AXIS_COUNT> vertex;    // FramePoint, axis order; zeros when not drawn
    TwipPoint center;                            // center_x, center_y
    std::array<RealPoint, AXIS_COUNT> midpoint;  // corners of the half-size hexagon
    std::array<TwipPoint, AXIS_COUNT> caption;   // top-left corner of each axis caption
    std::array<ChartLine, 15> lines;             // diagonals, hexagon, half-size hexagon, in drawing order
};

// DrawFrame's geometry for a drawing surface of the given width and height (twips).
FrameGeometry ComputeFrame(double width, double height);

// DrawData's polygon corners for axis values 0..5 (0 is the centre, 100 the vertex). Without a
// drawn frame every corner is the surface's origin; the chart then draws no polygon.
std::array<TwipPoint, AXIS_COUNT> ComputeDataPoints(const FrameGeometry& frame, const int16_t values[AXIS_COUNT]);

struct ChartColor {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

constexpr ChartColor FRAME_LINE_COLOR{128, 0, 0};
constexpr ChartColor DATA_LINE_COLOR{0, 128, 128};
constexpr int DATA_PEN_WIDTH_PIXELS = 4;
constexpr ChartColor INDICATOR_NEUTRAL_COLOR{224, 224, 224};  // an unlit indicator

// Fill colour of a lit indicator at position 0..9 counted from the left.
ChartColor IndicatorColor(int position);

// How many indicators of a row a value lights: floor(value / 10), kept within 0..10.
int LitIndicatorCount(int16_t value);

// --- Written assessment -----------------------------------------------------------------

inline constexpr int kAssessmentAll = -1;   // every axis is full: all of them are good points
inline constexpr int kAssessmentNone = -1;  // an axis is full: nothing to improve

// Raw settings value for a RADER key such as "D00062"; the empty text when there is none.
using AdviceWeightReader = std::function<QString(const QString& key)>;

struct Assessment {
    QString grade;        // line 1
    int goodAxis;         // 0..5, or kAssessmentAll
    QString goodPoint;    // line 2
    int improveAxis;      // 0..5, or kAssessmentNone
    QString improvement;  // line 3
    uint32_t adviceItem;  // item whose advice ends the text, 0 for none
    QString advice;       // line 5
    QString text;         // the whole text for Text1, lines joined by CR LF
};

// Converts an advice weight as the assessment reads it: a decimal number rounded half to even
// into the 16-bit range; false when the text is not such a number.
bool ParseAdviceWeight(const QString& text, int16_t* weight);

// PrintComment's text; the advice weights are read through `readWeight` only when needed.
Assessment BuildAssessment(const int16_t values[AXIS_COUNT], const AnalysisRequest& request,
                           const AdviceWeightReader& readWeight);

#endif
