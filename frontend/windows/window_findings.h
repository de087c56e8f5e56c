// The findings of the last analysis, taken from the one reader of the result file: the
// viewer's margin marks and F8, and the detail list in line order.
#ifndef VELTRO_WINDOW_FINDINGS_H
#define VELTRO_WINDOW_FINDINGS_H

#include "veltro.h"

#include <QList>
#include <QString>

struct SourceFinding {
    int item;      // the block's item number
    int line;      // source line, from 1; 0 for a verdict on the whole file
    QString text;  // the finding's line of the result file, trimmed
    QString raw;   // the same line as written
};

// The findings with a source line of the result file at ResultFilePath() for `request`, in
// file order; empty when it cannot be read.
QList<SourceFinding> ResultFindings(const AnalysisRequest& request);

// Every finding of `itemNo` (0: of every item), verdicts on the whole file included, by line:
// those first, then line by line, the items of one line in request order. False when the
// result file cannot be read.
bool FindingsByLine(const AnalysisRequest& request, int itemNo, QList<SourceFinding>* findings);

#endif
