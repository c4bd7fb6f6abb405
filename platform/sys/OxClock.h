// The one clock and sleep of the platform layer.
//
// Every wait and time-out of the system goes through these calls. In
// production they are the real monotonic clock, wall clock and nanosleep. A
// test switches to virtual time (OxClockTestHooks.h): a sleep then returns at once and moves both
// clocks forward by its length, so waits of minutes run in microseconds and the
// clocks stay consistent with the sleeps that were made.
//
// Thread-safe; the virtual state is process-wide.
#pragma once

#include <cstdint>

#include "platform/sys/OxExport.h"

namespace oxclock {

// Milliseconds on a monotonic clock (arbitrary origin).
OX_API int64_t MonotonicMilliseconds();

// Seconds since the epoch, as time(2) gives them.
OX_API int64_t WallSeconds();

// Blocks for ms milliseconds (virtual time: returns at once, clocks advance).
// Negative or zero lengths return at once.
OX_API void SleepMilliseconds(int64_t ms);

}  // namespace oxclock

// The utility library's sleep, kept under its own name: milliseconds, and the
// caller's source position (kept for diagnostics only).
extern "C" OX_API void RYSLEEP_InTeRnAl(unsigned long milliseconds, const char* sourceFile,
                                        int sourceLine);
