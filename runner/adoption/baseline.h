// Findings known today, so that a check fails only on new ones. A finding is known by its
// identity (finding_identity.h), its path taken relative to the baseline file's folder, so lines
// inserted above it or inside its function do not bring it back. Each recorded finding answers
// for one finding of a run.
// A file that cannot be analysed for a reason in the source itself (the tokenizer's refusal, an
// encoding it cannot be read in) is known by its path, status and the refusal's kind, never its
// line, so an edit above it keeps it known: it is still reported, but fails no run.
#ifndef VELTRO_CLI_BASELINE_H
#define VELTRO_CLI_BASELINE_H

#include "finding_list.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QString>

class Baseline {
public:
    // The folder the recorded paths are relative to: the baseline file's.
    explicit Baseline(const QString& file);

    // Reads the file (a regular file within the reports' bound); false with *error set when it
    // cannot be read or is not a baseline.
    bool Load(QString* error);
    // Marks the findings of `absolutePath` that are recorded as Hidden::Baseline.
    void Apply(const QString& absolutePath, QList<PlainFinding>* findings);

    // Records the findings that are not hidden; Save writes them, sorted, through the one
    // writer, never onto one of `guarded`.
    void Record(const QString& absolutePath, const QList<PlainFinding>& findings);

    // A failed report the baseline lists for the same reason is marked baselined; a report that
    // the baseline lists for another reason, or that is now analysed, gets a notice saying so.
    void ApplyFailure(FileReport* report) const;
    // Records a failed report whose reason a baseline can hold.
    void RecordFailure(const FileReport& report);
    bool Save(const QList<QByteArray>& guarded, QString* error) const;

private:
    QString file_;
    QDir folder_;
    QHash<QString, int> known_;
    QJsonArray recorded_;
    QHash<QString, QString> knownFailures_;  // path, its status and refusal
    QJsonArray recordedFailures_;
};

#endif
