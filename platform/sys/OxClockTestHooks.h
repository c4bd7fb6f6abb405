// Tests only: virtual time and the counting of sleeps of the platform clock
// (OxClock.h). Not exported by the library and not installed; tests reach
// them by linking the layers' object code. Not for production callers.
#pragma once

#include <cstdint>
#include <functional>

namespace oxclock {

// Test control. Switching on starts virtual time at the current real time.
void UseVirtualTime(bool on);
bool IsVirtualTime();
// Moves virtual time forward without a sleep (no effect in real time).
void AdvanceVirtualTime(int64_t ms);

// Called after every sleep with its length, real or virtual; tests use it to
// count waits or to change the world while the code under test waits. Pass an
// empty function to remove it.
void SetSleepObserver(std::function<void(int64_t ms)> observer);

// Number of sleeps made and their total length since the last reset.
int64_t SleepCount();
int64_t SleptMilliseconds();
void ResetSleepStatistics();

}  // namespace oxclock
