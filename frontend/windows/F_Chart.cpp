#include "F_Chart.h"

#include "settings.h"
#include "window_help.h"
#include "window_layout.h"
#include "window_twips.h"
#include "window_widgets.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace {

QColor ToQColor(const ChartColor& color)
{
    return QColor(color.r, color.g, color.b);
}

// Lefts of the ten indicators of a row, in twips.
const int kIndicatorLefts[INDICATOR_COUNT] = {1440, 1635, 1845, 2040, 2235, 2445, 2640, 2835, 3045, 3240};

// A caption wider than its place runs on to the right, up to `room` pixels, rather than be cut.
void WidenToText(QLabel* caption, int room)
{
    if (caption->sizeHint().width() > caption->width())
        caption->resize(std::min(caption->sizeHint().width(), room), caption->height());
}

}  // namespace

// --- ChartSurface --------------------------------------------------------------------------

ChartSurface::ChartSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int ChartSurface::ScaleWidth() const
{
    return PixelsToTwips(width());
}

int ChartSurface::ScaleHeight() const
{
    return PixelsToTwips(height());
}

QImage& ChartSurface::Canvas()
{
    // Made at the surface's size when first drawn on (a hidden window gets no resize event).
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (image.size() != pixels) {
        QImage resized(pixels, QImage::Format_RGB32);
        resized.setDevicePixelRatio(ratio);
        resized.fill(Qt::white);
        if (!image.isNull()) {
            QPainter painter(&resized);
            painter.drawImage(0, 0, image);
        }
        image = resized;
    }
    return image;
}

void ChartSurface::DrawLine(const RealPoint& from, const RealPoint& to, const QColor& color)
{
    QPainter painter(&Canvas());
    painter.scale(1.0 / TWIPS_PER_PIXEL, 1.0 / TWIPS_PER_PIXEL);
    QPen pen(color);
    pen.setWidth(drawWidth);
    pen.setCosmetic(true);  // widths are pixels whatever the twips scale
    painter.setPen(pen);
    painter.drawLine(QLineF(from.x, from.y, to.x, to.y));
    update();
}

void ChartSurface::Print(int x, int y, const QString& text)
{
    QPainter painter(&Canvas());
    painter.setFont(font());
    painter.setPen(Qt::black);
    // Glyphs keep the surface's font size: only the position is scaled.
    const QPointF topLeft(double(x) / TWIPS_PER_PIXEL, double(y) / TWIPS_PER_PIXEL);
    painter.drawText(QRectF(topLeft, QSizeF(width(), height())), Qt::AlignLeft | Qt::AlignTop, text);
    update();
}

void ChartSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Canvas());
}

// --- IndicatorLamp -------------------------------------------------------------------------

IndicatorLamp::IndicatorLamp(QWidget* parent) : QWidget(parent), fill(ToQColor(INDICATOR_NEUTRAL_COLOR))
{
}

void IndicatorLamp::SetFillColor(const QColor& color)
{
    fill = color;
    update();
}

void IndicatorLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(96, 96, 96), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// --- F_Chart -------------------------------------------------------------------------------

F_Chart::F_Chart(Settings& settings, const int16_t* axisScore, QWidget* parent) : QDialog(parent), settings_(settings)
{
    std::copy(axisScore, axisScore + AXIS_COUNT, AxisScore);
    setObjectName(QStringLiteral("F_Chart"));
    setWindowTitle(QStringLiteral("Veltro/レーダーチャート"));
    setModal(true);

    auto* menuBar = new QMenuBar(this);
    AddHelpMenu(menuBar, this, &F_Chart::HELPTOOL_Click);

    QWidget* canvas = AddClientArea(this, 8820, 4620);

    Picture1 = Place(new ChartSurface(canvas), "Picture1", TwipRect(240, 240, 3660, 3555));

    Picture3 = AddFrame(canvas, "Picture3", TwipRect(4080, 240, 4455, 2055), QFrame::StyledPanel, QFrame::Sunken);
    QFont panelFont = Picture3->font();
    panelFont.setPixelSize(12);  // rows are 195 twips (13 pixels) high
    Picture3->setFont(panelFont);

    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const int top = 120 + 240 * axis;
        QLabel* caption = AddLabel(Picture3, "Label1", AxisPanelCaption(axis), TwipRect(120, top, 1095, 195));
        caption->setProperty("index", axis);
        // A long caption ("わかりやすさ：") may run on up to the indicators rather than be cut.
        WidenToText(caption, TwipsToPixels(kIndicatorLefts[0] - 120) - 2);
        for (int position = 0; position < INDICATOR_COUNT; ++position) {
            IndicatorLamp* lamp = Place(new IndicatorLamp(Picture3), QStringLiteral("Shape%1").arg(axis + 1),
                                        TwipRect(kIndicatorLefts[position], top, 195, 195));
            lamp->setProperty("index", position);
            shapes[axis][position] = lamp;
        }
        QLabel* value = AddLabel(Picture3, "PointLbl", QString(), TwipRect(3840, 90 + 240 * axis, 495, 195));
        value->setProperty("index", axis);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        PointLbl[axis] = value;
    }
    for (int rule = 0; rule < 2; ++rule) {
        auto* line = new QFrame(Picture3);
        line->setObjectName(QStringLiteral("Line1"));
        line->setProperty("index", rule);
        line->setStyleSheet(QStringLiteral("background: #404040;"));
        line->setGeometry(TwipsToPixels(120), TwipsToPixels(rule == 0 ? 1560 : 1570), TwipsToPixels(4320 - 120), 1);
    }
    QLabel* totalCaption = AddLabel(Picture3, "Label1", QStringLiteral("合計："), TwipRect(3240, 1680, 495, 195));
    totalCaption->setProperty("index", AXIS_COUNT);
    WidenToText(totalCaption, TwipsToPixels(3840 - 3240) - 2);  // up to the total
    QLabel* total = AddLabel(Picture3, "PointLbl", QString(), TwipRect(3840, 1650, 495, 195));
    total->setProperty("index", AXIS_COUNT);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PointLbl[AXIS_COUNT] = total;

    Text1 = Place(new QPlainTextEdit(canvas), "Text1", TwipRect(4080, 2400, 4455, 1455));
    Text1->setReadOnly(true);

    Command2 = AddButton(canvas, "Command2", QStringLiteral("閉じる"), TwipRect(7200, 4080, 1335, 375), this,
                         &F_Chart::Command2_Click);
    Command2->setAutoDefault(false);

    StackDialog(this, menuBar, canvas);
    // The chart takes the room; the panel keeps its size, the assessment grows downwards.
    FillRoom(Picture1);
    Follow(Picture3, 1, 0, 0, 0);
    Follow(Text1, 1, 0, 0, 1);
    Follow(Command2, 1, 0, 1, 0);
    connect(Picture1, &ChartSurface::Resized, this, [this] {
        if (isVisible()) {
            Picture1->Clear();
            Form_Activate();
        }
    });
    MakeResizable(this, "F_Chart");
}

void F_Chart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();  // the drawing comes with activation; ask for it where no window manager gives it
}

void F_Chart::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void F_Chart::Form_Activate()
{
    DrawFrame();
    Picture1->Cls();
    DrawData(AxisScore);
    PrintResult(AxisScore);
    PrintComment(AxisScore);
}

void F_Chart::DrawFrame()
{
    frame = ComputeFrame(Picture1->ScaleWidth(), Picture1->ScaleHeight());
    if (!frame.drawn)
        return;
    const QColor color = ToQColor(FRAME_LINE_COLOR);
    for (const ChartLine& line : frame.lines)
        Picture1->DrawLine(line.from, line.to, color);  // the surface's current pen width
    // The captions beside the left-hand vertices (構成力, 危険性) run into the outer hexagon with
    // a font wider than the laid-out one: each ends a few pixels short of its vertex instead.
    const int gap = PixelsToTwips(4);
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        int x = frame.caption[axis].x;
        const int vertexX = frame.vertex[axis].x;
        if (vertexX < frame.center.x) {
            const int width = PixelsToTwips(Picture1->fontMetrics().horizontalAdvance(AxisCaption(axis)));
            x = std::max(0, std::min(x, vertexX - gap - width));
        }
        Picture1->Print(x, frame.caption[axis].y, AxisCaption(axis));
    }
}

void F_Chart::DrawData(const int16_t* InputData)
{
    DataPoint = ComputeDataPoints(frame, InputData);
    Picture1->SetDrawWidth(DATA_PEN_WIDTH_PIXELS);  // stays for later drawing
    if (!frame.drawn)
        return;  // no frame, no polygon
    const QColor color = ToQColor(DATA_LINE_COLOR);
    for (int i = 0; i < AXIS_COUNT; ++i) {
        const TwipPoint& from = DataPoint[i];
        const TwipPoint& to = DataPoint[(i + 1) % AXIS_COUNT];
        Picture1->DrawLine(RealPoint{double(from.x), double(from.y)}, RealPoint{double(to.x), double(to.y)}, color);
    }
}

void F_Chart::PrintResult(const int16_t* InputData)
{
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const int lit = LitIndicatorCount(InputData[axis]);
        for (int position = 0; position < lit; ++position)
            shapes[axis][position]->SetFillColor(ToQColor(IndicatorColor(position)));
    }
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        PointLbl[axis]->setText(QString::number(InputData[axis]));
    PointLbl[AXIS_COUNT]->setText(QString::number(static_cast<int16_t>(AxisSum(InputData))));
}

void F_Chart::PrintComment(const int16_t* InputData)
{
    // Built once per opening and values: every activation would otherwise read the advice weights again,
    // and a missing weight's warning box would re-activate this window without end.
    const bool sameValues = commentBuilt && std::equal(InputData, InputData + AXIS_COUNT, commentValues.begin());
    if (!sameValues) {
        const Assessment assessment = BuildAssessment(InputData, settings_.Request, [this](const QString& key) {
            return settings_.GetString(kWeightsSection, key);
        });
        commentText = assessment.text;
        std::copy(InputData, InputData + AXIS_COUNT, commentValues.begin());
        commentBuilt = true;
    }
    // The box shows lines; CR LF is one break.
    QString shown = commentText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(shown);
}

void F_Chart::Command2_Click()
{
    close();
}

void F_Chart::HELPTOOL_Click()
{
    ShowHelp();
}
