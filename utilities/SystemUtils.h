// Operating-system wrappers with Windows-style names, and the questions that
// have one answer on this platform.
#pragma once

#include "platform/sys/OxExport.h"

extern "C" {
// The calling thread's errno as an unsigned 32-bit value.
OX_API unsigned long GetLastError();
// The calling thread's identifier (pthread_self).
OX_API unsigned long GetCurrentThreadID();
// Seconds since the epoch; also stored in *out when out is not null.
OX_API long mdTime(long* out);
// seconds = local hour of time * 3600 + local minute * 60. Returns 0; when
// the time cannot be converted to local time returns -1 and leaves seconds.
OX_API int getAtTimeForScheds(unsigned long time, int& seconds);

OX_API bool IsFocusExist(const char* instance);          // always true
OX_API bool IsTuvolenLessInstall(const char* instance);  // always false
OX_API bool isDebugLogLevelSet(int level);               // always false
}
