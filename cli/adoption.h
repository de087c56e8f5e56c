// What a team layers over each file's report: suppressions in the source, the baseline to
// compare with, the baseline to record, and stale suppressions to list.
#ifndef VELTRO_CLI_ADOPTION_H
#define VELTRO_CLI_ADOPTION_H

#include "baseline.h"
#include "options.h"
#include "report.h"

#include <memory>

class Adoption {
public:
    explicit Adoption(const Options& options);
    // Reads --baseline; false with *error set.
    bool Start(QString* error);
    // Whether a file's findings may be hidden, so that its report must read them; reads the
    // source for Apply.
    bool Wants(const InputFile& file);
    // Marks the report's hidden findings, from the source Wants read, or a failure the baseline
    // lists; records them for --write-baseline.
    void Apply(FileReport* report);
    // What --write-baseline may not replace: the run's inputs, settings and other files.
    void GuardRecord(const QList<QByteArray>& paths) { guarded_ = paths; }
    // Writes --write-baseline; false with *error set.
    bool Finish(QString* error);
    int unmatched() const { return unmatched_; }

private:
    const Options& options_;
    std::unique_ptr<Baseline> baseline_;
    std::unique_ptr<Baseline> record_;
    int unmatched_ = 0;
    QList<QByteArray> guarded_;
    QString path_;      // the file Wants read
    QByteArray bytes_;  // its source, kept only when Apply will read it
    bool suppressions_ = false;
    bool quotes_;  // the report carries the lines the findings point at
};

#endif
