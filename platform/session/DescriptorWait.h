// Waiting on one descriptor until a deadline, for every non-blocking socket
// of the session and its helpers.
#pragma once

#include <chrono>
#include <cstdint>

namespace oxnet {

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT) or the deadline
// (SteadyMilliseconds) has passed: 1 ready (an error or hang-up on the
// descriptor counts as ready, so the next call on it tells which), 0 timed
// out, -1 the wait failed (errno says why). A signal does not end the wait.
int WaitForDescriptor(int fd, short events, int64_t deadlineMs);

// The same deadline as a point on the steady clock.
inline int64_t DeadlineMilliseconds(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline.time_since_epoch()).count();
}

}  // namespace oxnet
