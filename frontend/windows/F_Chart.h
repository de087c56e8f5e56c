// The radar chart window: the hexagon and the data polygon, six indicator rows with their
// values and total, and the written assessment.
#ifndef VELTRO_F_CHART_H
#define VELTRO_F_CHART_H

#include "scoring.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QWidget>
#include <array>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Settings;

// A drawing surface that keeps what is drawn in a persistent image and repaints from it.
// Coordinates are twips; pen widths are pixels.
class ChartSurface : public QWidget {
    Q_OBJECT
public:
    explicit ChartSurface(QWidget* parent = nullptr);

    int ScaleWidth() const;   // twips
    int ScaleHeight() const;  // twips
    void SetDrawWidth(int pixels) { drawWidth = pixels; }
    int DrawWidth() const { return drawWidth; }
    void DrawLine(const RealPoint& from, const RealPoint& to, const QColor& color);
    // Text in the surface's font with its top-left corner at (x, y).
    void Print(int x, int y, const QString& text);
    // Clears transient drawing; everything here is drawn into the persistent image, so the image stays.
    void Cls() {}
    const QImage& Image() { return Canvas(); }
    // A blank image: what was drawn at another size is dropped.
    void Clear()
    {
        image = QImage();
        update();
    }

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override { emit Resized(); }

private:
    QImage& Canvas();
    QImage image;
    int drawWidth = 1;
};

// One round indicator of a row; neutral until lit.
class IndicatorLamp : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorLamp(QWidget* parent = nullptr);
    void SetFillColor(const QColor& color);
    QColor FillColor() const { return fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill;
};

class F_Chart : public QDialog {
    Q_OBJECT
public:
    // Shows the axis values 0..5 of `axisScore` (AxisScore); the advice is chosen from the
    // request of `settings` and its weights in the settings file.
    F_Chart(Settings& settings, const int16_t* axisScore, QWidget* parent = nullptr);

    void DrawData(const int16_t* InputData);
    void PrintResult(const int16_t* InputData);
    void PrintComment(const int16_t* InputData);

    // For tests and the picture: the surface, a row's indicator, a value label.
    ChartSurface* Surface() const { return Picture1; }
    IndicatorLamp* Indicator(int axis, int position) const { return shapes[axis][position]; }
    QLabel* ValueLabel(int index) const { return PointLbl[index]; }
    const FrameGeometry& Frame() const { return frame; }
    const std::array<TwipPoint, AXIS_COUNT>& DataPoints() const { return DataPoint; }

public slots:
    void Form_Activate();
    void Command2_Click();
    void HELPTOOL_Click();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DrawFrame();

    Settings& settings_;
    int16_t AxisScore[AXIS_COUNT];  // as the summary scored them
    ChartSurface* Picture1;
    QFrame* Picture3;
    std::array<std::array<IndicatorLamp*, INDICATOR_COUNT>, AXIS_COUNT> shapes{};
    std::array<QLabel*, AXIS_COUNT + 1> PointLbl{};
    QPlainTextEdit* Text1;
    QPushButton* Command2;

    FrameGeometry frame{};
    std::array<TwipPoint, AXIS_COUNT> DataPoint{};
    bool commentBuilt = false;
    QString commentText;
    std::array<int16_t, AXIS_COUNT> commentValues{};
};

#endif
