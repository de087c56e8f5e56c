// The four report formats over the same reports.
#ifndef VELTRO_CLI_FORMATS_H
#define VELTRO_CLI_FORMATS_H

#include "options.h"
#include "report.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <cstdio>

// Writes one file's part of the text report (UTF-8, LF).
void WriteTextReport(std::FILE* file, const FileReport& report, bool ngOnly, bool nameFile);

// One file's findings in the compiler's "path:line:1: warning: ..." form; hidden ones left out.
void WriteGccReport(std::FILE* file, const FileReport& report);

QByteArray JsonReport(const QList<FileReport>& reports, SettingsTexts& texts);

// `request` is the run's request template: its item list names the rules.
QByteArray SarifReport(const QList<FileReport>& reports, SettingsTexts& texts, const AnalysisRequest& request);

// One file's SARIF results; rule indexes as SarifRuleIndex gives them for the run's request.
QJsonArray SarifResults(const FileReport& report, const QHash<int, int>& ruleIndex);
QHash<int, int> SarifRuleIndex(const AnalysisRequest& request);

QByteArray HtmlReport(const QList<FileReport>& reports, SettingsTexts& texts, InputEncoding encoding);
// The page's parts, for writing it file by file: the index of files (several files only) and
// the section of the file at `index`.
QString HtmlIndex(const QList<FileReport>& reports);
QString HtmlFileSection(const FileReport& report, int index, SettingsTexts& texts, InputEncoding encoding);

// The artifact URI of a path: relative to the current folder, percent-encoded.
QString ArtifactUri(const QString& absolutePath);

#endif
