// GitLab Code Quality (the Code Climate issue subset GitLab reads): a JSON array with an issue
// per reported finding. GitLab shows one issue of each fingerprint, so the fingerprint is the
// finding's identity, occurrence included.
#include "finding_identity.h"
#include "formats.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char* CodeQualitySeverity(Weight weight)
{
    return weight == Weight::High ? "critical" : weight == Weight::Medium ? "major" : "minor";
}

class CodeQualityWriter : public ReportWriter {
public:
    explicit CodeQualityWriter(const ReportContext& context) : stream_(context.out, "[\n", kJsonElements, "]\n") {}

    // Suppressed and baselined findings are left out: the format cannot mark them. A file that
    // could not be analysed is no issue of the code; the run reports it and fails.
    void Add(const FileReport& report) override
    {
        const QString path = ReportPath(report.file);
        const QList<FindingIdentity> identities = IdentitiesOf(path, report);
        qsizetype k = 0;
        for (const ItemReport& item : report.items) {
            const ItemClass itemClass = ClassOf(item.number);
            for (const Finding& finding : item.findings) {
                const FindingIdentity& identity = identities[k++];
                if (finding.hidden != Hidden::No)
                    continue;
                const QJsonObject issue{
                    {QStringLiteral("type"), QStringLiteral("issue")},
                    {QStringLiteral("check_name"), QStringLiteral("V%1").arg(item.number)},
                    {QStringLiteral("description"), finding.message.trimmed()},
                    {QStringLiteral("categories"), QJsonArray{QString::fromLatin1(itemClass.category)}},
                    {QStringLiteral("fingerprint"), identity.Fingerprint()},
                    {QStringLiteral("severity"), QString::fromLatin1(CodeQualitySeverity(itemClass.weight))},
                    {QStringLiteral("location"),
                     QJsonObject{
                         {QStringLiteral("path"), path},
                         {QStringLiteral("lines"), QJsonObject{{QStringLiteral("begin"), ShownLine(finding)}}}}}};
                stream_.Add("  " + QJsonDocument(issue).toJson(QJsonDocument::Compact));
            }
        }
    }
    bool Finish() override { return stream_.Finish(); }

private:
    EntryStream stream_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeCodeQualityWriter(const ReportContext& context)
{
    return std::make_unique<CodeQualityWriter>(context);
}
