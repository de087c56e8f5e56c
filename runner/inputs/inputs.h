// The files a run checks: named files as given, folders walked for ".c" files, exclusions
// applied. Paths are the file system's bytes throughout; only the display is decoded.
#ifndef VELTRO_CLI_INPUTS_H
#define VELTRO_CLI_INPUTS_H

#include "file_names.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct InputFile {
    InputFile() = default;
    InputFile(const QString& shown, const QString& absolutePath, const QByteArray& opened)
        : display(shown),
          absolute(absolutePath),
          bytes(opened)
    {
    }
    QString display;   // the path as the reports show it (a readable rendering of its bytes)
    QString absolute;  // resolved before any worker changes its current folder, for reports
    QByteArray bytes;  // the same, as the file system's bytes: what is opened
    QByteArray given;  // the bytes `display` renders: the path as named or walked
    int order = -1;    // its place among all the files collected, before any share is taken
};

// A file a list named (a compile database's entry): shown as `display`, opened as `path`.
struct ListedFile {
    QByteArray display;
    QByteArray path;
};

struct CollectedInputs {
    QList<InputFile> files;
    QStringList errors;   // folders that could not be listed: the run fails
    QStringList skipped;  // links out of their tree, not followed
};

// A name the walk takes: ".c" after at least one character. ".C" is C++ by the Unix convention:
// a walk or a compile database leaves it alone, though naming it checks it.
bool HasCExtension(const QByteArray& name);

// True when a glob matches the path or the part of it after any "/" (so "gen/*" and
// "test_*.c" match at any depth); "*" also crosses "/".
bool IsExcluded(const QByteArray& path, const QStringList& globs);

// What a walk passes over besides --exclude: hidden folders and files (a name starting with
// "."), and in a git work tree what git ignores. A named path is taken whatever its name.
struct WalkRules {
    bool hidden = false;   // --hidden: walk hidden ones too
    bool ignored = false;  // --no-ignore: walk what git ignores too
};

// Named paths in argument order, followed wherever they lead; each folder's ".c" files (never
// ".C", C++ by convention) and folders in byte order of their names. In a walk, links to folders are not
// followed, links to files only when the file lies inside the named folder, and special
// files are passed over; a folder met again (a bind mount of itself below it) is walked once,
// and the walk keeps its place on the heap, so no depth exhausts the stack. A path named twice
// is checked once. A named path that is no folder is kept even when missing or special, so
// that its refusal is reported. `listed` files follow, taken as named files are (never walked).
CollectedInputs CollectInputs(const QList<QByteArray>& paths, const QStringList& excludes,
                              const QList<ListedFile>& listed = {}, const WalkRules& rules = {});

// A path as the walk makes it absolute: against the current folder, "." and doubled "/" taken
// out ("..", which links give another meaning, is kept).
QByteArray AbsoluteInput(const QByteArray& path);

#endif
