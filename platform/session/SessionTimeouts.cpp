/*
 * Converts session seconds to milliseconds through one process-wide atomic scale; a change of
 * scale affects only time-outs computed afterwards, and deadlines already handed out stay as they
 * are.
 */
#include "platform/session/SessionTimeouts.h"

#include <atomic>

#include "platform/session/ByteStream.h"

namespace oxnet {
namespace {

constexpr int64_t kRealMsPerSecond = 1000;

std::atomic<int64_t>& Scale() {
  static std::atomic<int64_t> scale(kRealMsPerSecond);
  return scale;
}

}  // namespace

void SetSessionMillisecondsPerSecond(int64_t msPerSecond) {
  Scale().store(msPerSecond >= 1 ? msPerSecond : kRealMsPerSecond);
}

int64_t SessionMillisecondsPerSecond() { return Scale().load(); }

int64_t SessionTimeoutMilliseconds(int seconds) {
  // At the normal scale, 0 becomes 300 seconds and so 300000 ms.
  if (seconds <= 0) seconds = kDefaultSessionTimeoutSeconds;
  return static_cast<int64_t>(seconds) * Scale().load();
}

int64_t SessionDeadline(int seconds) {
  return SteadyMilliseconds() + SessionTimeoutMilliseconds(seconds);
}

}  // namespace oxnet
