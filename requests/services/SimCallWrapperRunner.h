// Running the registration helper program "SIMCallWrapper".
#pragma once

#include "platform/sys/OxExport.h"

extern "C" {

// Runs "<home>/SIMCallWrapper" ("." when the instance has no home
// directory) with the arguments in arguments: split at blanks outside
// double quotes, a double-quoted stretch being one argument without its
// quotes. With wait, waits for it and fails when it exits non-zero;
// without, fails only when it cannot be started. Never through a command
// interpreter. False, with the reason in the log, on failure.
OX_API bool RunSimCallWrapper(const char* arguments, bool wait);

}  // extern "C"
