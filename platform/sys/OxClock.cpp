#include "platform/sys/OxClock.h"

#include <time.h>

#include <cerrno>
#include <mutex>

#include "platform/sys/OxClockTestHooks.h"

namespace oxclock {
namespace {

struct ClockState {
  std::mutex mutex;
  bool virtualTime = false;
  int64_t virtualMonotonicMs = 0;
  int64_t virtualWallMs = 0;
  int64_t sleepCount = 0;
  int64_t sleptMs = 0;
  std::function<void(int64_t)> observer;
};

ClockState& State() {
  static ClockState* state = new ClockState();  // never destroyed: used by atexit code too
  return *state;
}

int64_t RealMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t RealWallMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int64_t MonotonicMilliseconds() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.virtualTime ? s.virtualMonotonicMs : RealMonotonicMs();
}

int64_t WallSeconds() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Virtual wall time is kept in milliseconds and divided only here, so sleeps shorter than a
  // second still add up.
  return (s.virtualTime ? s.virtualWallMs : RealWallMs()) / 1000;
}

void SleepMilliseconds(int64_t ms) {
  ClockState& s = State();
  std::function<void(int64_t)> observer;
  bool isVirtual;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    isVirtual = s.virtualTime;
    if (ms > 0 && isVirtual) {
      s.virtualMonotonicMs += ms;
      s.virtualWallMs += ms;
    }
    // Zero and negative lengths count as sleeps too, but add nothing to the total length.
    ++s.sleepCount;
    if (ms > 0) s.sleptMs += ms;
    // The observer is copied so that it can run unlocked; it may then call this clock, which would
    // otherwise deadlock on the mutex.
    observer = s.observer;
  }
  if (ms > 0 && !isVirtual) {
    // For 1500 ms this gives 1 s and 500000000 ns; when a signal interrupts, nanosleep writes the
    // remainder back into left.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  if (observer) observer(ms > 0 ? ms : 0);
}

void UseVirtualTime(bool on) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Switching on again while already virtual keeps the advanced clocks instead of resetting them
  // to real time.
  if (on && !s.virtualTime) {
    s.virtualMonotonicMs = RealMonotonicMs();
    s.virtualWallMs = RealWallMs();
  }
  s.virtualTime = on;
}

bool IsVirtualTime() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.virtualTime;
}

void AdvanceVirtualTime(int64_t ms) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.virtualTime && ms > 0) {
    s.virtualMonotonicMs += ms;
    s.virtualWallMs += ms;
  }
}

void SetSleepObserver(std::function<void(int64_t)> observer) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.observer = std::move(observer);
}

int64_t SleepCount() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.sleepCount;
}

int64_t SleptMilliseconds() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.sleptMs;
}

void ResetSleepStatistics() {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sleepCount = 0;
  s.sleptMs = 0;
}

}  // namespace oxclock

extern "C" void RYSLEEP_InTeRnAl(unsigned long milliseconds, const char*, int) {
  oxclock::SleepMilliseconds(static_cast<int64_t>(milliseconds));
}
