// One self-contained page, no external file: the chart is inline SVG drawn in twips with the
// geometry the program's chart window uses. At the top, where the run stands, the comparison with
// a previous run, the totals per item and the table of files; then each file's section. The
// page's own script sorts, filters and pages the table from the data it carries, and draws a
// file's section only when it is opened (or the page printed): a browser lays out a table, not
// hundreds of thousands of elements. The sections of up to a thousand files also stand in the
// page inside <noscript>, which a browser running the script reads as one piece of text, while a
// browser without it and any XML reader see every section. The page is well-formed XML.
#include "compare.h"
#include "finding_list.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include "source_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>

namespace {

// The chart window's drawing surface, in twips; 15 twips make a pixel at 96 DPI.
const int kSurfaceWidth = 3660;
// With kTwipsPerPixel, the chart's pixel size is computed by integer division: 3660 / 15 = 244
// pixels wide and 3555 / 15 = 237 pixels high, while the viewBox keeps the twip coordinates.
const int kSurfaceHeight = 3555;
// One factor serves every conversion: the pixel size of the SVG, the frame's stroke width (one
// pixel, so 15 twips) and the data pen width (DATA_PEN_WIDTH_PIXELS times 15). Coordinates from
// ComputeFrame and ComputeDataPoints therefore go into the SVG unchanged.
const int kTwipsPerPixel = 15;

// The whole style sheet goes inline into the page's <style> element. Its classes are shared by the
// C++ markup and the script's markup (ok, ng, error, suppressed, num up/down, drawn), so both
// forms of a section look the same. The print rule hides the table controls and the lazy note.
const char kStyle[] =
    "body{font-family:'IPAPGothic','IPAexGothic','Noto Sans CJK JP',sans-serif;margin:24px;color:#000;background:#fff}"
    "pre,code{font-family:'IPAGothic','Noto Sans Mono CJK JP',monospace}"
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
    ".error{color:#c00000;font-weight:bold}"
    "table.index th[data-k]{cursor:pointer;user-select:none}th.asc::after{content:' \\25B2'}th.desc::after{content:' \\25BC'}"
    ".controls{margin:8px 0;display:flex;gap:12px;align-items:center;flex-wrap:wrap}"
    ".controls input{width:24em}td.num{text-align:right}td.up{color:#006000}td.down{color:#c00000}"
    "table.items a,table.index a{text-decoration:none}tr.gone td{color:#808080}"
    // Room below a section drawn last, so that its link can bring it to the top.
    "#sections.drawn::after{content:'';display:block;height:100vh}"
    "dl.overview{display:grid;grid-template-columns:max-content max-content;gap:2px 16px;font-size:16px}"
    "dl.overview dd{margin:0;text-align:right;font-weight:bold}div.worst p{margin:2px 0 2px 8px}"
    "@media print{.controls,#lazy-note{display:none}#sections.drawn::after{display:none}}";

// Escaped for the page, which stays well-formed whatever a name or a source line holds: control
// characters XML does not allow become their visible pictures (U+241B for ESC).
QString Esc(const QString& text)
{
    // toHtmlEscaped turns the markup characters into entities first. The loop then works on that
    // result, which holds no control characters of its own, so the order of the two steps does not
    // matter.
    QString html = text.toHtmlEscaped();
    // The loop edits UTF-16 code units in place, and every replacement is a single unit, so the
    // length stays the same. Surrogates fall in none of the ranges below, so characters outside
    // the BMP pass through whole.
    for (QChar& c : html) {
        const char16_t u = c.unicode();
        // Tab and newline stay as they are; carriage return does not, and becomes U+240D. For
        // example ESC (0x1B) becomes 0x2400 + 0x1B = U+241B and DEL becomes U+2421. The C1 range
        // 0x80 to 0x9F and the noncharacters U+FFFE and U+FFFF all become U+FFFD. The script's
        // esc() applies the same mapping.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F)
            c = QChar(u == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + u));
        else if ((u >= 0x80 && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    // The result is safe to place both in element text and in double-quoted attributes.
    return html;
}

// Builds a CSS rgb() string from a ChartColor's channels. It serves the frame, the data line and
// the indicator dots, and in Meta it gives the script the same colour strings.
QString Rgb(const ChartColor& color)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.r).arg(color.g).arg(color.b);
}

// Ten significant digits in 'g' form drop trailing zeros, so 1830 prints as "1830" and 1830.5 as
// "1830.5". Below 1e10 no exponent appears, so the output fits an SVG coordinate attribute as it
// is.
QString Num(double value)
{
    return QString::number(value, 'g', 10);
}

// The chart's surface, frame and captions: the same for every file.
QString ChartHead()
{
    // This is the same frame computation ChartPoints makes, so the frame and the data polygon
    // agree on their geometry.
    const FrameGeometry frame = ComputeFrame(kSurfaceWidth, kSurfaceHeight);
    // The width and height attributes are in pixels and the viewBox is in twips, so the browser
    // scales the twip drawing down by 15.
    QString svg = QStringLiteral("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
                                 "width=\"%3\" height=\"%4\" role=\"img\" aria-label=\"レーダーチャート\">\n")
                      .arg(kSurfaceWidth)
                      .arg(kSurfaceHeight)
                      .arg(kSurfaceWidth / kTwipsPerPixel)
                      .arg(kSurfaceHeight / kTwipsPerPixel);
    // Every frame line takes its stroke colour from the enclosing <g>, so the colour is formatted
    // once.
    const QString frameColor = Rgb(FRAME_LINE_COLOR);
    // The frame's fifteen lines in drawing order: diagonals, hexagon, half-size hexagon.
    svg += QStringLiteral("<g class=\"frame\" stroke=\"%1\" stroke-width=\"%2\" fill=\"none\">\n")
               .arg(frameColor)
               .arg(kTwipsPerPixel);
    // Lines are written in the order frame.lines holds them; the order the fifteen lines have is
    // the one ComputeFrame gives.
    for (const ChartLine& line : frame.lines)
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>\n")
                   .arg(Num(line.from.x), Num(line.from.y), Num(line.to.x), Num(line.to.y));
    svg += QStringLiteral("</g>\n");
    // With text-before-edge, a caption's y coordinate is the top of its text rather than its
    // baseline.
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"180\" dominant-baseline=\"text-before-edge\" "
                              "fill=\"#000\">%3</text>\n")
                   .arg(frame.caption[axis].x)
                   .arg(frame.caption[axis].y)
                   .arg(Esc(AxisCaption(axis)));
    // The <svg> element is left open here. The data polygon and </svg> come from PolygonStart,
    // ChartPoints and PolygonEnd, so ChartHead alone is not a complete element.
    return svg;
}

// Formats the data polygon's corners as space-separated "x,y" pairs for a points attribute. Each
// call computes the frame again from the fixed surface size.
QString ChartPoints(const int16_t values[AXIS_COUNT])
{
    // Values index the axes in order, so values[axis] and the point ComputeDataPoints returns for
    // that axis correspond.
    const auto points = ComputeDataPoints(ComputeFrame(kSurfaceWidth, kSurfaceHeight), values);
    QStringList corners;
    for (const TwipPoint& point : points)
        corners << QStringLiteral("%1,%2").arg(point.x).arg(point.y);
    // A single space separates pairs: "x1,y1 x2,y2 ...".
    return corners.join(QLatin1Char(' '));
}

// The data polygon up to its points, which follow with the end of the chart (PolygonEnd).
QString PolygonStart()
{
    // The opening quote of the points attribute is left open. The script builds a chart as
    // meta.chart + f.pts + meta.chartEnd, the same three parts ChartSvg joins, so only the points
    // travel per file.
    return QStringLiteral("<polygon class=\"data\" points=\"");
}

QString PolygonEnd()
{
    // This closes the points attribute, the polygon and the <svg> that ChartHead opened. The pen
    // width is given in pixels and converted to twips like the frame's.
    return QStringLiteral("\" fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" stroke-linejoin=\"miter\"/>\n</svg>\n")
        .arg(Rgb(DATA_LINE_COLOR))
        .arg(DATA_PEN_WIDTH_PIXELS * kTwipsPerPixel);
}

QString ChartSvg(const int16_t values[AXIS_COUNT])
{
    // The complete chart for a statically written section; drawn sections put the same parts
    // together in the script.
    return ChartHead() + PolygonStart() + ChartPoints(values) + PolygonEnd();
}

// The chart window's panel: a row of ten indicators and the value per axis, then the total.
QString Panel(const int16_t values[AXIS_COUNT])
{
    // One table row per axis: caption, a row of INDICATOR_COUNT dots and the axis value; a last
    // row shows AxisSum.
    QString html = QStringLiteral("<table class=\"panel\">\n");
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        // The first `lit` dots take their own IndicatorColor(i) and the rest take the neutral
        // colour, so the coloured dots always form a run starting from the left.
        const int lit = LitIndicatorCount(values[axis]);
        QString dots;
        for (int i = 0; i < INDICATOR_COUNT; ++i)
            dots += QStringLiteral("<span class=\"dot\" style=\"background:%1\"></span>")
                        .arg(Rgb(i < lit ? IndicatorColor(i) : INDICATOR_NEUTRAL_COLOR));
        // The caption is escaped; the dots markup is built here from fixed strings and colours, so
        // it is inserted as it is.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"axis-value\">%3</td></tr>\n")
                    .arg(Esc(AxisPanelCaption(axis)), dots)
                    .arg(values[axis]);
    }
    // The total row leaves the dots cell empty and right-aligns its label under the dots.
    html += QStringLiteral("<tr><td></td><td style=\"text-align:right\">合計：</td><td>%1</td></tr>\n</table>\n")
                .arg(AxisSum(values));
    return html;
}

// One row per item in the report's order. No is the 1-based position in that order and differs
// from the item number. The verdict and count cells share the ok or ng class so that both are
// coloured, and the count cell stays empty for an item without findings.
QString SummaryTable(const FileReport& report, SettingsTexts& texts)
{
    QString html = QStringLiteral("<table class=\"summary\">\n<tr><th>No</th><th>解析番号</th><th>解析内容</th>"
                                  "<th>判定</th><th>NG数</th></tr>\n");
    // The counter is incremented inside the arg() call, so rows are numbered 1, 2, 3 in the order
    // the items are written.
    int row = 0;
    for (const ItemReport& item : report.items) {
        // An item is NG on its count alone, so hidden findings still count toward NG here.
        const bool ng = item.count != 0;
        const QString verdict = ng ? QStringLiteral("ng") : QStringLiteral("ok");
        html += QStringLiteral("<tr><td class=\"c\">%1</td><td class=\"c\">%2</td><td>%3</td>"
                               "<td class=\"%4\">%5</td><td class=\"%4\">%6</td></tr>\n")
                    .arg(++row)
                    .arg(item.number)
                    .arg(Esc(texts.DisplayName(item.number)), verdict, ng ? QStringLiteral("NG") : QStringLiteral("OK"),
                         ng ? QString::number(item.count) : QString());
    }
    // The rows are closed by the one </table>; an empty item list gives a table with a header row
    // only.
    return html + QStringLiteral("</table>\n");
}

// Each item's heading is an anchor: file-N-item-M.
QString Findings(const FileReport& report, int index, SettingsTexts& texts)
{
    // The source is split into lines only once, when the first item with findings is met, so a
    // file without findings never pays for SourceLines.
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
        // The anchor is file-N-item-M, with N = index + 1 as in FileSection and the script's
        // links. %2 appears twice, so the item number fills both the id and the heading text.
        html += QStringLiteral("<h3 id=\"file-%1-item-%2\">【 解析番号: %2 】 %3</h3>\n<ul class=\"findings\">\n")
                    .arg(index + 1)
                    .arg(item.number)
                    .arg(Esc(texts.DisplayName(item.number)));
        for (const Finding& finding : item.findings) {
            // Accepted findings stay in the page, greyed and named as such.
            const QString open =
                finding.hidden == Hidden::No ? QStringLiteral("<li>") : QStringLiteral("<li class=\"suppressed\">");
            // The labels are the same as HiddenMark's, which the script data uses, so static and
            // drawn sections mark accepted findings alike.
            const QString mark = finding.hidden == Hidden::No         ? QString()
                                 : finding.hidden == Hidden::InSource ? QStringLiteral(" (抑止)")
                                                                      : QStringLiteral(" (ベースライン)");
            // A line of 0 or less is a whole-file finding: it gets no line label and no quoted
            // source.
            if (finding.line > 0) {
                html += open + QStringLiteral("<span class=\"line\">%1 行</span>: %2%3")
                                   .arg(finding.line)
                                   .arg(Esc(finding.message), mark);
                // Without the copy (a merged report), the lines the report carries.
                const auto carried = report.lines.constFind(finding.line);
                if (report.source.isEmpty() ? carried != report.lines.constEnd() : finding.line <= source.size())
                    html += QStringLiteral("<pre class=\"src\">%1</pre>")
                                .arg(Esc(report.source.isEmpty() ? *carried : source[finding.line - 1]));
                // The <li> is closed after the optional <pre>, so the quoted source sits inside
                // the finding's list item.
                html += QStringLiteral("</li>\n");
            } else {
                // Whole-file findings show just the message and the mark.
                html += open + Esc(finding.message) + mark + QStringLiteral("</li>\n");
            }
        }
        // Each item with findings gets its own heading and list; items without findings produce
        // neither.
        html += QStringLiteral("</ul>\n");
    }
    // Empty output means no item had any finding. The script shows the same paragraph when f.fd is
    // empty.
    if (html.isEmpty())
        html = QStringLiteral("<p>指摘はありません。</p>\n");
    return html;
}

// Section ids are 1-based (file-1 for index 0), as are the table links, the overview links and the
// script's numbers.
QString FileSection(const FileReport& report, int index, SettingsTexts& texts)
{
    QString html = QStringLiteral("<section class=\"file\" id=\"file-%1\">\n<h2>%2</h2>\n")
                       .arg(index + 1)
                       .arg(Esc(report.file.display));
    // A file that failed gets only its message and the worker's result text; no summary, score or
    // chart is drawn, because no score exists.
    if (!report.ok) {
        html += QStringLiteral("<p class=\"error\">%1</p>\n").arg(Esc(report.message));
        // The last byte of the result text is dropped, as FileData does for the script, so both
        // forms show the same text.
        if (!report.resultText.isEmpty())
            html += QStringLiteral("<pre>%1</pre>\n").arg(Esc(QString::fromUtf8(report.resultText.chopped(1))));
        return html + QStringLiteral("</section>\n");
    }
    // A pointer into the report's own score, shared by the chart and the panel below.
    const int16_t* values = report.score.axisScore;
    html += SummaryTable(report, texts);
    html += QStringLiteral("<p class=\"score\">あなたのソースの点数は <b>%1</b> 点です</p>\n").arg(report.score.score);
    // A flex row: the chart first, then a column with the panel and the assessment, which wrap
    // beneath it on a narrow page.
    html += QStringLiteral("<div class=\"chartrow\">\n") + ChartSvg(values) + QStringLiteral("<div>\n") +
            Panel(values) +
            QStringLiteral("<div class=\"assessment\">%1</div>\n</div>\n</div>\n")
                .arg(Esc(QString(report.assessment.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    // Findings come after the chart, with anchors that link from the table and from the item
    // totals.
    html += Findings(report, index, texts);
    return html + QStringLiteral("</section>\n");
}

// Up to this many files the sections stand in the page; beyond, the script draws each one from
// the page's data when it is opened.
const int kStaticSections = 1000;
// Rows of each list of new and fixed findings; the counts above them are always whole.
const int kListedChanges = 1000;
// The worst files named on the first screen.
const int kWorstListed = 5;

// JSON in the page, as the text of a script element: no character of it is markup, and none is
// one XML refuses, so the page stays well-formed and no name ends the element.
QByteArray PageJson(const QJsonObject& object)
{
    // Compact output keeps the per-file data small; each part becomes one element of the
    // veltro-files array.
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    json.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026");
    // The UTF-8 bytes of U+FFFE and U+FFFF become JSON escapes, because XML refuses those
    // characters and JSON.parse restores them.
    json.replace("\xEF\xBF\xBE", "\\ufffe").replace("\xEF\xBF\xBF", "\\uffff");
    return json;
}

QString HiddenMark(Hidden hidden)
{
    // This text is the fourth element of each finding in the script data. The script greys a
    // finding whose mark is non-empty, so an empty string means "reported".
    return hidden == Hidden::No         ? QString()
           : hidden == Hidden::InSource ? QStringLiteral(" (抑止)")
                                        : QStringLiteral(" (ベースライン)");
}

// The lines the findings point at: the analysed copy, or those a merged report carries.
QList<PlainFinding> FindingsWithLines(const FileReport& report)
{
    // PlainFindings pairs each finding with the text of its line from the analysed copy, when the
    // report has one.
    QList<PlainFinding> findings = PlainFindings(report, SourceLines(report.source));
    // Without a copy, the line text comes from the lines the merged report carries. A line it does
    // not carry gives a null string, which FileData then sends as JSON null instead of a quote.
    if (report.source.isEmpty())
        for (PlainFinding& finding : findings)
            if (finding.line > 0)
                finding.lineText = report.lines.value(finding.line);
    // The result is a single flat list following the items' findings; FileData walks it in step
    // with report.items.
    return findings;
}

// Per item: how many files had at least one finding, and the sum of those findings. Findings are
// 64-bit because they are summed over every file of the run.
struct ItemTotal {
    int files = 0;
    qint64 findings = 0;
};

// One row of the table of files, as the script draws it too: the first cell is the row's rank
// in the table's order (the walk's order reads as noise).
QString IndexRow(const FileReport& report, int index, int rank)
{
    // A failed file gets the error class and empty score and count cells, as the script's row()
    // draws it.
    QString verdict, cls, count, score;
    if (!report.ok) {
        verdict = QStringLiteral("エラー");
        cls = QStringLiteral("c error");
    } else {
        // NG here counts every finding, hidden ones included. This is the same number the script
        // shows as f.g, so a row looks the same whether C++ or the script wrote it.
        const bool ng = report.findings != 0;
        verdict = ng ? QStringLiteral("NG") : QStringLiteral("OK");
        cls = ng ? QStringLiteral("ng") : QStringLiteral("ok");
        count = ng ? QString::number(report.findings) : QString();
        score = QString::number(report.score.score);
    }
    // The second cell links to the 1-based section id. When that section is not in the page, the
    // script's click handler draws it before scrolling.
    QString html = QStringLiteral("<tr><td class=\"c\">%1</td><td><a href=\"#file-%2\">%3</a></td>"
                                  "<td class=\"%4\">%5</td><td class=\"c\">%6</td><td class=\"%4\">%7</td>")
                       .arg(rank)
                       .arg(index + 1)
                       .arg(Esc(report.file.display), cls, verdict, score, count);
    // Axis cells stay empty for a failed file, matching the script's f.ok test.
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        html += QStringLiteral("<td class=\"num\">%1</td>")
                    .arg(report.ok ? QString::number(report.score.axisScore[axis]) : QString());
    return html + QStringLiteral("</tr>\n");
}

// Only positive values get a "+"; negatives already carry "-" and zero stays unsigned. For example
// 1.5 with one decimal gives "+1.5", -3 with none gives "-3" and 0 gives "0.0".
QString Signed(double value, int decimals)
{
    const QString text = QString::number(value, 'f', decimals);
    return value > 0 ? QStringLiteral("+") + text : text;
}

// The class picks the td.up or td.down colour from kStyle; no change stays plain "num".
QString ChangeClass(double value)
{
    return value > 0 ? QStringLiteral("num up") : value < 0 ? QStringLiteral("num down") : QStringLiteral("num");
}

// The worst first: files that failed last, otherwise the lowest score; equal scores by path, as
// the script orders them too.
bool WorseThan(const FileReport& a, const FileReport& b)
{
    // When exactly one file is analysed, it comes first, so failed files end the list. Between two
    // analysed files the lower score comes first. Failed files among themselves, and equal scores,
    // are ordered by display path, which keeps the ordering strict.
    if (a.ok != b.ok)
        return a.ok;
    if (a.ok && a.score.score != b.score.score)
        return a.score.score < b.score.score;
    return a.file.display < b.file.display;
}

// The page's script: the table of files and the sections drawn on demand.
const char kScript[] = R"JS((function () {
  'use strict';
  var meta = JSON.parse(document.getElementById('veltro-meta').textContent);
  var files = JSON.parse(document.getElementById('veltro-files').textContent);
  var byNumber = {};
  files.forEach(function (f) { byNumber[f.n] = f; f.lp = f.p.toLowerCase(); });
  var PAGE = 100;
  // ordered: every file in the current sort, kept so that a keystroke only filters.
  var page = 0, key = '', dir = 1, shown = [], ordered = null;
  var pathBox = document.getElementById('f-path');
  var itemBox = document.getElementById('f-item');
  var rows = document.getElementById('f-rows');

  // As the page's own escaping: markup characters as entities, control characters as their pictures.
  function esc(text) {
    return String(text).replace(/[&<>"']/g, function (c) {
      return {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c];
    }).replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, function (c) {
      var u = c.charCodeAt(0);
      return String.fromCharCode(u === 0x7f ? 0x2421 : 0x2400 + u);
    }).replace(/[\u0080-\u009f\ufffe\uffff]/g, '\ufffd');
  }

  // Equal values by path, as everywhere else the run's files are listed.
  function byPath(a, b) {
    return a.p < b.p ? -1 : a.p > b.p ? 1 : a.n - b.n;
  }
  // The worst first: the lowest score; files that failed last.
  function worst(a, b) {
    if (a.ok !== b.ok) return a.ok ? -1 : 1;
    if (a.ok && a.s !== b.s) return a.s - b.s;
    return byPath(a, b);
  }
  function value(f, k) {
    if (k === 'n') return f.n;
    if (k === 'p') return f.p;
    if (k === 'v') return f.ok ? (f.g ? 1 : 2) : 0;
    if (k === 's') return f.ok ? f.s : -1;
    if (k === 'g') return f.g;
    return f.ok ? f.ax[+k.slice(1)] : -1;
  }
  function compare(a, b) {
    if (!key) return worst(a, b);
    var x = value(a, key), y = value(b, key);
    var r = typeof x === 'string' ? (x < y ? -1 : x > y ? 1 : 0) : x - y;
    return r * dir || byPath(a, b);
  }

  function row(f, i) {
    var item = itemBox.value;
    var href = '#file-' + f.n + (item && f.it && f.it[item] ? '-item-' + item : '');
    var cells = '<td class="c">' + (i + 1) + '</td><td><a href="' + href + '">' + esc(f.p) + '</a></td>';
    if (!f.ok) {
      cells += '<td class="c error">エラー</td><td class="c"></td><td class="c error"></td>';
    } else {
      var k = f.g ? 'ng' : 'ok';
      cells += '<td class="' + k + '">' + (f.g ? 'NG' : 'OK') + '</td><td class="c">' + f.s + '</td><td class="' + k +
               '">' + (f.g ? f.g : '') + '</td>';
    }
    for (var a = 0; a < 6; ++a) cells += '<td class="num">' + (f.ok ? f.ax[a] : '') + '</td>';
    return '<tr>' + cells + '</tr>';
  }

  function draw() {
    var pages = Math.max(1, Math.ceil(shown.length / PAGE));
    page = Math.min(page, pages - 1);
    var first = page * PAGE;
    rows.innerHTML = shown.slice(first, first + PAGE).map(function (f, i) { return row(f, first + i); }).join('');
    document.getElementById('f-count').textContent = shown.length ?
      shown.length + ' ファイル中 ' + (first + 1) + '〜' + Math.min(first + PAGE, shown.length) + ' 件目' :
      '該当するファイルはありません';
    document.getElementById('f-prev').disabled = page === 0;
    document.getElementById('f-next').disabled = page >= pages - 1;
    var heads = document.querySelectorAll('table.index th[data-k]');
    for (var i = 0; i < heads.length; ++i) {
      var h = heads[i];
      h.className = h.getAttribute('data-k') === key ? (dir > 0 ? 'asc' : 'desc') : '';
    }
  }

  // A filter that took longer than a keystroke's answer should (100 ms) waits for a pause in
  // typing rather than answer every keystroke late. Sorting, done once per order, is not counted.
  var slow = false, pending = 0;
  function apply() {
    if (!ordered) ordered = files.slice().sort(compare);
    var started = Date.now();
    var text = pathBox.value.toLowerCase(), item = itemBox.value;
    shown = !text && !item ? ordered : ordered.filter(function (f) {
      return (!text || f.lp.indexOf(text) >= 0) && (!item || (f.it && f.it[item]));
    });
    draw();
    performance.mark('veltro-filtered');
    slow = Date.now() - started > 100;
  }
  function typed() {
    page = 0;
    clearTimeout(pending);
    if (slow) pending = setTimeout(apply, 200); else apply();
  }

  function section(f) {
    var h = '<section class="file" id="file-' + f.n + '">\n<h2>' + esc(f.p) + '</h2>\n';
    if (!f.ok) {
      h += '<p class="error">' + esc(f.em) + '</p>\n';
      if (f.rt) h += '<pre>' + esc(f.rt) + '</pre>\n';
      return h + '</section>\n';
    }
    h += '<table class="summary">\n<tr><th>No</th><th>解析番号</th><th>解析内容</th><th>判定</th><th>NG数</th></tr>\n';
    meta.sets[f.is].forEach(function (n, i) {
      var c = f.it[n] || 0, k = c ? 'ng' : 'ok';
      h += '<tr><td class="c">' + (i + 1) + '</td><td class="c">' + n + '</td><td>' + esc(meta.names[n] || '') +
           '</td><td class="' + k + '">' + (c ? 'NG' : 'OK') + '</td><td class="' + k + '">' + (c || '') + '</td></tr>\n';
    });
    h += '</table>\n<p class="score">あなたのソースの点数は <b>' + f.s + '</b> 点です</p>\n<div class="chartrow">\n' +
         meta.chart + f.pts + meta.chartEnd + '<div>\n<table class="panel">\n';
    for (var a = 0; a < 6; ++a) {
      var dots = '';
      for (var i = 0; i < meta.colours.length; ++i)
        dots += '<span class="dot" style="background:' + (i < f.lit[a] ? meta.colours[i] : meta.neutral) + '"></span>';
      h += '<tr><td>' + esc(meta.captions[a]) + '</td><td>' + dots + '</td><td class="axis-value">' + f.ax[a] + '</td></tr>\n';
    }
    h += '<tr><td></td><td style="text-align:right">合計：</td><td>' + f.sum + '</td></tr>\n</table>\n' +
         '<div class="assessment">' + esc(f.as) + '</div>\n</div>\n</div>\n';
    if (!f.fd.length) h += '<p>指摘はありません。</p>\n';
    f.fd.forEach(function (entry) {
      h += '<h3 id="file-' + f.n + '-item-' + entry[0] + '">【 解析番号: ' + entry[0] + ' 】 ' +
           esc(meta.names[entry[0]] || '') + '</h3>\n<ul class="findings">\n';
      entry[1].forEach(function (x) {
        h += '<li' + (x[3] ? ' class="suppressed"' : '') + '>';
        if (x[0] > 0) {
          h += '<span class="line">' + x[0] + ' 行</span>: ' + esc(x[1]) + esc(x[3]);
          if (x[2] !== null) h += '<pre class="src">' + esc(x[2]) + '</pre>';
        } else {
          h += esc(x[1]) + esc(x[3]);
        }
        h += '</li>\n';
      });
      h += '</ul>\n';
    });
    return h + '</section>\n';
  }

  // A file's section, drawn first when the page does not hold it; false when there is none.
  function open(id) {
    var m = /^file-(\d+)(?:-item-(\d+))?$/.exec(id);
    if (!m) return false;
    var target = document.getElementById(id);
    if (!target && !document.getElementById('file-' + m[1]) && byNumber[m[1]]) {
      var box = document.getElementById('sections');
      box.insertAdjacentHTML('beforeend', section(byNumber[m[1]]));
      box.className = 'drawn';
      target = document.getElementById(id);
    }
    if (!target) return false;
    target.scrollIntoView();
    return true;
  }

  document.addEventListener('click', function (event) {
    var a = event.target.closest ? event.target.closest('a') : null;
    if (!a) return;
    var item = a.getAttribute('data-item');
    if (item && itemBox) {
      event.preventDefault();
      itemBox.value = item;
      page = 0;
      apply();
      document.getElementById('files').scrollIntoView();
      return;
    }
    var href = a.getAttribute('href') || '';
    if (href.indexOf('#file-') === 0 && !document.getElementById(href.slice(1))) {
      event.preventDefault();
      if (open(href.slice(1))) history.pushState(null, '', href);
    }
  });
  window.addEventListener('hashchange', function () { open(decodeURIComponent(location.hash.slice(1))); });

  // Printing prints every section: all are drawn, in the files' order, before the page is laid
  // out for paper.
  var allDrawn = false;
  function drawAll() {
    if (allDrawn) return;
    allDrawn = true;
    var box = document.getElementById('sections');
    var drawn = box.querySelectorAll('section.file');
    for (var i = 0; i < drawn.length; ++i) box.removeChild(drawn[i]);
    var parts = [];
    for (var j = 0; j < files.length; ++j) parts.push(section(files[j]));
    box.insertAdjacentHTML('beforeend', parts.join(''));
    box.className = 'drawn';
  }
  window.addEventListener('beforeprint', drawAll);
  if (window.matchMedia) {
    var print = window.matchMedia('print');
    var onPrint = function (m) { if (m.matches) drawAll(); };
    if (print.addEventListener) print.addEventListener('change', onPrint); else print.addListener(onPrint);
  }

  if (rows) {
    var heads = document.querySelectorAll('table.index th[data-k]');
    for (var i = 0; i < heads.length; ++i)
      heads[i].addEventListener('click', function () {
        var k = this.getAttribute('data-k');
        if (key === k) dir = -dir; else { key = k; dir = 1; }
        page = 0;
        ordered = null;
        apply();
      });
    pathBox.addEventListener('input', typed);
    itemBox.addEventListener('change', function () { page = 0; apply(); });
    document.getElementById('f-prev').addEventListener('click', function () { --page; draw(); });
    document.getElementById('f-next').addEventListener('click', function () { ++page; draw(); });
    apply();
    // When the table's first rows were painted, for those who time the page.
    requestAnimationFrame(function () { setTimeout(function () { performance.mark('veltro-table-painted'); }, 0); });
    if (!meta.lazy)
      document.getElementById('sections').insertAdjacentHTML('afterbegin',
        '<p id="lazy-note">各ファイルの詳細は一覧のリンクから開きます。</p>\n');
  }
  if (location.hash) open(decodeURIComponent(location.hash.slice(1)));
})();
)JS";

// Builds the HTML page around spooled per-file data. Part is called once per file with its index
// and returns one JSON element of the files array, while it also writes the static section and
// gathers totals, item names and changes. Frame then builds the rest of the page from what the
// parts gathered, and sets start and end to the offset between the "[" and "]" of the veltro-files
// array.
class HtmlDocument : public SpooledDocument {
public:
    // The previous run is optional; with none, the comparison section and its bookkeeping are
    // skipped.
    HtmlDocument(SettingsTexts& texts, const PreviousRun* previous) : texts_(texts), previous_(previous)
    {
        // The static sections go to a temporary file rather than memory, because up to
        // kStaticSections sections may be large.
        static_.setFileTemplate(QDir::tempPath() + QStringLiteral("/veltro-check-html-XXXXXX"));
        // When the file cannot be opened, staticOk_ stays false and no section stands in the page;
        // the script still draws every section from the data.
        staticOk_ = static_.open();
        // Read back through its descriptor alone: nameless, it is never left behind.
        if (staticOk_)
            QFile::remove(static_.fileName());
    }

    // findings are computed once and used by both FileData and CompareFile, so the data and the
    // comparison quote the same lines.
    QByteArray Part(const FileReport& report, int index) override
    {
        // kept_ records every file for the overview, the file table and the lazy decision in
        // Frame.
        kept_.append({OutlineOf(report), index});
        const QList<PlainFinding> findings = FindingsWithLines(report);
        // Only indices 0 to 999 are written. A single failed write turns staticOk_ off for good,
        // so a partial set of sections never stands in the page.
        if (index < kStaticSections)
            staticOk_ = staticOk_ && static_.write(FileSection(report, index, texts_).toUtf8()) >= 0;
        // Names are taken from every item, even those without findings, so meta.names covers every
        // item the script may show in a summary.
        for (const ItemReport& item : report.items) {
            // The last display name given for a number wins; all come from the same texts_.
            names_.insert(item.number, texts_.DisplayName(item.number));
            // Only items with findings enter totals_, so the totals table and the item filter list
            // only items that were found somewhere.
            if (item.count > 0) {
                ItemTotal& total = totals_[item.number];
                ++total.files;
                total.findings += item.count;
            }
        }
        // The file's data is built before the optional score delta is added to it.
        QJsonObject data = FileData(report, index, findings);
        if (previous_) {
            FileChange change = CompareFile(*previous_, report, findings, index + 1);
            // seen_ lets Comparison count the files of the previous run that this run did not
            // analyse.
            seen_.insert(change.path);
            if (report.ok) {
                // Only analysed files enter the mean score; a failed file adds neither to the
                // count nor to the sum.
                ++scoredNow_;
                scoreNow_ += report.score.score;
            }
            // This counts the visible findings, those that are not hidden, as the overview does.
            reportedNow_ += report.findings - report.hidden;
            // The delta "d" is present only when the file was scored in both runs.
            if (change.before && change.now)
                data.insert(QStringLiteral("d"), change.scoreNow - change.scoreBefore);
            // A file enters changes_ only when something differs: new or fixed findings, a change
            // in whether it was scored, or a different score. Unchanged files stay out of every
            // comparison list.
            if (!change.added.isEmpty() || !change.fixed.isEmpty() || change.before != change.now ||
                change.scoreBefore != change.scoreNow)
                changes_.append(change);
        }
        // Escaped for the script element like the rest of the page's JSON.
        return PageJson(data);
    }

    // Frame needs every Part first, since the lazy choice, the overview, the totals and the table
    // all come from what the parts gathered.
    QByteArray Frame(qsizetype* start, qsizetype* end) override
    {
        // Above 1000 files the page turns lazy. With 1001 files, no section is written into the
        // page and the file table's body is left for the script to fill.
        const bool lazy = kept_.size() > kStaticSections;
        QString html =
            QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ja\">\n<head>\n"
                           "<meta charset=\"utf-8\"/>\n<title>Veltro 解析結果</title>\n<style>") +
            QLatin1String(kStyle) + QStringLiteral("</style>\n</head>\n<body>\n<h1>Veltro 解析結果</h1>\n");
        // A single file gets no overview, totals or file table; its section alone forms the page
        // body.
        const bool several = kept_.size() > 1;
        if (several)
            html += Overview();
        if (previous_)
            html += Comparison();
        if (several)
            html += ItemTotals() + FileTable(lazy);
        html += QStringLiteral("<div id=\"sections\">\n");
        // From here the page is built as bytes, so the spooled sections can be appended without
        // decoding them.
        QByteArray page = html.toUtf8();
        // With the table, the sections for readers without the script come last, after it: the
        // browser runs the script, which draws the table, before it reads them through.
        const bool standing = !lazy && staticOk_ && static_.seek(0);
        // With one file, the static section goes straight into #sections. With several (not lazy),
        // the sections go into <noscript> after the script. When lazy, only the note explaining
        // where the details are stands here.
        if (standing && !several)
            page += static_.readAll();
        else if (lazy)
            page += QStringLiteral(
                        "<p id=\"lazy-note\">%1 ファイルあるため、各ファイルの詳細は一覧のリンクから開きます。</p>\n")
                        .arg(kept_.size())
                        .toUtf8();
        // The meta object comes before the files array; the script reads both by their ids.
        page += "</div>\n<script type=\"application/json\" id=\"veltro-meta\">" + PageJson(Meta(lazy)) +
                "</script>\n<script type=\"application/json\" id=\"veltro-files\">[\n";
        *start = *end = page.size();
        // The script sits in a CDATA section so that an XML reader takes its < and & as text. The
        // // before each marker makes those lines comments to the browser's script engine.
        page += "]</script>\n<script>//<![CDATA[\n" + QByteArray(kScript) + "//]]>\n</script>\n";
        // readAll continues from the seek(0) done when standing was computed, so it returns every
        // static section.
        if (standing && several)
            page += "<noscript>\n" + static_.readAll() + "</noscript>\n";
        // The page ends after the noscript block; the script has already run by the time a browser
        // reaches it.
        page += "</body>\n</html>\n";
        return page;
    }

private:
    // Per file: the outline used for the overview and the table, and its 0-based index for the
    // links.
    struct Kept {
        FileReport outline;
        int index;
    };

    // The short keys are the ones the script reads: n (1-based number), p (display path), ok, g
    // (NG count, hidden included), em and rt for a failure, then s, ax, it, is, lit, sum, pts, as
    // and fd for an analysed file.
    QJsonObject FileData(const FileReport& report, int index, const QList<PlainFinding>& findings)
    {
        QJsonObject data{{QStringLiteral("n"), index + 1},
                         {QStringLiteral("p"), report.file.display},
                         {QStringLiteral("ok"), report.ok},
                         {QStringLiteral("g"), static_cast<qint64>(report.findings)}};
        // A failed file carries only its message and result text; the script checks f.ok before
        // reading anything else.
        if (!report.ok) {
            data.insert(QStringLiteral("em"), report.message);
            if (!report.resultText.isEmpty())
                data.insert(QStringLiteral("rt"), QString::fromUtf8(report.resultText.chopped(1)));
            return data;
        }
        // The lit counts are computed here, so the script does not need LitIndicatorCount.
        QJsonArray axes, lit;
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            axes.append(report.score.axisScore[axis]);
            lit.append(LitIndicatorCount(report.score.axisScore[axis]));
        }
        // Only items with findings get a count. The script reads a missing one as 0 (f.it[n] ||
        // 0), and the item filter tests its truthiness.
        QJsonObject counts;
        QStringList set;
        for (const ItemReport& item : report.items) {
            set << QString::number(item.number);
            if (item.count > 0)
                counts.insert(QString::number(item.number), item.count);
        }
        // The item numbers are joined in report order, for example "1,7,12". Files with the same
        // item list share one entry of meta.sets, so the list is not repeated for each file.
        const QString setKey = set.join(QLatin1Char(','));
        // A new list takes the next index, which is its position in setOrder_ and so in meta.sets.
        if (!sets_.contains(setKey)) {
            sets_.insert(setKey, static_cast<int>(setOrder_.size()));
            setOrder_.append(setKey);
        }
        QJsonArray byItem;
        // k walks the flat findings list in step with each item's findings. Items without findings
        // are skipped without moving it, and the bound on findings.size() stops the walk if the
        // flat list runs out.
        qsizetype k = 0;
        for (const ItemReport& item : report.items) {
            if (item.findings.isEmpty())
                continue;
            QJsonArray list;
            for (qsizetype i = 0; i < item.findings.size() && k < findings.size(); ++i, ++k) {
                const PlainFinding& f = findings[k];
                // With a copy, a non-null line text means the line was found. Without one, the
                // report must carry the line. An unquoted finding sends null, so the script's x[2]
                // !== null test omits the <pre>, while an empty line is still quoted as "".
                const bool quoted =
                    f.line > 0 && (report.source.isEmpty() ? report.lines.contains(f.line) : !f.lineText.isNull());
                // Each finding travels as [line, message, quoted text or null, mark].
                list.append(QJsonArray{f.line, f.message, quoted ? QJsonValue(f.lineText) : QJsonValue(),
                                       HiddenMark(f.hidden)});
            }
            // Each entry pairs an item number with its findings, so the script can build the
            // file-N-item-M anchors.
            byItem.append(QJsonArray{item.number, list});
        }
        data.insert(QStringLiteral("s"), report.score.score);
        data.insert(QStringLiteral("ax"), axes);
        data.insert(QStringLiteral("it"), counts);
        data.insert(QStringLiteral("is"), sets_.value(setKey));
        data.insert(QStringLiteral("lit"), lit);
        data.insert(QStringLiteral("sum"), AxisSum(report.score.axisScore));
        data.insert(QStringLiteral("pts"), ChartPoints(report.score.axisScore));
        // CRLF becomes LF, as FileSection does for the static section.
        data.insert(QStringLiteral("as"),
                    QString(report.assessment.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        data.insert(QStringLiteral("fd"), byItem);
        return data;
    }

    // What the script needs besides the files: names, the chart's fixed part, the panel's colours.
    QJsonObject Meta(bool lazy) const
    {
        // JSON object keys are strings, so item numbers become "7" and the like; the script looks
        // them up as meta.names[n].
        QJsonObject names;
        for (auto it = names_.constBegin(); it != names_.constEnd(); ++it)
            names.insert(QString::number(it.key()), it.value());
        // The lists are rebuilt in setOrder_'s order, so list i is the one whose index sets_ gave
        // out. A file without items has the key "" and, with SkipEmptyParts, gets an empty list.
        QJsonArray sets;
        for (const QString& set : setOrder_) {
            QJsonArray numbers;
            for (const QString& n : set.split(QLatin1Char(','), Qt::SkipEmptyParts))
                numbers.append(n.toInt());
            sets.append(numbers);
        }
        // The script takes the number of dots from colours.length, so the count stays
        // INDICATOR_COUNT in both forms.
        QJsonArray colours, captions;
        for (int i = 0; i < INDICATOR_COUNT; ++i)
            colours.append(Rgb(IndicatorColor(i)));
        for (int axis = 0; axis < AXIS_COUNT; ++axis)
            captions.append(AxisPanelCaption(axis));
        // The chart's fixed parts are sent once in the meta object rather than once per file.
        return QJsonObject{{QStringLiteral("lazy"), lazy},
                           {QStringLiteral("names"), names},
                           {QStringLiteral("sets"), sets},
                           {QStringLiteral("chart"), ChartHead() + PolygonStart()},
                           {QStringLiteral("chartEnd"), PolygonEnd()},
                           {QStringLiteral("colours"), colours},
                           {QStringLiteral("neutral"), Rgb(INDICATOR_NEUTRAL_COLOR)},
                           {QStringLiteral("captions"), captions}};
    }

    // Where the run stands, before any table: what was analysed and what was not, the mean score,
    // the findings, and the files that need the most work.
    QString Overview() const
    {
        // Failed files are only counted; they take no part in the mean, the findings or the list
        // of worst files.
        qint64 analysed = 0, failed = 0, scores = 0, findings = 0, hidden = 0;
        QList<const Kept*> order;
        for (const Kept& kept : kept_) {
            const FileReport& r = kept.outline;
            if (!r.ok) {
                ++failed;
                continue;
            }
            ++analysed;
            scores += r.score.score;
            findings += r.findings - r.hidden;
            hidden += r.hidden;
            order.append(&kept);
        }
        // kept_ is in index order, so a stable sort keeps that order for files that WorseThan
        // cannot tell apart.
        std::stable_sort(order.begin(), order.end(),
                         [](const Kept* a, const Kept* b) { return WorseThan(a->outline, b->outline); });
        // The mean is shown with one decimal, or "-" when no file was analysed, which avoids
        // dividing by zero. The failed count is styled as an error only when it is not zero.
        QString html =
            QStringLiteral("<section class=\"overview\" id=\"overview\">\n<h2>概要</h2>\n"
                           "<dl class=\"overview\">\n"
                           "<dt>解析したファイル</dt><dd id=\"ov-analysed\">%1</dd>\n"
                           "<dt>平均点</dt><dd id=\"ov-mean\">%2</dd>\n"
                           "<dt>指摘</dt><dd id=\"ov-findings\">%3</dd>\n"
                           "<dt>解析できなかったファイル</dt><dd id=\"ov-failed\"%4>%5</dd>\n</dl>\n")
                .arg(analysed)
                .arg(analysed ? QString::number(double(scores) / double(analysed), 'f', 1) : QStringLiteral("-"))
                .arg(findings)
                .arg(failed ? QStringLiteral(" class=\"error\"") : QString())
                .arg(failed);
        // Hidden findings are reported apart, and only when there are any.
        if (hidden > 0)
            html += QStringLiteral("<p>ほかに抑止・ベースラインで認めた指摘: %1 件</p>\n").arg(hidden);
        if (!order.isEmpty()) {
            html += QStringLiteral("<h3>点数の低いファイル</h3>\n<div class=\"worst\">\n");
            // At most kWorstListed files are named, taken from the front of the order.
            for (qsizetype i = 0; i < order.size() && i < kWorstListed; ++i) {
                const FileReport& r = order[i]->outline;
                // The NG count here excludes hidden findings, unlike the table's NG column.
                html += QStringLiteral("<p><a href=\"#file-%1\">%2</a> %3 点 (NG数 %4)</p>\n")
                            .arg(order[i]->index + 1)
                            .arg(Esc(r.file.display))
                            .arg(r.score.score)
                            .arg(r.findings - r.hidden);
            }
            html += QStringLiteral("</div>\n");
        }
        return html + QStringLiteral("</section>\n");
    }

    // Items with the most findings come first. totals_ is a QMap, so its keys come in ascending
    // order, and the stable sort keeps items with equal totals in ascending number.
    QString ItemTotals() const
    {
        QList<int> items = totals_.keys();
        std::stable_sort(items.begin(), items.end(),
                         [this](int a, int b) { return totals_[a].findings > totals_[b].findings; });
        QString html = QStringLiteral("<section class=\"totals\" id=\"items\">\n<h2>項目ごとの集計</h2>\n");
        // With no findings in any file, the section holds just the paragraph.
        if (items.isEmpty())
            return html + QStringLiteral("<p>指摘はありません。</p>\n</section>\n");
        html += QStringLiteral("<table class=\"items\">\n<tr><th>解析番号</th><th>解析内容</th><th>ファイル数</th>"
                               "<th>指摘数</th></tr>\n");
        // Both links carry data-item. The script's click handler catches them, sets the item
        // filter and scrolls to the file table rather than following #item-N.
        for (int item : items)
            html +=
                QStringLiteral("<tr id=\"item-%1\"><td class=\"c\"><a href=\"#item-%1\" data-item=\"%1\">%1</a></td>"
                               "<td><a href=\"#item-%1\" data-item=\"%1\">%2</a></td><td class=\"num\">%3</td>"
                               "<td class=\"num\">%4</td></tr>\n")
                    .arg(item)
                    .arg(Esc(names_.value(item)))
                    .arg(totals_[item].files)
                    .arg(totals_[item].findings);
        return html + QStringLiteral("</table>\n</section>\n");
    }

    // The worst files first (WorseThan).
    QString FileTable(bool lazy) const
    {
        // The controls and the table head are written even on a lazy page; the script wires them
        // to its filtering, sorting and paging.
        QString html =
            QStringLiteral("<section class=\"files\" id=\"files\">\n<h2>ファイル一覧</h2>\n<div class=\"controls\">"
                           "<label>パス <input id=\"f-path\" type=\"search\"/></label>"
                           "<label>項目 <select id=\"f-item\"><option value=\"\">すべての項目</option>");
        // Filter options list only items with findings, in ascending number from totals_.
        for (auto it = totals_.constBegin(); it != totals_.constEnd(); ++it)
            html +=
                QStringLiteral("<option value=\"%1\">%1 %2</option>").arg(it.key()).arg(Esc(names_.value(it.key())));
        // The data-k keys p, v, s, g and aN are the ones the script's value() understands. The No
        // column has no key, so it cannot be sorted.
        html += QStringLiteral("</select></label><span id=\"f-count\"></span>"
                               "<button type=\"button\" id=\"f-prev\">前へ</button>"
                               "<button type=\"button\" id=\"f-next\">次へ</button></div>\n"
                               "<table class=\"index\">\n<thead><tr><th>No</th><th data-k=\"p\">ファイル</th>"
                               "<th data-k=\"v\">判定</th><th data-k=\"s\">点数</th><th data-k=\"g\">NG数</th>");
        // Axis columns use keys a0 to a5, which value() turns into an index into f.ax.
        for (int axis = 0; axis < AXIS_COUNT; ++axis)
            html += QStringLiteral("<th data-k=\"a%1\">%2</th>").arg(axis).arg(Esc(AxisCaption(axis)));
        html += QStringLiteral("</tr></thead>\n<tbody id=\"f-rows\">\n");
        // On a lazy page the body stays empty and only the script fills it. Otherwise the rows are
        // written in WorseThan order, the order the script's worst() gives by default, so a reader
        // without the script still sees a ranked table.
        if (!lazy) {
            QList<const Kept*> order;
            for (const Kept& kept : kept_)
                order.append(&kept);
            std::stable_sort(order.begin(), order.end(),
                             [](const Kept* a, const Kept* b) { return WorseThan(a->outline, b->outline); });
            // Ranks are 1-based and follow the sorted order, not the file's number.
            int rank = 0;
            for (const Kept* kept : order)
                html += IndexRow(kept->outline, kept->index, ++rank);
        }
        return html + QStringLiteral("</tbody>\n</table>\n</section>\n");
    }

    // Lists the new or the fixed findings of every changed file, in the order the changes were
    // sorted. The heading shows the full count, while the table holds at most kListedChanges rows
    // across all files.
    QString FindingRows(const QList<const FileChange*>& changes, bool added) const
    {
        QString rows;
        int listed = 0;
        qint64 all = 0;
        for (const FileChange* change : changes)
            for (const PlainFinding& f : added ? change->added : change->fixed) {
                ++all;
                // The loop continues rather than breaking, so that `all` still counts every
                // finding past the limit.
                if (listed >= kListedChanges)
                    continue;
                ++listed;
                // The path becomes a link only when the change carries a file number; otherwise it
                // is plain escaped text.
                const QString file =
                    change->index > 0
                        ? QStringLiteral("<a href=\"#file-%1\">%2</a>").arg(change->index).arg(Esc(change->path))
                        : Esc(change->path);
                // simplified() folds the quoted line's whitespace, so a long or indented source
                // line fits one table cell.
                rows += QStringLiteral("<tr><td>%1</td><td class=\"c\">%2</td><td class=\"num\">%3</td><td>%4</td>"
                                       "<td><code>%5</code></td></tr>\n")
                            .arg(file)
                            .arg(f.item)
                            .arg(f.line > 0 ? QString::number(f.line) : QString())
                            .arg(Esc(f.message), Esc(f.lineText.simplified()));
            }
        QString html = QStringLiteral("<h3>%1 (%2 件)</h3>\n")
                           .arg(added ? QStringLiteral("新しい指摘") : QStringLiteral("直った指摘"))
                           .arg(all);
        // With none, only the heading with its zero count is shown, without an empty table.
        if (all == 0)
            return html;
        html += QStringLiteral("<table class=\"%1\">\n<tr><th>ファイル</th><th>解析番号</th><th>行</th><th>内容</th>"
                               "<th>ソース</th></tr>\n")
                    .arg(added ? QStringLiteral("new-findings") : QStringLiteral("fixed-findings")) +
                rows + QStringLiteral("</table>\n");
        // The remainder is named as a count only.
        if (all > listed)
            html += QStringLiteral("<p>ほか %1 件は各ファイルの詳細をご覧ください。</p>\n").arg(all - listed);
        return html;
    }

    // Files gone since the previous run count as fixed only when this run saw the whole tree
    // again; a file this run did not analyse is listed apart and left out of the counts.
    QString Comparison() const
    {
        // The previous run's total counts every finding it recorded, as reportedNow_ counts the
        // visible ones now.
        qint64 scoredBefore = 0, scoreBefore = 0, reportedBefore = 0, added = 0, fixed = 0;
        for (const PreviousFile& file : previous_->files) {
            if (file.ok) {
                ++scoredBefore;
                scoreBefore += file.score;
            }
            reportedBefore += file.findings.size();
        }
        QList<const FileChange*> changes;
        for (const FileChange& change : changes_) {
            changes.append(&change);
            added += change.added.size();
            fixed += change.fixed.size();
        }
        // The files that lost the most first.
        std::stable_sort(changes.begin(), changes.end(), [](const FileChange* a, const FileChange* b) {
            // The delta counts only when the file was scored in both runs; otherwise it is 0. The
            // ascending sort puts the biggest loss first, then the larger net gain in findings,
            // then the path.
            const int da = a->before && a->now ? a->scoreNow - a->scoreBefore : 0;
            const int db = b->before && b->now ? b->scoreNow - b->scoreBefore : 0;
            if (da != db)
                return da < db;
            const qsizetype na = a->added.size() - a->fixed.size(), nb = b->added.size() - b->fixed.size();
            return na != nb ? na > nb : a->path < b->path;
        });
        // Previous paths that no Part saw this run; they are named as a count and left out of the
        // comparison.
        qint64 missing = 0;
        for (const QString& path : previous_->order)
            missing += seen_.contains(path) ? 0 : 1;
        // A run with no scored file has a mean of 0, which avoids dividing by zero.
        const double meanBefore = scoredBefore ? double(scoreBefore) / double(scoredBefore) : 0;
        const double meanNow = scoredNow_ ? double(scoreNow_) / double(scoredNow_) : 0;
        QString html = QStringLiteral("<section class=\"compare\" id=\"compare\">\n<h2>前回との比較</h2>\n"
                                      "<p>前回の報告: <code>%1</code> (veltro-check %2)</p>\n")
                           .arg(Esc(previous_->file), Esc(previous_->version));
        // The ids on the change, new and fixed cells make those numbers easy to pick out of the
        // page.
        html += QStringLiteral(
                    "<table class=\"compare-total\">\n<tr><th></th><th>前回</th><th>今回</th><th>変化</th></tr>\n"
                    "<tr><td>平均点</td><td class=\"num\">%1</td><td class=\"num\">%2</td>"
                    "<td class=\"%3\" id=\"score-change\">%4</td></tr>\n"
                    "<tr><td>指摘</td><td class=\"num\">%5</td><td class=\"num\">%6</td>"
                    "<td class=\"num\">%7</td></tr>\n"
                    "<tr><td>新しい指摘</td><td></td><td class=\"num\" id=\"new-count\">%8</td><td></td></tr>\n"
                    "<tr><td>直った指摘</td><td></td><td class=\"num\" id=\"fixed-count\">%9</td><td></td></tr>\n"
                    "</table>\n")
                    .arg(QString::number(meanBefore, 'f', 1), QString::number(meanNow, 'f', 1),
                         ChangeClass(meanNow - meanBefore), Signed(meanNow - meanBefore, 1))
                    .arg(reportedBefore)
                    .arg(reportedNow_)
                    .arg(Signed(double(reportedNow_ - reportedBefore), 0))
                    .arg(added)
                    .arg(fixed);
        // The missing files are mentioned only when there are some.
        if (missing > 0)
            html += QStringLiteral("<p>前回の報告にあって今回は解析していないファイル: %1 (比べていません)</p>\n")
                        .arg(missing);
        if (!changes.isEmpty()) {
            html += QStringLiteral(
                "<h3>ファイルごとの変化</h3>\n<table class=\"changes\">\n<tr><th>ファイル</th>"
                "<th>前回の点数</th><th>今回の点数</th><th>変化</th><th>新しい指摘</th><th>直った指摘</th></tr>\n");
            int listed = 0;
            for (const FileChange* change : changes) {
                // At most kListedChanges files are listed; the rest are only counted below.
                if (++listed > kListedChanges)
                    break;
                // The delta is used only when the file was scored in both runs; otherwise the row
                // shows "-" with the plain class.
                const int delta = change->scoreNow - change->scoreBefore;
                html += QStringLiteral("<tr><td><a href=\"#file-%1\">%2</a></td><td class=\"num\">%3</td>"
                                       "<td class=\"num\">%4</td><td class=\"%5\">%6</td><td class=\"num\">%7</td>"
                                       "<td class=\"num\">%8</td></tr>\n")
                            .arg(change->index)
                            .arg(Esc(change->path),
                                 change->before ? QString::number(change->scoreBefore) : QStringLiteral("-"),
                                 change->now ? QString::number(change->scoreNow) : QStringLiteral("-"),
                                 change->before && change->now ? ChangeClass(delta) : QStringLiteral("num"),
                                 change->before && change->now ? Signed(delta, 0) : QStringLiteral("-"))
                            .arg(change->added.size())
                            .arg(change->fixed.size());
            }
            html += QStringLiteral("</table>\n");
            // The remaining files are named only as a count.
            if (changes.size() > kListedChanges)
                html +=
                    QStringLiteral("<p>ほか %1 ファイルが変わりました。</p>\n").arg(changes.size() - kListedChanges);
        }
        // New findings come first, then fixed ones, both in the same order of files as the table
        // above.
        html += FindingRows(changes, true) + FindingRows(changes, false);
        return html + QStringLiteral("</section>\n");
    }

    // The texts are borrowed from the report context, which must outlive the document.
    SettingsTexts& texts_;
    // Null when there is no previous run; every comparison step tests it first.
    const PreviousRun* previous_;
    QList<Kept> kept_;
    // Item number to display name, filled from every part and sent to the script as meta.names.
    QMap<int, QString> names_;
    QMap<int, ItemTotal> totals_;
    // Maps an item-list key to its index in setOrder_; the two always grow together.
    QHash<QString, int> sets_;
    QStringList setOrder_;
    // Holds the static sections of the first kStaticSections files; its name is removed once it is
    // open.
    QTemporaryFile static_;
    bool staticOk_ = false;
    QList<FileChange> changes_;
    QSet<QString> seen_;
    // Running sums for the comparison, filled only when there is a previous run.
    qint64 scoredNow_ = 0, scoreNow_ = 0, reportedNow_ = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeHtmlWriter(const ReportContext& context)
{
    // The parts are JSON elements (kJsonElements), matching the compact JSON each Part returns
    // inside the veltro-files array.
    return std::make_unique<SpooledReport>(
        context.out, std::make_unique<HtmlDocument>(*context.texts, context.previous), kJsonElements);
}
