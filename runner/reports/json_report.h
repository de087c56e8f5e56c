// The JSON report read back: by `merge` for the shards and by --compare for a previous run.
#ifndef VELTRO_RUNNER_JSON_REPORT_H
#define VELTRO_RUNNER_JSON_REPORT_H

#include "report.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The files of one JSON report as reports again, with the run's configuration; false with
// *error set when it is none, comes from another version, or states counts that are negative or
// do not add up. With `anyVersion`, a report of another version is taken too and its version told.
bool ReadJsonReport(const QByteArray& json, QList<FileReport>* reports, QString* configuration, QString* error,
                    QString* anyVersion = nullptr);

#endif
