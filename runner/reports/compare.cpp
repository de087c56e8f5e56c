/*
 * Loads a previous JSON report as per-path finding identities and compares one file of this run
 * against it. LoadPreviousRun replays FindingIdentities over every finding, hidden ones included.
 * CompareFile replays this run's full list the same way, so occurrence numbers line up, and only
 * findings that are not hidden are stored and compared. CompareFile marks each stored identity it
 * meets again and lists unmatched current findings as added; stored ones left unmarked become
 * fixed.
 */
#include "compare.h"

#include "file_policy.h"
#include "finding_identity.h"
#include "json_report.h"

#include <QFile>

namespace {

// Joins key and occurrence into one hash key: the first and second findings with one key give key,
// separator, "0" and key, separator, "1".
QString Whole(const FindingIdentity& identity)
{
    return identity.key + QChar(0x1F) + QString::number(identity.occurrence);
}

}  // namespace

bool LoadPreviousRun(const QString& file, PreviousRun* run, QString* error)
{
    QByteArray bytes;
    QString reason;
    if (!ReadDataFile(QFile::encodeName(file), kReportFileLimit, &bytes, &reason)) {
        *error = QStringLiteral("読めません: ") + reason;
        return false;
    }
    QList<FileReport> reports;
    QString configuration;
    // run->version receives whatever version the report states, so reports of any version load.
    if (!ReadJsonReport(bytes, &reports, &configuration, error, &run->version))
        return false;
    run->file = file;
    for (const FileReport& report : reports) {
        // A path listed twice would make one entry overwrite the other, so the report is refused.
        if (run->files.contains(report.file.display)) {
            *error = QStringLiteral("%1 が 2 度記録されています").arg(report.file.display);
            return false;
        }
        PreviousFile previous;
        previous.ok = report.ok;
        previous.score = report.score.score;
        // Occurrences count every finding, as in the run that wrote the report.
        FindingIdentities identities(report.file.display);
        for (const ItemReport& item : report.items)
            for (const Finding& finding : item.findings) {
                // report.lines holds only the text the report carried; a line it lacks gives empty
                // text.
                const QString text = finding.line > 0 ? report.lines.value(finding.line) : QString();
                const FindingIdentity identity = identities.Next(item.number, finding.line, finding.message, text);
                // Next runs before the hidden check, so hidden findings still advance the
                // occurrence count.
                if (finding.hidden != Hidden::No)
                    continue;
                previous.findings.append({item.number, finding.line, finding.message, text, Hidden::No});
                previous.identities.append(Whole(identity));
            }
        run->files.insert(report.file.display, previous);
        run->order.append(report.file.display);
    }
    return true;
}

FileChange CompareFile(const PreviousRun& previous, const FileReport& report, const QList<PlainFinding>& findings,
                       int index)
{
    FileChange change;
    change.index = index;
    change.path = report.file.display;
    change.now = report.ok;
    change.scoreNow = report.score.score;
    const auto found = previous.files.constFind(report.file.display);
    if (found != previous.files.constEnd()) {
        change.before = found->ok;
        change.scoreBefore = found->score;
    }
    QHash<QString, qsizetype> before;
    // For a file the previous run lacks, before stays empty and matched has no entries, so the
    // fixed loop below never dereferences found.
    if (found != previous.files.constEnd())
        for (qsizetype i = 0; i < found->identities.size(); ++i)
            before.insert(found->identities[i], i);
    QList<bool> matched(before.size(), false);
    FindingIdentities identities(change.path);
    for (const PlainFinding& finding : findings) {
        const QString identity = Whole(identities.Next(finding.item, finding.line, finding.message, finding.lineText));
        if (finding.hidden != Hidden::No)
            continue;
        const auto same = before.constFind(identity);
        // Identities are unique in before, so one current finding marks at most one previous
        // finding.
        if (same != before.constEnd())
            matched[*same] = true;
        else
            change.added.append(finding);
    }
    // Indexes follow previous.identities, which run parallel to previous.findings.
    for (qsizetype i = 0; i < matched.size(); ++i)
        if (!matched[i])
            change.fixed.append(found->findings[i]);
    return change;
}
