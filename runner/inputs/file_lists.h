// Lists of files to check that a build or another tool keeps: a compile_commands.json and a
// plain list of names. A listed name is a path and nothing else: it never reaches an option
// parser, and one that cannot be a path (a NUL byte inside) is refused with the list.
#ifndef VELTRO_CLI_FILE_LISTS_H
#define VELTRO_CLI_FILE_LISTS_H

#include "inputs.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The .c files (any letter case, as a folder walk takes them) of a compile database, each once,
// in the database's order. A relative `file` is taken against its entry's `directory`, and a
// relative or missing `directory` against the database's folder; `arguments`, `command` and
// `output` are not read. Names are kept as the database's bytes (a build may write names that
// are not UTF-8). `currentFolder` (absolute) decides how a file is shown: relative below it,
// else absolute. False with *error set when the file cannot be read or is no such database.
bool ReadCompileCommands(const QByteArray& path, const QByteArray& currentFolder, QList<ListedFile>* files,
                         QString* error);

// The names of a list ("-": standard input): one a line (a CR before the line break and empty
// lines left out), or each ended by a NUL byte with `nulSeparated`.
bool ReadFileList(const QByteArray& path, bool nulSeparated, QList<QByteArray>* names, QString* error);

// The same from bytes already read, for the tests.
bool ParseCompileCommands(const QByteArray& json, const QByteArray& databaseFolder, const QByteArray& currentFolder,
                          QList<ListedFile>* files, QString* error);
bool SplitFileList(const QByteArray& bytes, bool nulSeparated, QList<QByteArray>* names, QString* error);

#endif
