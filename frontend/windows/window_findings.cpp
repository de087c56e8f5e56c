#include "window_findings.h"

#include "resultfile.h"
#include "tables.h"

#include <QRegularExpression>

QList<SourceFinding> ResultFindings()
{
    QStringList lines;
    ReadResultLines(ResultFilePath(), 0, &lines);
    static const QRegularExpression header(QStringLiteral("【 解析番号: (\\d+) 】"));
    QList<SourceFinding> findings;
    int item = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = header.match(line);
        int lineNo;
        if (match.hasMatch())
            item = match.captured(1).toInt();
        else if (FindingLineNumber(line, &lineNo))
            findings.append({item, lineNo, line.trimmed()});
    }
    return findings;
}

QStringList NgBlocksOnly(const QStringList& lines)
{
    // A block runs from the empty line before its header through its separator.
    QStringList kept;
    QStringList block;
    auto flush = [&] {
        if (block.filter(QStringLiteral("[NG]")).size() > 0)
            kept += block;
        block.clear();
    };
    for (const QString& line : lines) {
        block.append(line);
        if (line.contains(QLatin1String("-------")))
            flush();
    }
    flush();
    return kept;
}
