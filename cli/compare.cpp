#include "compare.h"

#include "file_policy.h"
#include "merge.h"

#include <QFile>

QString FindingIdentity(const QString& path, const PlainFinding& finding)
{
    // As the baseline knows a finding: a whole-file one by its item alone (its message quotes a
    // measure that any added line moves).
    const QString sep(QChar(0x1F));
    if (finding.line <= 0)
        return path + sep + QString::number(finding.item) + sep + QStringLiteral("file");
    return path + sep + QString::number(finding.item) + sep + finding.message + sep + finding.lineText.simplified();
}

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
    if (!ReadJsonReport(bytes, &reports, &configuration, error, &run->version))
        return false;
    run->file = file;
    for (const FileReport& report : reports) {
        if (run->files.contains(report.file.display)) {
            *error = QStringLiteral("%1 が 2 度記録されています").arg(report.file.display);
            return false;
        }
        PreviousFile previous;
        previous.ok = report.ok;
        previous.score = report.score.score;
        QStringList lines;
        for (const ItemReport& item : report.items)
            for (const Finding& finding : item.findings)
                if (finding.hidden == Hidden::No)
                    previous.findings.append({item.number, finding.line, finding.message,
                                              finding.line > 0 ? report.lines.value(finding.line) : QString(),
                                              Hidden::No});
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
    // Each previous finding answers for one finding of this run with its identity.
    QHash<QString, QList<qsizetype>> open;
    if (found != previous.files.constEnd())
        for (qsizetype i = 0; i < found->findings.size(); ++i)
            open[FindingIdentity(change.path, found->findings[i])].append(i);
    QList<bool> matched(found != previous.files.constEnd() ? found->findings.size() : 0, false);
    for (const PlainFinding& finding : findings) {
        if (finding.hidden != Hidden::No)
            continue;
        auto slot = open.find(FindingIdentity(change.path, finding));
        if (slot != open.end() && !slot->isEmpty()) {
            matched[slot->takeFirst()] = true;
            continue;
        }
        change.added.append(finding);
    }
    for (qsizetype i = 0; i < matched.size(); ++i)
        if (!matched[i])
            change.fixed.append(found->findings[i]);
    return change;
}
