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

// Text bound for a terminal or a log with its control characters written out ("\x1B",
// "\r", "\u009B"), so that no escape sequence reaches the terminal; line feeds too unless
// kept, so that a name cannot split a record. Tabs stay.
QString EscapeControls(const QString& text, bool keepLineFeeds = false);
// The same over UTF-8 bytes, returned unchanged (no copy) when there is nothing to escape.
QByteArray EscapeControlsUtf8(const QByteArray& utf8, bool keepLineFeeds);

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

// Quotes each finding's line from the analysed copy (FileReport::source).
QByteArray HtmlReport(const QList<FileReport>& reports, SettingsTexts& texts);
// The page's parts, for writing it file by file: the index of files (several files only) and
// the section of the file at `index`.
QString HtmlIndex(const QList<FileReport>& reports);
QString HtmlFileSection(const FileReport& report, int index, SettingsTexts& texts);

// The artifact URI of a path's bytes: relative to the current folder, each byte outside the
// unreserved set percent-encoded. SARIF gives it with the base %SRCROOT% (the current
// folder), or the absolute URI outside that folder.
QString ArtifactUri(const QByteArray& absolutePath);

#endif
