// Findings accepted on purpose, by comments in the source:
//   veltro-ignore N[,M...] | *        this line, or the next when the comment is alone on its line
//   veltro-ignore-begin N ... veltro-ignore-end N   the lines between, both included
//   veltro-ignore-file N              the whole file, whole-file findings too
// in "//" and "/* */" comments; the lines come decoded (CP932 or UTF-8) by the caller.
#ifndef VELTRO_CLI_SUPPRESS_H
#define VELTRO_CLI_SUPPRESS_H

#include "finding_list.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Suppression {
    int line;      // where the comment says it
    QString text;  // the directive as written, "veltro-ignore 1,7"
};

// Marks the findings the source's comments cover as Hidden::InSource (findings already
// hidden stay as they are) and returns the directives that covered none; each begin without
// its end, which covers to the end of the file, goes to *unclosed. Linear in the lines, the
// directives and the findings (up to a logarithm).
QList<Suppression> ApplySuppressions(const QStringList& lines, QList<PlainFinding>* findings,
                                     QList<Suppression>* unclosed = nullptr);

// What the runner says of a suppression that covers nothing, and of a begin without its end.
QString StaleSuppressionText(const Suppression& suppression);
QString UnclosedSuppressionNotice(const Suppression& suppression);

#endif
