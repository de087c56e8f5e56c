// Text bound for a terminal or a log with its control characters written out, for every
// program that names a file or quotes a text from outside on its standard error or in a report.
#ifndef VELTRO_CONTROL_ESCAPE_H
#define VELTRO_CONTROL_ESCAPE_H

#include <QByteArray>
#include <QString>

// Control characters written out ("\x1B", "\r", "\u009B"), so that no escape sequence reaches
// the terminal; line feeds too unless kept, so that a name cannot split a record. Tabs stay.
QString EscapeControls(const QString& text, bool keepLineFeeds = false);
// The same over UTF-8 bytes, returned unchanged (no copy) when there is nothing to escape.
QByteArray EscapeControlsUtf8(const QByteArray& utf8, bool keepLineFeeds);

#endif
