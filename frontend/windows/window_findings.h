// What the windows take from the last analysis's result file beyond its lines: the findings
// with a line number (margin marks, F8) and the view of the items that are NG. The one
// place the windows look into the result text; it reads through resultfile.h.
#ifndef VELTRO_WINDOW_FINDINGS_H
#define VELTRO_WINDOW_FINDINGS_H

#include <QList>
#include <QString>
#include <QStringList>

struct SourceFinding {
    int item;      // the block's item number
    int line;      // source line, from 1
    QString text;  // the finding's line of the result file, trimmed
};

// The findings of the result file at ResultFilePath() in file order; empty when it cannot be read.
QList<SourceFinding> ResultFindings();

// `lines` (the whole file or one block) without the blocks of items that found nothing.
QStringList NgBlocksOnly(const QStringList& lines);

#endif
