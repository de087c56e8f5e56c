// SARIF 2.1.0 for code-scanning tools: a rule per item of the run, a result per finding, and
// each file's error or notices as a notification of the run.
#include "finding_identity.h"
#include "formats.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include "advice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

QString ArtifactUri(const QByteArray& absolutePath)
{
    QList<QByteArray> here = QFile::encodeName(QDir::currentPath()).split('/');
    QList<QByteArray> there = absolutePath.split('/');
    here.removeAll(QByteArray());
    there.removeAll(QByteArray());
    qsizetype common = 0;
    while (common < here.size() && common < there.size() && here[common] == there[common])
        ++common;
    QStringList parts;
    for (qsizetype up = common; up < here.size(); ++up)
        parts.append(QStringLiteral(".."));
    for (qsizetype down = common; down < there.size(); ++down)
        parts.append(QString::fromLatin1(there[down].toPercentEncoding()));
    return parts.join(QLatin1Char('/'));
}

namespace {

const QString kSourceRoot = QStringLiteral("%SRCROOT%");

// Inside the current folder: relative to %SRCROOT%, so that a report made in a checkout
// reads the same wherever the checkout lies. Outside it: the file's absolute URI. Both are
// built from the name's bytes, so that a name that is not UTF-8 still leads to its file.
QJsonObject ArtifactLocation(const InputFile& file)
{
    const QByteArray path = file.bytes.isEmpty() ? QFile::encodeName(file.absolute) : file.bytes;
    const QString uri = ArtifactUri(path);
    if (uri.startsWith(QLatin1String("../")) || uri == QLatin1String(".."))
        // Each path segment keeps what RFC 3986 allows in it (sub-delims, ":" and "@").
        return QJsonObject{
            {QStringLiteral("uri"), QString::fromLatin1("file://" + path.toPercentEncoding("/!$&'()*+,;=:@"))}};
    return QJsonObject{{QStringLiteral("uri"), uri}, {QStringLiteral("uriBaseId"), kSourceRoot}};
}

QJsonObject Location(const InputFile& file, int line)
{
    QJsonObject physical{{QStringLiteral("artifactLocation"), ArtifactLocation(file)}};
    if (line > 0)
        physical.insert(QStringLiteral("region"), QJsonObject{{QStringLiteral("startLine"), line}});
    return QJsonObject{{QStringLiteral("physicalLocation"), physical}};
}

// The finding's identity (finding_identity.h), so that code scanning knows a finding again
// after lines moved: the same digest as the baseline's matching and GitLab's fingerprint.
const QString kFingerprintKey = QStringLiteral("veltroFinding/v1");

QJsonArray SarifResults(const FileReport& report, const QHash<int, int>& ruleIndex)
{
    QJsonArray results;
    const QList<FindingIdentity> identities = IdentitiesOf(ReportPath(report.file), report);
    qsizetype k = 0;
    for (const ItemReport& item : report.items) {
        for (const Finding& finding : item.findings) {
            QJsonObject result{
                {QStringLiteral("ruleId"), QStringLiteral("V%1").arg(item.number)},
                {QStringLiteral("level"), QStringLiteral("warning")},
                {QStringLiteral("message"), QJsonObject{{QStringLiteral("text"), finding.message}}},
                {QStringLiteral("locations"), QJsonArray{Location(report.file, finding.line)}},
                {QStringLiteral("partialFingerprints"), QJsonObject{{kFingerprintKey, identities[k++].Fingerprint()}}}};
            if (ruleIndex.contains(item.number))
                result.insert(QStringLiteral("ruleIndex"), ruleIndex.value(item.number));
            // A baseline lives outside the source: SARIF's "external" kind.
            if (finding.hidden != Hidden::No)
                result.insert(QStringLiteral("suppressions"),
                              QJsonArray{QJsonObject{{QStringLiteral("kind"), finding.hidden == Hidden::InSource
                                                                                  ? QStringLiteral("inSource")
                                                                                  : QStringLiteral("external")}}});
            results.append(result);
        }
    }
    return results;
}

QHash<int, int> SarifRuleIndex(const AnalysisRequest& request)
{
    QHash<int, int> ruleIndex;
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0; ++i)
        if (!ruleIndex.contains(static_cast<int>(request.ItemNo[i])))
            ruleIndex.insert(static_cast<int>(request.ItemNo[i]), static_cast<int>(ruleIndex.size()));
    return ruleIndex;
}

QByteArray SarifReport(const QList<FileReport>& reports, SettingsTexts& texts, const AnalysisRequest& request)
{
    QJsonArray rules;
    QHash<int, int> ruleIndex;
    for (int i = 0; i < VELTRO_MAX_ITEMS && request.ItemNo[i] != 0; ++i) {
        const int item = static_cast<int>(request.ItemNo[i]);
        if (ruleIndex.contains(item))
            continue;
        ruleIndex.insert(item, static_cast<int>(rules.size()));
        const QString name = texts.DisplayName(item);
        const ItemClass itemClass = ClassOf(item);
        QJsonArray tags{QStringLiteral("veltro"), QString::fromLatin1(itemClass.quality).toLower()};
        if (!itemClass.page.isEmpty())
            tags.append(itemClass.page);
        QJsonObject rule{{QStringLiteral("id"), QStringLiteral("V%1").arg(item)},
                         {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("V%1").arg(item) : name},
                         {QStringLiteral("shortDescription"), QJsonObject{{QStringLiteral("text"), name}}},
                         {QStringLiteral("fullDescription"),
                          QJsonObject{{QStringLiteral("text"), QStringLiteral("解析番号 %1: %2").arg(item).arg(name)}}},
                         {QStringLiteral("properties"), QJsonObject{{QStringLiteral("tags"), tags}}}};
        const QString advice = AdviceText(item);
        if (!advice.isEmpty())
            rule.insert(QStringLiteral("help"), QJsonObject{{QStringLiteral("text"), advice}});
        // Only an absolute URI that leads somewhere: the help page this veltro-check has.
        if (!texts.helpPage.isEmpty())
            rule.insert(QStringLiteral("helpUri"), texts.helpPage + QStringLiteral("#item-%1").arg(item));
        rules.append(rule);
    }

    QJsonArray results;
    QJsonArray notifications;
    bool failed = false;
    for (const FileReport& report : reports) {
        for (const QString& notice : report.notices)
            notifications.append(QJsonObject{{QStringLiteral("level"), QStringLiteral("warning")},
                                             {QStringLiteral("message"), QJsonObject{{QStringLiteral("text"), notice}}},
                                             {QStringLiteral("locations"), QJsonArray{Location(report.file, 0)}}});
        if (!report.ok) {
            // A failure the baseline lists fails no run.
            failed = failed || !report.baselined;
            notifications.append(QJsonObject{
                {QStringLiteral("level"), report.baselined ? QStringLiteral("warning") : QStringLiteral("error")},
                {QStringLiteral("message"), QJsonObject{{QStringLiteral("text"), report.message}}},
                {QStringLiteral("locations"), QJsonArray{Location(report.file, 0)}}});
            continue;
        }
        for (const QJsonValue& result : SarifResults(report, ruleIndex))
            results.append(result);
    }

    QJsonObject invocation{{QStringLiteral("executionSuccessful"), !failed}};
    if (!notifications.isEmpty())
        invocation.insert(QStringLiteral("toolExecutionNotifications"), notifications);
    QJsonObject driver{{QStringLiteral("name"), QStringLiteral("Veltro")},
                       {QStringLiteral("version"), QStringLiteral(VELTRO_VERSION)},
                       {QStringLiteral("rules"), rules}};
    const QString here = QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/')).toString(QUrl::FullyEncoded);
    QJsonObject run{
        {QStringLiteral("tool"), QJsonObject{{QStringLiteral("driver"), driver}}},
        {QStringLiteral("originalUriBaseIds"), QJsonObject{{kSourceRoot, QJsonObject{{QStringLiteral("uri"), here}}}}},
        {QStringLiteral("invocations"), QJsonArray{invocation}},
        {QStringLiteral("results"), results}};
    QJsonObject root{{QStringLiteral("$schema"), QStringLiteral("https://json.schemastore.org/sarif-2.1.0.json")},
                     {QStringLiteral("version"), QStringLiteral("2.1.0")},
                     {QStringLiteral("runs"), QJsonArray{run}}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The results come file by file at the depth of run/results; the frame is the document of the
// files that failed or had notices, which give the notifications and no results.
class SarifDocument : public SpooledDocument {
public:
    SarifDocument(SettingsTexts& texts, const AnalysisRequest& items)
        : texts_(texts),
          items_(items),
          ruleIndex_(SarifRuleIndex(items))
    {
    }

    QByteArray Part(const FileReport& report, int) override
    {
        QByteArray part;
        // At the depth of run/results in the document: four levels.
        const QJsonArray results = report.ok ? SarifResults(report, ruleIndex_) : QJsonArray();
        for (const QJsonValue& result : results) {
            const QByteArray text = QJsonDocument(result.toObject()).toJson(QJsonDocument::Indented).chopped(1);
            if (!part.isEmpty())
                part += ",\n";
            part += "                " + QByteArray(text).replace("\n", "\n                ");
        }
        if (!report.ok || !report.notices.isEmpty())
            kept_.append(OutlineOf(report));  // errors and notices are few
        return part;
    }

    QByteArray Frame(qsizetype* start, qsizetype* end) override
    {
        QByteArray frame = SarifReport(kept_, texts_, items_);
        JsonArrayBody(frame, "results", start, end);
        return frame;
    }

private:
    SettingsTexts& texts_;
    AnalysisRequest items_;
    QHash<int, int> ruleIndex_;
    QList<FileReport> kept_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeSarifWriter(const ReportContext& context)
{
    return std::make_unique<SpooledReport>(context.out, std::make_unique<SarifDocument>(*context.texts, context.items),
                                           kJsonElements);
}
