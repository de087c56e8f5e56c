// The protocol's diagnostic severities, one table for every diagnostic the server sends: a file
// that could not be analysed is an error, a finding a warning, what the analysis assumed or
// replaced an information, a suppression that covers nothing a hint (shown faded).
#ifndef VELTRO_LSP_SEVERITY_H
#define VELTRO_LSP_SEVERITY_H

enum Severity { kError = 1, kWarning = 2, kInformation = 3, kHint = 4 };

#endif
