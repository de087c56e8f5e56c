// reviewdog's diagnostic result (rdjson): a diagnostic per reported finding, its item as the code.
#include "formats.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* DiagnosticSeverity(Weight weight)
{
    return weight == Weight::High ? "ERROR" : weight == Weight::Medium ? "WARNING" : "INFO";
}

class RdjsonWriter : public ReportWriter {
public:
    explicit RdjsonWriter(const ReportContext& context)
        : stream_(context.out, "{\n  \"source\": {\"name\": \"veltro\"},\n  \"diagnostics\": [\n", kJsonElements,
                  "  ]\n}\n"),
          helpPage_(context.texts->helpPage)
    {
    }

    // Suppressed and baselined findings are left out: the format cannot mark them. A file that
    // could not be analysed is no diagnostic of the code; the run reports it and fails.
    void Add(const FileReport& report) override
    {
        const QString path = ReportPath(report.file);
        ForEachReported(report, [&](int item, const Finding& finding) {
            QJsonObject code{{QStringLiteral("value"), QStringLiteral("V%1").arg(item)}};
            if (!helpPage_.isEmpty())
                code.insert(QStringLiteral("url"), helpPage_ + QStringLiteral("#item-%1").arg(item));
            const QJsonObject diagnostic{
                {QStringLiteral("message"), finding.message.trimmed()},
                {QStringLiteral("location"),
                 QJsonObject{{QStringLiteral("path"), path},
                             {QStringLiteral("range"),
                              QJsonObject{{QStringLiteral("start"),
                                           QJsonObject{{QStringLiteral("line"), ShownLine(finding)}}}}}}},
                {QStringLiteral("severity"), QString::fromLatin1(DiagnosticSeverity(ClassOf(item).weight))},
                {QStringLiteral("code"), code}};
            stream_.Add("    " + QJsonDocument(diagnostic).toJson(QJsonDocument::Compact));
        });
    }
    bool Finish() override { return stream_.Finish(); }

private:
    EntryStream stream_;
    QString helpPage_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeRdjsonWriter(const ReportContext& context)
{
    return std::make_unique<RdjsonWriter>(context);
}
