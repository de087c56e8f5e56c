// SonarQube's generic external issue format as read from 10.3 on: a rule per item of the run
// (with its clean code attribute and impact) and an issue per reported finding.
#include "formats.h"
#include "output_formats.h"
#include "report.h"
#include "report_spool.h"

#include "advice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Maps a weight to SonarQube's impact severity: High gives "HIGH", Medium "MEDIUM", and any other
// weight "LOW".
const char* ImpactSeverity(Weight weight)
{
    return weight == Weight::High ? "HIGH" : weight == Weight::Medium ? "MEDIUM" : "LOW";
}

// The older fields, for servers that still show types and severities.
const char* RuleSeverity(Weight weight)
{
    return weight == Weight::High ? "CRITICAL" : weight == Weight::Medium ? "MAJOR" : "MINOR";
}

// Picks the older rule type from the item's software quality: "SECURITY" gives "VULNERABILITY",
// "RELIABILITY" gives "BUG", and any other quality, such as "MAINTAINABILITY", gives "CODE_SMELL".
const char* RuleType(const ItemClass& itemClass)
{
    const QLatin1String quality(itemClass.quality);
    return quality == QLatin1String("SECURITY")      ? "VULNERABILITY"
           : quality == QLatin1String("RELIABILITY") ? "BUG"
                                                     : "CODE_SMELL";
}

// Builds every byte of the document before the first issue: the whole "rules" array, then the
// opening of "issues". It reads the run's item numbers until the first zero or VELTRO_MAX_ITEMS,
// so every item must already be in the context when the writer is built.
QByteArray Head(const ReportContext& context)
{
    QJsonArray rules;
    QSet<int> seen;
    for (int i = 0; i < VELTRO_MAX_ITEMS && context.items.ItemNo[i] != 0; ++i) {
        const int item = static_cast<int>(context.items.ItemNo[i]);
        // An item listed twice in the request would otherwise give two rules with the same id.
        if (seen.contains(item))
            continue;
        seen.insert(item);
        const ItemClass itemClass = ClassOf(item);
        const QString name = context.texts->DisplayName(item);
        const QString advice = AdviceText(item);
        // The name falls back to the rule id, and the description falls back to the advice, then
        // the name, then the id. For item 12 with no display name and no advice, the id, name and
        // description are all "V12".
        rules.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("V%1").arg(item)},
                        {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("V%1").arg(item) : name},
                        {QStringLiteral("description"),
                         advice.isEmpty() ? (name.isEmpty() ? QStringLiteral("V%1").arg(item) : name) : advice},
                        {QStringLiteral("engineId"), QStringLiteral("veltro")},
                        {QStringLiteral("cleanCodeAttribute"), QString::fromLatin1(itemClass.attribute)},
                        {QStringLiteral("type"), QString::fromLatin1(RuleType(itemClass))},
                        {QStringLiteral("severity"), QString::fromLatin1(RuleSeverity(itemClass.weight))},
                        {QStringLiteral("impacts"),
                         QJsonArray{QJsonObject{
                             {QStringLiteral("softwareQuality"), QString::fromLatin1(itemClass.quality)},
                             {QStringLiteral("severity"), QString::fromLatin1(ImpactSeverity(itemClass.weight))}}}}});
    }
    // Each rule is one compact object on its own line, indented like the issues. With no rules the
    // array closes on the same line, as `"rules": [],`.
    QByteArray head = "{\n  \"rules\": [";
    for (qsizetype i = 0; i < rules.size(); ++i)
        head += (i ? ",\n    " : "\n    ") + QJsonDocument(rules[i].toObject()).toJson(QJsonDocument::Compact);
    head += rules.isEmpty() ? "],\n" : "\n  ],\n";
    return head + "  \"issues\": [\n";
}

// Writes the issues one by one through an EntryStream as each file's report arrives. Nothing is
// held back, because the head is complete at construction.
class SonarQubeWriter : public ReportWriter {
public:
    explicit SonarQubeWriter(const ReportContext& context)
        : stream_(context.out, Head(context), kJsonElements, "  ]\n}\n")
    {
    }

    // Suppressed and baselined findings are left out: the format cannot mark them. A file that
    // could not be analysed is no issue of the code; the run reports it and fails.
    void Add(const FileReport& report) override
    {
        // Relative to the current folder, or absolute outside it, so every issue of one file
        // carries the same path.
        const QString path = ReportPath(report.file);
        ForEachReported(report, [&](int item, const Finding& finding) {
            // The rule id uses the same "V" + item number form as the rules in the head, so each
            // issue refers to a rule listed there. The text range gives only a start line.
            const QJsonObject issue{{QStringLiteral("ruleId"), QStringLiteral("V%1").arg(item)},
                                    {QStringLiteral("primaryLocation"),
                                     QJsonObject{{QStringLiteral("message"), finding.message.trimmed()},
                                                 {QStringLiteral("filePath"), path},
                                                 {QStringLiteral("textRange"),
                                                  QJsonObject{{QStringLiteral("startLine"), ShownLine(finding)}}}}}};
            // The four spaces place the entry inside the "issues" array. The stream puts ",\n"
            // between entries and "\n" after the last one.
            stream_.Add("    " + QJsonDocument(issue).toJson(QJsonDocument::Compact));
        });
    }
    // If no issue was added, the stream writes the head here, then the closing bytes. It returns
    // false once any write has failed.
    bool Finish() override { return stream_.Finish(); }

private:
    EntryStream stream_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeSonarQubeWriter(const ReportContext& context)
{
    return std::make_unique<SonarQubeWriter>(context);
}
