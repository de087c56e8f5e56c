// One self-contained page: no script, no external file; the chart is inline SVG drawn in twips
// with the geometry the program's chart window uses. The page is also well-formed XML, so any
// XML reader can check it.
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include "source_text.h"

#include <QFile>

namespace {

// The chart window's drawing surface, in twips; 15 twips make a pixel at 96 DPI.
const int kSurfaceWidth = 3660;
const int kSurfaceHeight = 3555;
const int kTwipsPerPixel = 15;

const char kStyle[] =
    "body{font-family:'IPAGothic','IPAexGothic','Noto Sans CJK JP',sans-serif;margin:24px;color:#000;background:#fff}"
    "h1{font-size:22px}h2{font-size:18px;border-bottom:2px solid #800000;padding-bottom:4px;margin-top:32px}"
    "h3{font-size:15px;margin:16px 0 4px}"
    "table{border-collapse:collapse}th,td{border:1px solid #808080;padding:2px 8px}"
    "th{background:#c0c0c0}td.c{text-align:center}"
    "td.ok{background:#80ff80;text-align:center}td.ng{background:#ff80ff;text-align:center}"
    ".score{font-size:18px;margin:12px 0}.score b{font-size:28px}"
    ".chartrow{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}"
    "svg.chart{border:1px solid #808080;background:#fff}"
    ".panel td{border:none;padding:1px 6px}.dot{display:inline-block;width:12px;height:12px;border-radius:6px;"
    "border:1px solid #606060;margin-right:1px}"
    ".assessment{white-space:pre-wrap;border:1px solid #808080;padding:8px;max-width:560px}"
    "ul.findings{list-style:none;padding-left:8px}ul.findings li{margin:4px 0}"
    "li.suppressed{color:#808080}"
    "pre.src{background:#f4f4f4;border-left:3px solid #ff80ff;margin:2px 0 0 0;padding:2px 6px;white-space:pre-wrap}"
    ".error{color:#c00000;font-weight:bold}";

// Escaped for the page, which stays well-formed whatever a name or a source line holds: control
// characters XML does not allow become their visible pictures (U+241B for ESC).
QString Esc(const QString& text)
{
    QString html = text.toHtmlEscaped();
    for (QChar& c : html) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F)
            c = QChar(u == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + u));
        else if ((u >= 0x80 && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    return html;
}

QString Rgb(const ChartColor& color)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.r).arg(color.g).arg(color.b);
}

QString Num(double value)
{
    return QString::number(value, 'g', 10);
}

QString ChartSvg(const int16_t values[AXIS_COUNT])
{
    const FrameGeometry frame = ComputeFrame(kSurfaceWidth, kSurfaceHeight);
    const auto points = ComputeDataPoints(frame, values);
    QString svg = QStringLiteral("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
                                 "width=\"%3\" height=\"%4\" role=\"img\" aria-label=\"レーダーチャート\">\n")
                      .arg(kSurfaceWidth)
                      .arg(kSurfaceHeight)
                      .arg(kSurfaceWidth / kTwipsPerPixel)
                      .arg(kSurfaceHeight / kTwipsPerPixel);
    const QString frameColor = Rgb(FRAME_LINE_COLOR);
    // The frame's fifteen lines in drawing order: diagonals, hexagon, half-size hexagon.
    svg += QStringLiteral("<g class=\"frame\" stroke=\"%1\" stroke-width=\"%2\" fill=\"none\">\n")
               .arg(frameColor)
               .arg(kTwipsPerPixel);
    for (const ChartLine& line : frame.lines)
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>\n")
                   .arg(Num(line.from.x), Num(line.from.y), Num(line.to.x), Num(line.to.y));
    svg += QStringLiteral("</g>\n");
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"180\" dominant-baseline=\"text-before-edge\" "
                              "fill=\"#000\">%3</text>\n")
                   .arg(frame.caption[axis].x)
                   .arg(frame.caption[axis].y)
                   .arg(Esc(AxisCaption(axis)));
    QStringList corners;
    for (const TwipPoint& point : points)
        corners << QStringLiteral("%1,%2").arg(point.x).arg(point.y);
    svg += QStringLiteral("<polygon class=\"data\" points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                          "stroke-linejoin=\"miter\"/>\n")
               .arg(corners.join(QLatin1Char(' ')), Rgb(DATA_LINE_COLOR))
               .arg(DATA_PEN_WIDTH_PIXELS * kTwipsPerPixel);
    svg += QStringLiteral("</svg>\n");
    return svg;
}

// The chart window's panel: a row of ten indicators and the value per axis, then the total.
QString Panel(const int16_t values[AXIS_COUNT])
{
    QString html = QStringLiteral("<table class=\"panel\">\n");
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const int lit = LitIndicatorCount(values[axis]);
        QString dots;
        for (int i = 0; i < INDICATOR_COUNT; ++i)
            dots += QStringLiteral("<span class=\"dot\" style=\"background:%1\"></span>")
                        .arg(Rgb(i < lit ? IndicatorColor(i) : INDICATOR_NEUTRAL_COLOR));
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"axis-value\">%3</td></tr>\n")
                    .arg(Esc(AxisPanelCaption(axis)), dots)
                    .arg(values[axis]);
    }
    html += QStringLiteral("<tr><td></td><td style=\"text-align:right\">合計：</td><td>%1</td></tr>\n</table>\n")
                .arg(AxisSum(values));
    return html;
}

QString SummaryTable(const FileReport& report, SettingsTexts& texts)
{
    QString html = QStringLiteral("<table class=\"summary\">\n<tr><th>No</th><th>解析番号</th><th>解析内容</th>"
                                  "<th>判定</th><th>NG数</th></tr>\n");
    int row = 0;
    for (const ItemReport& item : report.items) {
        const bool ng = item.count != 0;
        const QString verdict = ng ? QStringLiteral("ng") : QStringLiteral("ok");
        html += QStringLiteral("<tr><td class=\"c\">%1</td><td class=\"c\">%2</td><td>%3</td>"
                               "<td class=\"%4\">%5</td><td class=\"%4\">%6</td></tr>\n")
                    .arg(++row)
                    .arg(item.number)
                    .arg(Esc(texts.DisplayName(item.number)), verdict, ng ? QStringLiteral("NG") : QStringLiteral("OK"),
                         ng ? QString::number(item.count) : QString());
    }
    return html + QStringLiteral("</table>\n");
}

QString Findings(const FileReport& report, SettingsTexts& texts)
{
    QStringList source;
    bool sourceRead = false;
    QString html;
    for (const ItemReport& item : report.items) {
        if (item.findings.isEmpty())
            continue;
        if (!sourceRead) {
            source = SourceLines(report.source);
            sourceRead = true;
        }
        html += QStringLiteral("<h3>【 解析番号: %1 】 %2</h3>\n<ul class=\"findings\">\n")
                    .arg(item.number)
                    .arg(Esc(texts.DisplayName(item.number)));
        for (const Finding& finding : item.findings) {
            // Accepted findings stay in the page, greyed and named as such.
            const QString open =
                finding.hidden == Hidden::No ? QStringLiteral("<li>") : QStringLiteral("<li class=\"suppressed\">");
            const QString mark = finding.hidden == Hidden::No         ? QString()
                                 : finding.hidden == Hidden::InSource ? QStringLiteral(" (抑止)")
                                                                      : QStringLiteral(" (ベースライン)");
            if (finding.line > 0) {
                html += open + QStringLiteral("<span class=\"line\">%1 行</span>: %2%3")
                                   .arg(finding.line)
                                   .arg(Esc(finding.message), mark);
                // Without the copy (a merged report), the lines the report carries.
                const auto carried = report.lines.constFind(finding.line);
                if (report.source.isEmpty() ? carried != report.lines.constEnd() : finding.line <= source.size())
                    html += QStringLiteral("<pre class=\"src\">%1</pre>")
                                .arg(Esc(report.source.isEmpty() ? *carried : source[finding.line - 1]));
                html += QStringLiteral("</li>\n");
            } else {
                html += open + Esc(finding.message) + mark + QStringLiteral("</li>\n");
            }
        }
        html += QStringLiteral("</ul>\n");
    }
    if (html.isEmpty())
        html = QStringLiteral("<p>指摘はありません。</p>\n");
    return html;
}

QString FileSection(const FileReport& report, int index, SettingsTexts& texts)
{
    QString html = QStringLiteral("<section class=\"file\" id=\"file-%1\">\n<h2>%2</h2>\n")
                       .arg(index + 1)
                       .arg(Esc(report.file.display));
    if (!report.ok) {
        html += QStringLiteral("<p class=\"error\">%1</p>\n").arg(Esc(report.message));
        if (!report.resultText.isEmpty())
            html += QStringLiteral("<pre>%1</pre>\n").arg(Esc(QString::fromUtf8(report.resultText.chopped(1))));
        return html + QStringLiteral("</section>\n");
    }
    const int16_t* values = report.score.axisScore;
    html += SummaryTable(report, texts);
    html += QStringLiteral("<p class=\"score\">あなたのソースの点数は <b>%1</b> 点です</p>\n").arg(report.score.score);
    html += QStringLiteral("<div class=\"chartrow\">\n") + ChartSvg(values) + QStringLiteral("<div>\n") +
            Panel(values) +
            QStringLiteral("<div class=\"assessment\">%1</div>\n</div>\n</div>\n")
                .arg(Esc(QString(report.assessment.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    html += Findings(report, texts);
    return html + QStringLiteral("</section>\n");
}

// The index of files, when there are several.
QString HtmlIndex(const QList<FileReport>& reports)
{
    if (reports.size() <= 1)
        return QString();
    QString html = QStringLiteral("<table class=\"index\">\n<tr><th>No</th><th>ファイル</th><th>判定</th><th>NG数</th>"
                                  "<th>点数</th></tr>\n");
    for (int i = 0; i < reports.size(); ++i) {
        const FileReport& report = reports[i];
        QString verdict, cls, count, score;
        if (!report.ok) {
            verdict = QStringLiteral("エラー");
            cls = QStringLiteral("c error");
        } else {
            const bool ng = report.findings != 0;
            verdict = ng ? QStringLiteral("NG") : QStringLiteral("OK");
            cls = ng ? QStringLiteral("ng") : QStringLiteral("ok");
            count = ng ? QString::number(report.findings) : QString();
            score = QString::number(report.score.score);
        }
        html += QStringLiteral("<tr><td class=\"c\">%1</td><td><a href=\"#file-%1\">%2</a></td>"
                               "<td class=\"%3\">%4</td><td class=\"%3\">%5</td><td class=\"c\">%6</td></tr>\n")
                    .arg(i + 1)
                    .arg(Esc(report.file.display), cls, verdict, count, score);
    }
    return html + QStringLiteral("</table>\n");
}

QByteArray HtmlReport(const QList<FileReport>& reports, SettingsTexts& texts)
{
    QString html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ja\">\n<head>\n<meta charset=\"utf-8\"/>\n"
            "<title>Veltro 解析結果</title>\n<style>") +
        QLatin1String(kStyle) + QStringLiteral("</style>\n</head>\n<body>\n<h1>Veltro 解析結果</h1>\n");
    html += HtmlIndex(reports);
    for (int i = 0; i < reports.size(); ++i)
        html += FileSection(reports[i], i, texts);
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

// Each file is its section; the frame is the page of no files with the index of them all.
class HtmlDocument : public SpooledDocument {
public:
    explicit HtmlDocument(SettingsTexts& texts) : texts_(texts) {}

    QByteArray Part(const FileReport& report, int index) override
    {
        kept_.append(OutlineOf(report));  // a row of the index
        return FileSection(report, index, texts_).toUtf8();
    }

    QByteArray Frame(qsizetype* start, qsizetype* end) override
    {
        QByteArray frame = HtmlReport({}, texts_);
        frame.insert(frame.lastIndexOf("</body>"), HtmlIndex(kept_).toUtf8());
        *start = *end = frame.lastIndexOf("</body>");
        return frame;
    }

private:
    SettingsTexts& texts_;
    QList<FileReport> kept_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeHtmlWriter(const ReportContext& context)
{
    return std::make_unique<SpooledReport>(context.out, std::make_unique<HtmlDocument>(*context.texts), kConcatenated);
}
