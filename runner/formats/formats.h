// What the output formats' writers (format_*.cpp) share: text made safe for a terminal, a log or
// XML, a path as an artifact URI and as CI tools name it, and how much an item's finding weighs.
#ifndef VELTRO_CLI_FORMATS_H
#define VELTRO_CLI_FORMATS_H

#include "control_escape.h"
#include "inputs.h"

#include <QByteArray>
#include <QString>

// The artifact URI of a path's bytes: relative to the current folder, each byte outside the
// unreserved set percent-encoded. SARIF gives it with the base %SRCROOT% (the current
// folder), or the absolute URI outside that folder.
QString ArtifactUri(const QByteArray& absolutePath);

// Text for an XML attribute or element: control characters written out as EscapeControls does
// (XML 1.0 cannot hold them at all), the characters XML forbids named, markup escaped; line
// feeds kept for element text.
QString XmlEscaped(const QString& text, bool keepLineFeeds = false);

// The path the reports for CI tools give (and a finding's identity takes): relative to the
// current folder, where those tools run, or absolute outside it.
QString ReportPath(const InputFile& file);

// How the formats for CI tools rank an item's findings, by the settings page the item sits on:
// what stops a build (brackets, a missing semicolon, full-width spaces, a doubled case label) is
// High; conditions, loops and the library functions that invite faults are Medium; conventions,
// operators, variables and the rest are Low.
enum class Weight { Low, Medium, High };
struct ItemClass {
    Weight weight;
    const char* quality;    // SonarQube's software quality: "RELIABILITY", "SECURITY", "MAINTAINABILITY"
    const char* attribute;  // SonarQube's clean code attribute
    const char* category;   // Code Climate's category
    QString page;           // the settings page's caption: a tag
};
ItemClass ClassOf(int item);

#endif
