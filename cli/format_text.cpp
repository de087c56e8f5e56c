#include "formats.h"

QByteArray TextReport(const FileReport& report, bool ngOnly, bool nameFile)
{
    QString out;
    const QString path = report.file.display;
    if (ngOnly) {
        // The "path:line:" form that editors and CI logs turn into links.
        for (const ItemReport& item : report.items)
            for (const Finding& finding : item.findings)
                out += path + (finding.line > 0 ? QStringLiteral(":%1: ").arg(finding.line) : QStringLiteral(": ")) +
                       QStringLiteral("[item %1] %2\n").arg(item.number).arg(finding.message);
        if (report.ok)
            out += path + QStringLiteral(": score: %1\n").arg(report.score.score);
        else
            out += path + QStringLiteral(": error: ") + report.message + QLatin1Char('\n');
        return out.toUtf8();
    }
    // One file prints exactly its result file and score; several need to say whose they are.
    if (nameFile)
        out += QStringLiteral("file: ") + path + QLatin1Char('\n');
    QByteArray bytes = out.toUtf8() + report.resultText;
    if (report.ok)
        bytes += QStringLiteral("score: %1\n").arg(report.score.score).toUtf8();
    else
        bytes += (QStringLiteral("error: ") + report.message + QLatin1Char('\n')).toUtf8();
    return bytes;
}
