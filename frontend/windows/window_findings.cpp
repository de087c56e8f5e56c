#include "window_findings.h"

#include "resultfile.h"
#include "tables.h"

#include <QFile>
#include <algorithm>

namespace {

bool ReadFindings(const AnalysisRequest& request, QList<SourceFinding>* findings)
{
    QFile file(ResultFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    for (const ResultBlock& block : ReadResultBlocks(bytes, RequestedItems(request)))
        for (const ResultFinding& finding : block.findings)
            findings->append({block.item, finding.line, finding.raw.trimmed(), finding.raw});
    return file.error() == QFileDevice::NoError;
}

}  // namespace

QList<SourceFinding> ResultFindings(const AnalysisRequest& request)
{
    QList<SourceFinding> findings;
    ReadFindings(request, &findings);
    findings.removeIf([](const SourceFinding& finding) { return finding.line <= 0; });
    return findings;
}

bool FindingsByLine(const AnalysisRequest& request, int itemNo, QList<SourceFinding>* findings)
{
    const bool read = ReadFindings(request, findings);
    if (itemNo != 0)
        findings->removeIf([itemNo](const SourceFinding& finding) { return finding.item != itemNo; });
    // Blocks come in request order, which a stable sort keeps within a line.
    std::stable_sort(findings->begin(), findings->end(),
                     [](const SourceFinding& a, const SourceFinding& b) { return a.line < b.line; });
    return read;
}
