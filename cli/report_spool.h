// The whole-run formats (JSON, SARIF, HTML) written as the files finish: each file's part goes
// to a spool file at once and the report drops everything else of it, so the runner's memory
// does not grow with the number of files. At the end the document is put together around the
// spooled parts, byte for byte as the formats write it in one piece.
#ifndef VELTRO_CLI_REPORT_SPOOL_H
#define VELTRO_CLI_REPORT_SPOOL_H

#include "formats.h"

#include <QList>
#include <QTemporaryFile>
#include <cstdio>

class ReportSpool {
public:
    // `rules`: every item of the run (the SARIF rules), known before the first file.
    ReportSpool(OutputFormat format, SettingsTexts& texts, const AnalysisRequest& rules);
    // Files in input order.
    bool Add(const FileReport& report);
    bool Finish(std::FILE* out);

private:
    OutputFormat format_;
    SettingsTexts& texts_;
    AnalysisRequest rules_;
    QTemporaryFile spool_;
    QHash<int, int> ruleIndex_;
    int count_ = 0;
    int errors_ = 0;  // JSON's summary
    qint64 findings_ = 0;
    qint64 reported_ = 0;
    qint64 inSource_ = 0;
    qint64 baselined_ = 0;
    bool ok_ = true;
    QList<FileReport> kept_;  // what the document's frame needs of each file: a small copy
};

#endif
