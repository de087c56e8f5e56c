// What the runner and the language server ask of the machine.
#ifndef VELTRO_CLI_HOST_H
#define VELTRO_CLI_HOST_H

// The cores this process may run on, at least one.
int CoreCount();
// Seconds on a clock that never jumps, for time limits and durations.
double MonotonicSeconds();

#endif
