// The sources a pull request touches: what differs from a git ref, plus untracked files.
#ifndef VELTRO_CLI_CHANGED_H
#define VELTRO_CLI_CHANGED_H

#include "inputs.h"

#include <QList>
#include <QString>

// Keeps the files that differ from `ref` (added, changed, renamed; deleted ones are gone anyway)
// or are untracked and not ignored, each in its own repository: a submodule is compared with
// the commit its superproject recorded at `ref` (unless the run is inside the submodule), any
// other repository with `ref` itself. The ref must name a commit there and is never taken as an
// option. Names are compared as bytes. False with *error set when git is missing or fails, a
// file lies in no repository, or the ref names no commit of a file's repository.
bool KeepChanged(const QString& ref, QList<InputFile>* files, QString* error);

#endif
