// The findings of the last analysis with a source line (margin marks, F8), taken from the
// one reader of the result file.
#ifndef VELTRO_WINDOW_FINDINGS_H
#define VELTRO_WINDOW_FINDINGS_H

#include "veltro.h"

#include <QList>
#include <QString>

struct SourceFinding {
    int item;      // the block's item number
    int line;      // source line, from 1
    QString text;  // the finding's line of the result file, trimmed
};

// The findings of the result file at ResultFilePath() for `request`, in file order; empty when
// it cannot be read.
QList<SourceFinding> ResultFindings(const AnalysisRequest& request);

#endif
