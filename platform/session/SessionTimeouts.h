// Time-outs of the install network session.
//
// A session time-out is given in seconds (the session default, or the value
// of OXInstallNetwork::SetTimeoutVal). Turning seconds into a real deadline
// goes through one scale, milliseconds per session second: 1000 normally.
// Tests shorten every time-out of their process at once by lowering the
// scale with SetSessionMillisecondsPerSecond; nothing else changes it.
#pragma once

#include <cstdint>

#include "platform/sys/OxExport.h"

namespace oxnet {

// The session's own time-out when nobody set one.
constexpr int kDefaultSessionTimeoutSeconds = 300;
// The time-out of a request flagged as long-running.
constexpr int kLongSessionTimeoutSeconds = 3600;

// Sets the scale (values below 1 restore 1000).
OX_API void SetSessionMillisecondsPerSecond(int64_t msPerSecond);
OX_API int64_t SessionMillisecondsPerSecond();

// The real length of a time-out of `seconds` session seconds (a value of 0
// or below means the session default).
OX_API int64_t SessionTimeoutMilliseconds(int seconds);
// SteadyMilliseconds() + SessionTimeoutMilliseconds(seconds).
OX_API int64_t SessionDeadline(int seconds);

}  // namespace oxnet
