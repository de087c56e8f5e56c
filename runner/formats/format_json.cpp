// The JSON report: every file with its items, findings (and the lines they point at), axes,
// score and assessment, and a summary; merge and --compare read it back (json_report.cpp), its
// keys spelled once in json_report_keys.h.
#include "finding_list.h"
#include "json_report_keys.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>
#include <vector>

namespace {

QJsonValue LineValue(int line)
{
    return line > 0 ? QJsonValue(line) : QJsonValue(QJsonValue::Null);
}

QString PlainLines(const QString& text)
{
    QString copy = text;
    return copy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Why a finding does not count.
QString HiddenName(Hidden hidden)
{
    return hidden == Hidden::InSource ? JsonKey::kHiddenInSource : JsonKey::kHiddenBaseline;
}

}  // namespace

QJsonObject JsonFileObject(const FileReport& report, SettingsTexts& texts)
{
    using namespace JsonKey;
    QJsonObject file;
    file.insert(kPath, report.file.display);
    // A name that is not UTF-8 travels as its bytes too, so that a merge names the same file.
    if (!report.file.given.isEmpty() && report.file.display.toUtf8() != report.file.given)
        file.insert(kPathBytes, QString::fromLatin1(report.file.given.toPercentEncoding("/")));
    file.insert(kOrder, report.file.order);
    file.insert(kStatus, report.statusName);
    file.insert(kMessage, report.message);
    file.insert(kSettings, report.settingsFile);
    file.insert(kEncoding, report.encoding.isEmpty() ? QJsonValue(QJsonValue::Null) : report.encoding);
    file.insert(kNotices, QJsonArray::fromStringList(report.notices));
    QJsonArray items;
    for (const ItemReport& item : report.items) {
        QJsonArray findings;
        for (const Finding& finding : item.findings) {
            QJsonObject entry{{kLine, LineValue(finding.line)}, {kMessage, finding.message}};
            const auto quoted = report.lines.constFind(finding.line);
            if (quoted != report.lines.constEnd())
                entry.insert(kText, *quoted);
            if (finding.hidden != Hidden::No)
                entry.insert(kSuppressed, HiddenName(finding.hidden));
            findings.append(entry);
        }
        items.append(QJsonObject{{kNumber, item.number},
                                 {kName, texts.DisplayName(item.number)},
                                 {kCount, item.count},
                                 {kFindings, findings}});
    }
    file.insert(kItems, items);
    if (report.baselined)
        file.insert(kSuppressed, HiddenName(Hidden::Baseline));
    if (!report.ok) {
        file.insert(kAxes, QJsonArray());
        file.insert(kScore, QJsonValue::Null);
        file.insert(kAssessment, QJsonValue::Null);
        return file;
    }
    QJsonArray axes;
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        axes.append(QJsonObject{{kName, AxisCaption(axis)},
                                {kLetter, QString(QLatin1Char(AxisLetter(axis)))},
                                {kValue, report.score.axisScore[axis]}});
    file.insert(kAxes, axes);
    file.insert(kScore, report.score.score);
    const HiddenCounts hidden = CountHidden(report);
    file.insert(kFindings, static_cast<qint64>(report.findings));
    file.insert(kReported, static_cast<qint64>(report.findings - report.hidden));
    file.insert(kSuppressed, hidden.inSource);
    file.insert(kBaselined, hidden.baseline);
    file.insert(kAssessment, PlainLines(report.assessment.text));
    return file;
}

namespace {

// The summary's counts by key, in one place for the document and for the spool's frame.
std::vector<std::pair<QLatin1String, qint64>> SummaryCounts(const ReportSummary& summary)
{
    using namespace JsonKey;
    return {{kFiles, summary.files},        {kErrors, summary.errors},     {kErrorsBaselined, summary.errorsBaselined},
            {kFindings, summary.findings},  {kReported, summary.reported}, {kSuppressed, summary.suppressed},
            {kBaselined, summary.baselined}};
}

QByteArray JsonReport(const QList<FileReport>& reports, SettingsTexts& texts)
{
    using namespace JsonKey;
    QJsonArray files;
    ReportSummary summary;
    for (const FileReport& report : reports) {
        files.append(JsonFileObject(report, texts));
        summary.Add(report);
    }
    // Every finding, then how many of them are reported, suppressed in the source and baselined;
    // every file not analysed, then how many of them the baseline lists.
    QJsonObject counts;
    for (const auto& [key, value] : SummaryCounts(summary))
        counts.insert(key, value);
    QJsonObject root{
        {kTool, QJsonObject{{kName, kToolName}, {kVersion, QStringLiteral(VELTRO_VERSION)}}},
        {kConfiguration, texts.configuration},
        {kFiles, files},
        {kSummary, counts},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Each file is the element of "files" that the whole document would hold; the frame is the
// document of no files with the run's counts in its summary.
class JsonDocument : public SpooledDocument {
public:
    explicit JsonDocument(SettingsTexts& texts) : texts_(texts) {}

    QByteArray Part(const FileReport& report, int) override
    {
        summary_.Add(report);
        return JsonArrayElements(JsonReport({report}, texts_), "files");
    }

    QByteArray Frame(qsizetype* start, qsizetype* end) override
    {
        QByteArray frame = JsonReport({}, texts_);
        for (const auto& [key, value] : SummaryCounts(summary_))
            frame.replace(QByteArray("\"") + key.data() + "\": 0",
                          QByteArray("\"") + key.data() + "\": " + QByteArray::number(value));
        JsonArrayBody(frame, "files", start, end);
        return frame;
    }

private:
    SettingsTexts& texts_;
    ReportSummary summary_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonWriter(const ReportContext& context)
{
    return std::make_unique<SpooledReport>(context.out, std::make_unique<JsonDocument>(*context.texts), kJsonElements);
}
