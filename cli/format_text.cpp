#include "finding_list.h"
#include "formats.h"

void WriteTextReport(std::FILE* file, const FileReport& report, bool ngOnly, bool nameFile)
{
    const auto put = [file](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file);
    };
    QString out;
    const QString path = report.file.display;
    if (ngOnly) {
        // The "path:line:" form that editors and CI logs turn into links.
        for (const ItemReport& item : report.items)
            for (const Finding& finding : item.findings)
                if (finding.hidden == Hidden::No)
                    out += path + (finding.line > 0 ? QStringLiteral(":%1: ").arg(finding.line) : QStringLiteral(": ")) +
                       QStringLiteral("[item %1] %2\n").arg(item.number).arg(finding.message);
        if (report.ok)
            out += path + QStringLiteral(": score: %1\n").arg(report.score.score);
        else
            out += path + QStringLiteral(": error: ") + report.message + QLatin1Char('\n');
        put(out.toUtf8());
        return;
    }
    // One file prints exactly its result file and score; several need to say whose they are.
    if (nameFile)
        out += QStringLiteral("file: ") + path + QLatin1Char('\n');
    // The result text, most of the bytes, goes out as it is, without a copy.
    put(out.toUtf8());
    put(VisibleResultText(report));
    if (report.ok)
        put(QStringLiteral("score: %1\n").arg(report.score.score).toUtf8());
    else
        put((QStringLiteral("error: ") + report.message + QLatin1Char('\n')).toUtf8());
}
