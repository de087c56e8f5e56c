// The four report formats over the same reports.
#ifndef VELTRO_CLI_FORMATS_H
#define VELTRO_CLI_FORMATS_H

#include "options.h"
#include "report.h"

#include <QByteArray>
#include <QList>
#include <cstdio>

// Writes one file's part of the text report (UTF-8, LF).
void WriteTextReport(std::FILE* file, const FileReport& report, bool ngOnly, bool nameFile);

QByteArray JsonReport(const QList<FileReport>& reports, SettingsTexts& texts);

// `request` is the run's request template: its item list names the rules.
QByteArray SarifReport(const QList<FileReport>& reports, SettingsTexts& texts, const AnalysisRequest& request);

// Quotes each finding's line from the analysed copy (FileReport::source).
QByteArray HtmlReport(const QList<FileReport>& reports, SettingsTexts& texts);

// The artifact URI of a path: relative to the current folder, percent-encoded.
QString ArtifactUri(const QString& absolutePath);

#endif
