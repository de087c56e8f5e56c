// JSON and SARIF: both are built as JSON documents from the same reports.
#include "formats.h"

#include "advice.h"
#include "finding_list.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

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

QJsonObject FileObject(const FileReport& report, SettingsTexts& texts)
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

}  // namespace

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

QByteArray JsonReport(const QList<FileReport>& reports, SettingsTexts& texts)
{
    QJsonArray files;
    qint64 findings = 0;
    qint64 reported = 0;
    HiddenCounts hidden;
    int errors = 0;
    for (const FileReport& report : reports) {
        files.append(FileObject(report, texts));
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
        // Every finding, then how many of them are reported, suppressed in the source and baselined.
        {QStringLiteral("summary"), QJsonObject{{QStringLiteral("files"), static_cast<int>(reports.size())},
                                                {QStringLiteral("errors"), errors},
                                                {QStringLiteral("findings"), findings},
                                                {QStringLiteral("reported"), reported},
                                                {QStringLiteral("suppressed"), hidden.inSource},
                                                {QStringLiteral("baselined"), hidden.baseline}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QJsonArray SarifResults(const FileReport& report, const QHash<int, int>& ruleIndex)
{
    QJsonArray results;
    for (const ItemReport& item : report.items) {
        for (const Finding& finding : item.findings) {
            QJsonObject result{{QStringLiteral("ruleId"), QStringLiteral("V%1").arg(item.number)},
                               {QStringLiteral("level"), QStringLiteral("warning")},
                               {QStringLiteral("message"), QJsonObject{{QStringLiteral("text"), finding.message}}},
                               {QStringLiteral("locations"), QJsonArray{Location(report.file, finding.line)}}};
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
        QJsonObject rule{{QStringLiteral("id"), QStringLiteral("V%1").arg(item)},
                         {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("V%1").arg(item) : name},
                         {QStringLiteral("shortDescription"), QJsonObject{{QStringLiteral("text"), name}}}};
        const QString advice = AdviceText(item);
        if (!advice.isEmpty())
            rule.insert(QStringLiteral("help"), QJsonObject{{QStringLiteral("text"), advice}});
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
            failed = true;
            notifications.append(
                QJsonObject{{QStringLiteral("level"), QStringLiteral("error")},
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
