#include "platform/session/SessionTimeouts.h"

#include <atomic>
#include <cstdlib>

#include "platform/session/ByteStream.h"

namespace oxnet {
namespace {

constexpr int64_t kRealMsPerSecond = 1000;

std::atomic<int64_t>& Scale() {
  static std::atomic<int64_t> scale([] {
    const char* env = std::getenv("OX_SESSION_MS_PER_SECOND");
    if (env != nullptr) {
      char* end = nullptr;
      long long value = std::strtoll(env, &end, 10);
      if (end != env && *end == '\0' && value >= 1) return static_cast<int64_t>(value);
    }
    return kRealMsPerSecond;
  }());
  return scale;
}

}  // namespace

void SetSessionMillisecondsPerSecond(int64_t msPerSecond) {
  Scale().store(msPerSecond >= 1 ? msPerSecond : kRealMsPerSecond);
}

int64_t SessionMillisecondsPerSecond() { return Scale().load(); }

int64_t SessionTimeoutMilliseconds(int seconds) {
  if (seconds <= 0) seconds = kDefaultSessionTimeoutSeconds;
  return static_cast<int64_t>(seconds) * Scale().load();
}

int64_t SessionDeadline(int seconds) {
  return SteadyMilliseconds() + SessionTimeoutMilliseconds(seconds);
}

}  // namespace oxnet
