#include "report_spool.h"

#include "finding_list.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Where the elements of the array `key` lie in an indented JSON document: from after
// `"key": [` and its line end to the start of the closing bracket's line.
bool ArrayBody(const QByteArray& doc, const QByteArray& key, qsizetype* start, qsizetype* end)
{
    const QByteArray open = "\"" + key + "\": [\n";
    const qsizetype at = doc.indexOf(open);
    if (at < 0)
        return false;
    const qsizetype lineStart = doc.lastIndexOf('\n', at) + 1;
    const QByteArray close = "\n" + QByteArray(at - lineStart, ' ') + "]";
    *start = at + open.size();
    *end = doc.indexOf(close, *start - 1) + 1;
    return *end > 0;
}

QByteArray Elements(const QByteArray& doc, const QByteArray& key)
{
    qsizetype start = 0, end = 0;
    return ArrayBody(doc, key, &start, &end) && end - 1 > start ? doc.mid(start, end - 1 - start) : QByteArray();
}

// What the HTML index and the SARIF notifications need of a file: no items, no texts.
FileReport Frame(const FileReport& report)
{
    FileReport small;
    small.file = report.file;
    small.ok = report.ok;
    small.statusName = report.statusName;
    small.message = report.message;
    small.notices = report.notices;
    small.score = report.score;
    small.findings = report.findings;
    return small;
}

}  // namespace

ReportSpool::ReportSpool(OutputFormat format, SettingsTexts& texts, const AnalysisRequest& rules)
    : format_(format),
      texts_(texts),
      rules_(rules),
      spool_(QDir::tempPath() + QStringLiteral("/veltro-check-report-XXXXXX")),
      ruleIndex_(SarifRuleIndex(rules))
{
    ok_ = spool_.open();
    // Read back through its descriptor alone: nameless, it is never left behind, however the run ends.
    if (ok_)
        QFile::remove(spool_.fileName());
}

bool ReportSpool::Add(const FileReport& report)
{
    QByteArray part;
    switch (format_) {
    case OutputFormat::Json:
        part = Elements(JsonReport({report}, texts_), "files");
        errors_ += report.ok ? 0 : 1;
        findings_ += report.findings;
        reported_ += report.findings - report.hidden;
        inSource_ += CountHidden(report).inSource;
        baselined_ += CountHidden(report).baseline;
        break;
    case OutputFormat::Sarif:
        // At the depth of run/results in the document: four levels.
        for (const QJsonValue& result : SarifResults(report, ruleIndex_)) {
            const QByteArray text = QJsonDocument(result.toObject()).toJson(QJsonDocument::Indented).chopped(1);
            if (!part.isEmpty())
                part += ",\n";
            part += "                " + QByteArray(text).replace("\n", "\n                ");
        }
        if (!report.ok || !report.notices.isEmpty())
            kept_.append(Frame(report));  // notifications of the run: errors and notices are few
        break;
    default:
        part = HtmlFileSection(report, count_, texts_).toUtf8();
        kept_.append(Frame(report));  // a row of the index
        break;
    }
    if (!part.isEmpty() && format_ != OutputFormat::Html && spool_.size() > 0)
        part.prepend(",\n");
    ok_ = ok_ && spool_.write(part) == part.size();
    ++count_;
    return ok_;
}

bool ReportSpool::Finish(std::FILE* out)
{
    QByteArray frame;
    qsizetype start = 0, end = 0;
    if (format_ == OutputFormat::Json) {
        // The frame of no files, with the run's counts in its summary.
        frame = JsonReport({}, texts_);
        const auto count = [&frame](const char* key, qint64 value) {
            frame.replace(QByteArray("\"") + key + "\": 0",
                          QByteArray("\"") + key + "\": " + QByteArray::number(value));
        };
        count("errors", errors_);
        count("files", count_);
        count("findings", findings_);
        count("reported", reported_);
        count("suppressed", inSource_);
        count("baselined", baselined_);
        ArrayBody(frame, "files", &start, &end);
    } else if (format_ == OutputFormat::Sarif) {
        frame = SarifReport(kept_, texts_, rules_);  // errors and notices only: notifications, no results
        ArrayBody(frame, "results", &start, &end);
    } else {
        frame = HtmlReport({}, texts_);
        start = end = frame.lastIndexOf("</body>");
        frame.insert(start, HtmlIndex(kept_).toUtf8());
        start = end = frame.lastIndexOf("</body>");
    }
    const auto put = [out](const char* data, qsizetype size) {
        return std::fwrite(data, 1, static_cast<size_t>(size), out) == static_cast<size_t>(size);
    };
    bool written = ok_ && spool_.flush() && put(frame.constData(), start);
    if (written && spool_.size() > 0) {
        spool_.seek(0);
        static char buffer[1 << 16];
        for (qint64 n; written && (n = spool_.read(buffer, sizeof buffer)) > 0;)
            written = put(buffer, n);
        if (format_ != OutputFormat::Html)
            written = written && put("\n", 1);
    }
    return written && put(frame.constData() + end, frame.size() - end);
}
