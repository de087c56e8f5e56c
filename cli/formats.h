// What the output formats' writers (format_*.cpp) share: text made safe for a terminal or a log,
// and a path as an artifact URI.
#ifndef VELTRO_CLI_FORMATS_H
#define VELTRO_CLI_FORMATS_H

#include <QByteArray>
#include <QString>

// Text bound for a terminal or a log with its control characters written out ("\x1B",
// "\r", "\u009B"), so that no escape sequence reaches the terminal; line feeds too unless
// kept, so that a name cannot split a record. Tabs stay.
QString EscapeControls(const QString& text, bool keepLineFeeds = false);
// The same over UTF-8 bytes, returned unchanged (no copy) when there is nothing to escape.
QByteArray EscapeControlsUtf8(const QByteArray& utf8, bool keepLineFeeds);

// The artifact URI of a path's bytes: relative to the current folder, each byte outside the
// unreserved set percent-encoded. SARIF gives it with the base %SRCROOT% (the current
// folder), or the absolute URI outside that folder.
QString ArtifactUri(const QByteArray& absolutePath);

#endif
