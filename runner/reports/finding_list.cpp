/*
 * Flattens a report's findings into a list in item-then-finding order, copies hidden marks back
 * from such a list, and counts or strips the hidden findings. MarkHidden pairs the list and the
 * report by position, so the list must come from PlainFindings over the same report. ReportSummary
 * adds up the totals that the JSON summary is checked against.
 */
#include "finding_list.h"

#include <QSet>

QList<PlainFinding> PlainFindings(const FileReport& report, const QStringList& lines)
{
    QList<PlainFinding> list;
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings) {
            const bool inFile = finding.line > 0 && finding.line <= lines.size();
            list.append({item.number, finding.line, finding.message, inFile ? lines[finding.line - 1] : QString(),
                         finding.hidden});
        }
    return list;
}

void MarkHidden(FileReport* report, const QList<PlainFinding>& findings)
{
    qsizetype k = 0;
    report->hidden = 0;
    for (ItemReport& item : report->items)
        for (Finding& finding : item.findings) {
            // If the report has more findings than the list, the extra ones are marked not hidden.
            finding.hidden = k < findings.size() ? findings[k++].hidden : Hidden::No;
            report->hidden += finding.hidden != Hidden::No ? 1 : 0;
        }
}

HiddenCounts CountHidden(const FileReport& report)
{
    HiddenCounts counts;
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings) {
            counts.inSource += finding.hidden == Hidden::InSource ? 1 : 0;
            counts.baseline += finding.hidden == Hidden::Baseline ? 1 : 0;
        }
    return counts;
}

QByteArray VisibleResultText(const FileReport& report)
{
    // With nothing hidden, the text is returned unchanged.
    if (report.hidden == 0)
        return report.resultText;
    // The reader names the line each finding came from; those lines are left out.
    QSet<int> drop;
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings)
            if (finding.hidden != Hidden::No)
                drop.insert(finding.rawIndex);
    QByteArray out;
    const QList<QByteArray> lines = report.resultText.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (!drop.contains(i)) {
            out += lines[i];
            out += '\n';
        }
    // A '\n' follows every kept line, so the last one is removed. Text that ended with a line end
    // keeps it through the empty last piece: "a\nb\n" splits into three pieces and comes back as
    // "a\nb\n".
    out.chop(1);  // split gave one piece more than there were line ends
    return out;
}

void ReportSummary::Add(const FileReport& report)
{
    ++files;
    errors += report.ok ? 0 : 1;
    errorsBaselined += report.baselined ? 1 : 0;
    findings += report.findings;
    // Subtracts every hidden finding, whether it was suppressed in the source or by the baseline.
    reported += report.findings - report.hidden;
    const HiddenCounts hidden = CountHidden(report);
    suppressed += hidden.inSource;
    baselined += hidden.baseline;
}
