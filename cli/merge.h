// Joins the JSON reports of shards (--shard K/N --format json) into one report of any format.
#ifndef VELTRO_CLI_MERGE_H
#define VELTRO_CLI_MERGE_H

#include "options.h"
#include "report.h"

#include <QList>

// The files of one JSON report as reports again; false with *error set when it is not one.
bool ReadJsonReport(const QByteArray& json, QList<FileReport>* reports, QString* error);

// `veltro-check merge`: options.inputs are the JSON files; writes options.format to
// options.output. Returns the exit code a single run over the same files would have.
int MergeShards(const Options& options, SettingsTexts& texts);

#endif
