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
    // Marks the report's hidden findings; reads the source once for its comments and lines.
    void Apply(FileReport* report);
    // Writes --write-baseline; false with *error set.
    bool Finish(QString* error);
    int unmatched() const { return unmatched_; }

private:
    const Options& options_;
    std::unique_ptr<Baseline> baseline_;
    std::unique_ptr<Baseline> record_;
    int unmatched_ = 0;
};

#endif
