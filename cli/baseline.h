// Findings known today, so that a check fails only on new ones. A finding is known by its
// path (relative to the baseline file's folder), item, message and its line's text with
// blanks collapsed, so lines inserted above it do not bring it back; a whole-file finding by
// path and item. Each recorded finding answers for one finding of a run.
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
    bool Save(const QList<QByteArray>& guarded, QString* error) const;

private:
    static QString Key(const QString& path, int item, int line, const QString& message, const QString& text);
    QString file_;
    QDir folder_;
    QHash<QString, int> known_;
    QJsonArray recorded_;
};

#endif
