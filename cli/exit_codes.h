// veltro-check's exit codes and the rule that picks one at the end of a run or a merge. The
// language server's command line fails with the same usage code.
#ifndef VELTRO_CLI_EXIT_CODES_H
#define VELTRO_CLI_EXIT_CODES_H

const int kExitClean = 0;     // no finding in any file (also --help and --version)
const int kExitFindings = 1;  // a finding, or a veltro-ignore comment that covered nothing; no error
const int kExitError = 2;     // a usage error, nothing to check, or a file that was not analysed
// A process ended by a signal exits with this plus the signal's number, as a shell reports it.
const int kSignalExitBase = 128;

// An error outweighs any finding: a report with a hole in it never passes as clean.
inline int ExitCodeFor(bool errors, bool findings)
{
    return errors ? kExitError : findings ? kExitFindings : kExitClean;
}

#endif
