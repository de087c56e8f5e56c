// Joins the JSON reports of shards (--shard K/N --format json) into one report of any format.
#ifndef VELTRO_CLI_MERGE_H
#define VELTRO_CLI_MERGE_H

#include "options.h"
#include "report.h"

#include <QList>

// `veltro-check merge`: options.inputs are the JSON files (regular files within a bound, of this
// version and one configuration, no file in two of them); writes options.format to
// options.output, files in the order of the single run, quoting only what the shards carry.
// Returns the exit code a single run over the same files would have.
int MergeShards(const Options& options, SettingsTexts& texts);

#endif
