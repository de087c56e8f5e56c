// The findings of one file as a plain list, for what a team layers over the analysis:
// suppressions in the source, the baseline, and the reports that leave hidden findings out.
#ifndef VELTRO_CLI_FINDING_LIST_H
#define VELTRO_CLI_FINDING_LIST_H

#include "report.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PlainFinding {
    int item;
    int line;  // 0: the item judges the whole file
    QString message;
    QString lineText;  // the source line it points at; empty for whole-file findings
    Hidden hidden = Hidden::No;
};

// The report's findings in item order, each with its source line (lines[n - 1]).
QList<PlainFinding> PlainFindings(const FileReport& report, const QStringList& lines);

// Copies the hidden marks of a list from PlainFindings back into the report and counts them.
void MarkHidden(FileReport* report, const QList<PlainFinding>& findings);

// A report's hidden findings by why they are hidden.
struct HiddenCounts {
    qint64 inSource = 0;
    qint64 baseline = 0;
};
HiddenCounts CountHidden(const FileReport& report);

// The JSON report's summary, which merge checks a shard's against: every file, those not
// analysed and of them those the baseline lists; every finding, those reported, those suppressed
// in the source and those baselined.
struct ReportSummary {
    qint64 files = 0;
    qint64 errors = 0;
    qint64 errorsBaselined = 0;
    qint64 findings = 0;
    qint64 reported = 0;
    qint64 suppressed = 0;
    qint64 baselined = 0;
    void Add(const FileReport& report);
};

// The result text without the lines of hidden findings (the text report's body).
QByteArray VisibleResultText(const FileReport& report);

#endif
