// Joins the JSON reports of shards (--shard K/N --format json) into one report of any format.
#ifndef VELTRO_CLI_MERGE_H
#define VELTRO_CLI_MERGE_H

#include "options.h"
#include "report.h"

#include <QList>

// The files of one JSON report as reports again, with the run's configuration; false with
// *error set when it is none, comes from another version, or states counts that are negative or
// do not add up. With `anyVersion`, a report of another version is taken too and its version told.
bool ReadJsonReport(const QByteArray& json, QList<FileReport>* reports, QString* configuration, QString* error,
                    QString* anyVersion = nullptr);

// `veltro-check merge`: options.inputs are the JSON files (regular files within a bound, of this
// version and one configuration, no file in two of them); writes options.format to
// options.output, files in the order of the single run, quoting only what the shards carry.
// Returns the exit code a single run over the same files would have.
int MergeShards(const Options& options, SettingsTexts& texts);

#endif
