#include "finding_list.h"

#include "resultfile.h"

QList<PlainFinding> PlainFindings(const FileReport& report, const QStringList& lines)
{
    QList<PlainFinding> list;
    for (const ItemReport& item : report.items)
        for (const Finding& finding : item.findings) {
            const bool inFile = finding.line > 0 && finding.line <= lines.size();
            list.append({item.number, finding.line, finding.message,
                         inFile ? lines[finding.line - 1] : QString(), finding.hidden});
        }
    return list;
}

void MarkHidden(FileReport* report, const QList<PlainFinding>& findings)
{
    qsizetype k = 0;
    report->hidden = 0;
    for (ItemReport& item : report->items)
        for (Finding& finding : item.findings) {
            finding.hidden = k < findings.size() ? findings[k++].hidden : Hidden::No;
            report->hidden += finding.hidden != Hidden::No ? 1 : 0;
        }
}

QByteArray VisibleResultText(const FileReport& report)
{
    if (report.hidden == 0)
        return report.resultText;
    // A finding line is recognised by its text: the block's item has a hidden finding whose
    // line number and message the result line carries. Equal lines hide as many times as hidden.
    QByteArray out;
    const QByteArray headerMark = QStringLiteral("【 解析番号: ").toUtf8();
    const ItemReport* current = nullptr;
    QList<const Finding*> pending;
    for (const QByteArray& line : report.resultText.split('\n')) {
        const qsizetype mark = line.indexOf(headerMark);
        if (mark >= 0) {
            const int number = line.mid(mark + headerMark.size()).split(' ').value(0).toInt();
            current = nullptr;
            pending.clear();
            for (const ItemReport& item : report.items)
                if (item.number == number) {
                    current = &item;
                    for (const Finding& finding : item.findings)
                        if (finding.hidden != Hidden::No)
                            pending.append(&finding);
                }
        } else if (current && !pending.isEmpty() && line.contains("[NG]")) {
            const QString text = QString::fromUtf8(line);
            int number = 0;
            if (!FindingLineNumber(text, &number))
                number = 0;
            bool drop = false;
            for (qsizetype i = 0; i < pending.size() && !drop; ++i) {
                const Finding* f = pending[i];
                if (f->line == number && text.contains(f->message)) {
                    pending.removeAt(i);
                    drop = true;
                }
            }
            if (drop)
                continue;
        }
        out += line;
        out += '\n';
    }
    out.chop(1);  // split gave one piece more than there were line ends
    return out;
}
