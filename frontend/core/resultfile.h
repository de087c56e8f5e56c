// Reading the library's result file for display: the whole file, or one item's block.
#ifndef VELTRO_RESULTFILE_H
#define VELTRO_RESULTFILE_H

#include <QString>
#include <QStringList>

// Lines of the result file (CP932, CR LF or LF) decoded. itemNo 0: every line. Otherwise
// from the line holding "【 解析番号: <n> 】": an empty entry, that line and the following
// lines up to (not including) a line containing "-------". False when the file cannot be
// opened or read; *lines then holds what was read so far.
bool ReadResultLines(const QString& path, int itemNo, QStringList* lines);

// The source line a finding entry points at: its first seven characters, trimmed, when they
// are a number; false for headers, OK lines, separators and empty entries.
bool FindingLineNumber(const QString& entry, int* lineNo);

#endif
