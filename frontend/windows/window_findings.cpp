#include "window_findings.h"

#include "resultfile.h"
#include "tables.h"

#include <QFile>

QList<SourceFinding> ResultFindings(const AnalysisRequest& request)
{
    QFile file(ResultFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<SourceFinding> findings;
    for (const ResultBlock& block : ReadResultBlocks(file.readAll(), RequestedItems(request)))
        for (const ResultFinding& finding : block.findings)
            if (finding.line > 0)
                findings.append({block.item, finding.line, finding.raw.trimmed()});
    return findings;
}
