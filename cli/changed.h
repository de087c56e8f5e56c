// The sources a pull request touches: what differs from a git ref, plus untracked files.
#ifndef VELTRO_CLI_CHANGED_H
#define VELTRO_CLI_CHANGED_H

#include "inputs.h"

#include <QList>
#include <QString>

// Keeps the files that differ from `ref` in the current folder's repository (added, changed,
// renamed; deleted ones are gone anyway) or are untracked and not ignored. False with *error
// set when git fails (no repository, unknown ref).
bool KeepChanged(const QString& ref, QList<InputFile>* files, QString* error);

#endif
