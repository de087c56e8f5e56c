// veltro-check's exit codes and the rule that picks one at the end of a run or a merge. The
// language server's command line fails with the same usage code.
#ifndef VELTRO_CLI_EXIT_CODES_H
#define VELTRO_CLI_EXIT_CODES_H

#include <cstdint>

const int kExitClean = 0;     // no finding in any file (also --help and --version)
const int kExitFindings = 1;  // a finding, or a veltro-ignore comment that covered nothing; no error
// A usage error, nothing to check, or a file that was not analysed (unless the baseline lists it
// as unanalysable for the same reason: that one has no score either, so --fail-under skips it).
const int kExitError = 2;
// A process ended by a signal exits with this plus the signal's number, as a shell reports it.
const int kSignalExitBase = 128;

// An error outweighs any finding: a report with a hole in it never passes as clean.
inline int ExitCodeFor(bool errors, bool findings)
{
    return errors ? kExitError : findings ? kExitFindings : kExitClean;
}

// What fails a run besides errors. With --fail-under the score decides, not the mere presence
// of findings: a team gating on the score accepts findings in files that score well. New
// findings against a baseline given with it, and unmatched veltro-ignore comments asked about,
// still fail: each was asked for on the same command line.
struct RunFailures {
    int64_t findings = 0;    // reported, neither suppressed nor baselined
    int64_t unmatched = 0;   // veltro-ignore comments that covered nothing (--report-unmatched)
    int belowScore = 0;      // files scoring under --fail-under
    bool failUnder = false;  // --fail-under was given
    bool baseline = false;   // --baseline was given
};

inline bool Fails(const RunFailures& f)
{
    const bool findingsFail = f.findings > 0 && (!f.failUnder || f.baseline);
    return findingsFail || f.unmatched > 0 || f.belowScore > 0;
}

#endif
