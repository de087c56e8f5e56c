// The analysed copy's lines, as the reports quote them.
#ifndef VELTRO_CLI_SOURCE_TEXT_H
#define VELTRO_CLI_SOURCE_TEXT_H

#include <QByteArray>
#include <QStringList>

// The copy's CP932 bytes as lines for display (each undecodable byte U+FFFD); line n is entry
// n - 1. Quoting the copy rather than the user's file shows what was analysed, and never reads
// a file again after the run.
QStringList SourceLines(const QByteArray& copy);

#endif
