// How a user's file becomes the analysis copy, and how the reports read it back for quoting.
#ifndef VELTRO_CLI_SOURCE_TEXT_H
#define VELTRO_CLI_SOURCE_TEXT_H

#include "options.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class SourceProblem { None, NotUtf8, Unconvertible };

struct PreparedSource {
    SourceProblem problem = SourceProblem::None;
    QByteArray bytes;        // the copy's bytes (CP932) when there is no problem
    int line = 0;            // the line of the first bad byte or character
    uint32_t codePoint = 0;  // Unconvertible: the character
};

// UTF-8 input (by `encoding`; auto: valid UTF-8 holding non-ASCII) is converted to CP932 with
// every line break kept; anything else is taken as CP932 unchanged.
PreparedSource PrepareSource(const QByteArray& fileBytes, InputEncoding encoding);

// The file's lines for display, decoded the way PrepareSource read them; line n is entry n - 1.
QStringList SourceLines(const QByteArray& fileBytes, InputEncoding encoding);

#endif
