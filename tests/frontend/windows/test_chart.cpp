// The chart window: the drawn image, the indicator rows, the values and the assessment.
#include "F_Chart.h"
#include "advice.h"
#include "window_test_support.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// True when a pixel within `radius` of (x, y) has `color`: a line's pixels depend on how
// its twip coordinates fall between pixels.
bool ColorNear(const QImage& image, int x, int y, const QColor& color, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.pixelColor(x + dx, y + dy).rgb() == color.rgb())
                return true;
    return false;
}

void SetAxisScore(std::initializer_list<int16_t> values)
{
    int axis = 0;
    for (int16_t value : values)
        AxisScore[axis++] = value;
}

QString Shown(const QString& assessment)
{
    QString text = assessment;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

class ChartTest : public QObject {
    Q_OBJECT
    WindowTestEnvironment env;

private slots:
    void init() { env.Begin(); }
    void cleanup() { env.End(); }

    void DrawsFrameAndDataIntoThePersistentImage()
    {
        SetAxisScore({80, 65, 100, 42, 0, 55});
        F_Chart chart(ProgramSettings, AxisScore);
        QCOMPARE(chart.Surface()->ScaleWidth(), 3660);
        QCOMPARE(chart.Surface()->ScaleHeight(), 3555);
        QCOMPARE(chart.Surface()->DrawWidth(), 1);
        chart.Form_Activate();

        const FrameGeometry& frame = chart.Frame();
        QVERIFY(frame.drawn);
        QCOMPARE(frame.center.x, int16_t(1778));
        QCOMPARE(frame.center.y, int16_t(1778));
        const int expected[6][2] = {{1778, 756}, {1058, 1363}, {671, 2416}, {1778, 2314}, {1778, 1778}, {2386, 1427}};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(chart.DataPoints()[i].x, int16_t(expected[i][0]));
            QCOMPARE(chart.DataPoints()[i].y, int16_t(expected[i][1]));
        }

        const QImage image = chart.Surface()->Image();
        const QColor frameColor(128, 0, 0), dataColor(0, 128, 128);
        // The diagonal 0-3 (x 1778 twips) above the data polygon, and the outer edge 5-0.
        QVERIFY(ColorNear(image, 1778 / 15, 900 / 15, frameColor));
        QVERIFY(ColorNear(image, (2884 + 1778) / 30, (1139 + 500) / 30, frameColor));
        // Half way along the data edge 2-3, drawn 4 pixels wide: the centre pixel is always hit.
        QCOMPARE(image.pixelColor((671 + 1778) / 30, (2416 + 2314) / 30).rgb(), dataColor.rgb());
        // Far from every line and caption the surface is blank.
        QCOMPARE(image.pixelColor(5, 5).rgb(), QColor(Qt::white).rgb());
        QCOMPARE(image.pixelColor(230, 120).rgb(), QColor(Qt::white).rgb());
        // A caption is printed beside vertex 0 (its top-left at 1578, 300 twips).
        bool captionInk = false;
        for (int x = 105; x < 150 && !captionInk; ++x)
            for (int y = 20; y < 33 && !captionInk; ++y)
                captionInk = image.pixelColor(x, y).rgb() != QColor(Qt::white).rgb();
        QVERIFY(captionInk);

        // The data pen stays 4 pixels wide after the drawing.
        QCOMPARE(chart.Surface()->DrawWidth(), 4);
    }

    void LightsIndicatorsAndShowsValuesTotalAndAssessment()
    {
        SetAxisScore({80, 65, 100, 42, 0, 55});
        F_Chart chart(ProgramSettings, AxisScore);
        for (int axis = 0; axis < 6; ++axis)
            for (int i = 0; i < 10; ++i)
                QCOMPARE(chart.Indicator(axis, i)->FillColor(), QColor(224, 224, 224));
        chart.Form_Activate();

        const int lit[6] = {8, 6, 10, 4, 0, 5};
        const QColor table[10] = {QColor(255, 0, 0),   QColor(255, 0, 0),   QColor(255, 0, 0),   QColor(192, 192, 0),
                                  QColor(192, 192, 0), QColor(192, 192, 0), QColor(0, 192, 192), QColor(0, 192, 192),
                                  QColor(0, 192, 192), QColor(255, 255, 0)};
        for (int axis = 0; axis < 6; ++axis)
            for (int i = 0; i < 10; ++i)
                QCOMPARE(chart.Indicator(axis, i)->FillColor(), i < lit[axis] ? table[i] : QColor(224, 224, 224));

        const char* values[7] = {"80", "65", "100", "42", "0", "55", "342"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(chart.ValueLabel(i)->text(), QString::fromLatin1(values[i]));

        auto* text = chart.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("あなたのソースは まずまず です。\n"
                                                     "あなたのソースの良い点は すべて です。\n"
                                                     "あなたのソースの改善すべき点は ありません。\n\n\n"));
        QVERIFY(env.messages.empty());
    }

    void AdviceComesFromTheWeightsOfTheItemsWithFindings()
    {
        // Point to improve: axis 5 (the later of the two 20s); items 13 and 164 tie on K.
        SetAxisScore({40, 70, 70, 20, 90, 20});
        SetResult({{13, 1}, {62, 0}, {164, 2}});  // 62 has no findings: its weight is never read
        env.WriteSettings("[RADER]\nK00013=3\nK00164=3\n");
        F_Chart chart(ProgramSettings, AxisScore);
        chart.Form_Activate();
        auto* text = chart.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QCOMPARE(text->toPlainText(), Shown(QStringLiteral("あなたのソースは まずまず です。\r\n"
                                                           "あなたのソースの良い点は 注意力 です。\r\n"
                                                           "あなたのソースの改善すべき点は スキル です。\r\n\r\n") +
                                            AdviceText(164) + QStringLiteral("\r\n")));
        QVERIFY(!AdviceText(164).isEmpty());
        QVERIFY(env.messages.empty());
    }

    void AMissingWeightWarnsOnceHoweverOftenTheWindowIsActivated()
    {
        SetAxisScore({40, 70, 70, 20, 90, 20});
        SetResult({{13, 1}, {164, 2}});
        env.WriteSettings("[RADER]\nK00013=3\n");
        F_Chart chart(ProgramSettings, AxisScore);
        chart.Form_Activate();
        chart.Form_Activate();  // as after the warning box closes
        QCOMPARE(env.messages.size(), size_t(1));
        QCOMPARE(env.messages[0].text, QStringLiteral("GetIniString Error"));
        auto* text = chart.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QVERIFY(text->toPlainText().contains(AdviceText(13)));
    }

    void ShowingTheWindowActivatesItAndActivationDrawsEverything()
    {
        SetAxisScore({80, 65, 100, 42, 0, 55});
        F_Chart chart(ProgramSettings, AxisScore);
        env.ShowPlainly(&chart);
        QTRY_COMPARE(chart.ValueLabel(6)->text(), QStringLiteral("342"));
        QVERIFY(ColorNear(chart.Surface()->Image(), 1778 / 15, 900 / 15, QColor(128, 0, 0)));
        QCOMPARE(chart.Indicator(0, 7)->FillColor(), QColor(0, 192, 192));
    }

    void ALaterActivationRedrawsTheFrameWithTheDataPen()
    {
        // Values of 0 keep the data polygon at the centre, away from the outer hexagon.
        SetAxisScore({0, 0, 0, 0, 0, 0});
        F_Chart chart(ProgramSettings, AxisScore);
        chart.Form_Activate();
        const QColor frameColor(128, 0, 0);
        // The diagonal 0-3 runs down x = 1778 twips (118.5 pixels): one pixel wide at first.
        auto frameWidthAt = [&](int y) {
            int width = 0;
            for (int x = 110; x < 128; ++x)
                width += chart.Surface()->Image().pixelColor(x, y).rgb() == frameColor.rgb();
            return width;
        };
        QCOMPARE(frameWidthAt(60), 1);
        chart.Form_Activate();
        QCOMPARE(frameWidthAt(60), 4);
    }

    void LayoutCaptionsAndMenu()
    {
        F_Chart chart(ProgramSettings, AxisScore);
        QCOMPARE(chart.windowTitle(), QStringLiteral("Veltro/レーダーチャート"));
        QCOMPARE(chart.Surface()->geometry(), QRect(16, 16, 244, 237));
        auto* panel = chart.findChild<QWidget*>(QStringLiteral("Picture3"));
        QCOMPARE(panel->geometry(), QRect(272, 16, 297, 137));
        QCOMPARE(chart.Indicator(2, 9)->geometry(), QRect(216, 40, 13, 13));
        QCOMPARE(chart.ValueLabel(6)->geometry(), QRect(256, 110, 33, 13));
        QStringList captions;
        for (QLabel* label : panel->findChildren<QLabel*>(QStringLiteral("Label1")))
            captions << label->text();
        QCOMPARE(captions, QStringList({"処理速度：", "構成力：", "危険性：", "わかりやすさ：", "注意力：", "スキル：",
                                        "合計："}));
        QCOMPARE(chart.findChild<QWidget*>(QStringLiteral("Text1"))->geometry(), QRect(272, 160, 297, 97));
        auto* close = chart.findChild<QPushButton*>(QStringLiteral("Command2"));
        QCOMPARE(close->text(), QStringLiteral("閉じる"));
        QCOMPARE(close->geometry(), QRect(480, 272, 89, 25));
        QAction* help = chart.findChild<QAction*>(QStringLiteral("HELPTOOL"));
        QCOMPARE(help->text(), QStringLiteral("ヘルプ(&H)"));
        help->trigger();  // no help folder: nothing happens
        QVERIFY(env.helpPages.empty());
        QVERIFY(env.messages.empty());
    }
};

QTEST_MAIN(ChartTest)
#include "test_chart.moc"
