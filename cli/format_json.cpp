// The JSON report: every file with its items, findings (and the lines they point at), axes,
// score and assessment, and a summary; merge reads it back (merge.cpp).
#include "finding_list.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// "inSource" or "baseline": why a finding does not count.
QString HiddenName(Hidden hidden)
{
    return hidden == Hidden::InSource ? QStringLiteral("inSource") : QStringLiteral("baseline");
}

}  // namespace

QJsonObject JsonFileObject(const FileReport& report, SettingsTexts& texts)
{
    QJsonObject file;
    file.insert(QStringLiteral("path"), report.file.display);
    // A name that is not UTF-8 travels as its bytes too, so that a merge names the same file.
    if (!report.file.given.isEmpty() && report.file.display.toUtf8() != report.file.given)
        file.insert(QStringLiteral("pathBytes"), QString::fromLatin1(report.file.given.toPercentEncoding("/")));
    file.insert(QStringLiteral("order"), report.file.order);
    file.insert(QStringLiteral("status"), report.statusName);
    file.insert(QStringLiteral("message"), report.message);
    file.insert(QStringLiteral("settings"), report.settingsFile);
    file.insert(QStringLiteral("encoding"), report.encoding.isEmpty() ? QJsonValue(QJsonValue::Null) : report.encoding);
    file.insert(QStringLiteral("notices"), QJsonArray::fromStringList(report.notices));
    QJsonArray items;
    for (const ItemReport& item : report.items) {
        QJsonArray findings;
        for (const Finding& finding : item.findings) {
            QJsonObject entry{{QStringLiteral("line"), LineValue(finding.line)},
                              {QStringLiteral("message"), finding.message}};
            const auto quoted = report.lines.constFind(finding.line);
            if (quoted != report.lines.constEnd())
                entry.insert(QStringLiteral("text"), *quoted);
            if (finding.hidden != Hidden::No)
                entry.insert(QStringLiteral("suppressed"), HiddenName(finding.hidden));
            findings.append(entry);
        }
        items.append(QJsonObject{{QStringLiteral("number"), item.number},
                                 {QStringLiteral("name"), texts.DisplayName(item.number)},
                                 {QStringLiteral("count"), item.count},
                                 {QStringLiteral("findings"), findings}});
    }
    file.insert(QStringLiteral("items"), items);
    if (report.baselined)
        file.insert(QStringLiteral("suppressed"), HiddenName(Hidden::Baseline));
    if (!report.ok) {
        file.insert(QStringLiteral("axes"), QJsonArray());
        file.insert(QStringLiteral("score"), QJsonValue::Null);
        file.insert(QStringLiteral("assessment"), QJsonValue::Null);
        return file;
    }
    QJsonArray axes;
    for (int axis = 0; axis < AXIS_COUNT; ++axis)
        axes.append(QJsonObject{{QStringLiteral("name"), AxisCaption(axis)},
                                {QStringLiteral("letter"), QString(QLatin1Char(AxisLetter(axis)))},
                                {QStringLiteral("value"), report.score.axisScore[axis]}});
    file.insert(QStringLiteral("axes"), axes);
    file.insert(QStringLiteral("score"), report.score.score);
    const HiddenCounts hidden = CountHidden(report);
    file.insert(QStringLiteral("findings"), static_cast<qint64>(report.findings));
    file.insert(QStringLiteral("reported"), static_cast<qint64>(report.findings - report.hidden));
    file.insert(QStringLiteral("suppressed"), hidden.inSource);
    file.insert(QStringLiteral("baselined"), hidden.baseline);
    file.insert(QStringLiteral("assessment"), PlainLines(report.assessment.text));
    return file;
}

namespace {

QByteArray JsonReport(const QList<FileReport>& reports, SettingsTexts& texts)
{
    QJsonArray files;
    qint64 findings = 0;
    qint64 reported = 0;
    HiddenCounts hidden;
    int errors = 0;
    int errorsBaselined = 0;
    for (const FileReport& report : reports) {
        files.append(JsonFileObject(report, texts));
        errorsBaselined += report.baselined ? 1 : 0;
        findings += report.findings;
        reported += report.findings - report.hidden;
        const HiddenCounts counts = CountHidden(report);
        hidden.inSource += counts.inSource;
        hidden.baseline += counts.baseline;
        errors += report.ok ? 0 : 1;
    }
    QJsonObject root{
        {QStringLiteral("tool"), QJsonObject{{QStringLiteral("name"), QStringLiteral("veltro-check")},
                                             {QStringLiteral("version"), QStringLiteral(VELTRO_VERSION)}}},
        {QStringLiteral("configuration"), texts.configuration},
        {QStringLiteral("files"), files},
        // Every finding, then how many of them are reported, suppressed in the source and baselined;
        // every file not analysed, then how many of them the baseline lists.
        {QStringLiteral("summary"), QJsonObject{{QStringLiteral("files"), static_cast<int>(reports.size())},
                                                {QStringLiteral("errors"), errors},
                                                {QStringLiteral("errorsBaselined"), errorsBaselined},
                                                {QStringLiteral("findings"), findings},
                                                {QStringLiteral("reported"), reported},
                                                {QStringLiteral("suppressed"), hidden.inSource},
                                                {QStringLiteral("baselined"), hidden.baseline}}},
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
        errors_ += report.ok ? 0 : 1;
        errorsBaselined_ += report.baselined ? 1 : 0;
        findings_ += report.findings;
        reported_ += report.findings - report.hidden;
        const HiddenCounts hidden = CountHidden(report);
        inSource_ += hidden.inSource;
        baselined_ += hidden.baseline;
        ++files_;
        return JsonArrayElements(JsonReport({report}, texts_), "files");
    }

    QByteArray Frame(qsizetype* start, qsizetype* end) override
    {
        QByteArray frame = JsonReport({}, texts_);
        const auto count = [&frame](const char* key, qint64 value) {
            frame.replace(QByteArray("\"") + key + "\": 0",
                          QByteArray("\"") + key + "\": " + QByteArray::number(value));
        };
        count("errors", errors_);
        count("errorsBaselined", errorsBaselined_);
        count("files", files_);
        count("findings", findings_);
        count("reported", reported_);
        count("suppressed", inSource_);
        count("baselined", baselined_);
        JsonArrayBody(frame, "files", start, end);
        return frame;
    }

private:
    SettingsTexts& texts_;
    int errors_ = 0;
    int errorsBaselined_ = 0;
    int files_ = 0;
    qint64 findings_ = 0;
    qint64 reported_ = 0;
    qint64 inSource_ = 0;
    qint64 baselined_ = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonWriter(const ReportContext& context)
{
    return std::make_unique<SpooledReport>(context.out, std::make_unique<JsonDocument>(*context.texts), kJsonElements);
}
