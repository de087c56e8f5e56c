// A stable share of the inputs, so that N CI machines split a tree without talking to each
// other: a file's share depends on its path as shown, not on the order or number of files.
#ifndef VELTRO_CLI_SHARD_H
#define VELTRO_CLI_SHARD_H

#include "inputs.h"

#include <QList>

// The files of share `k` (1..n).
QList<InputFile> TakeShard(const QList<InputFile>& files, int k, int n);

#endif
