/*
 * Starts, stops and measures an instance's services through UXService. StartPembroServices polls
 * GetSvcStatus after asking for the start, and restartServices repeats a start or a stop until one
 * attempt returns true. Starting and stopping turn an OxException into a logged false; other
 * exceptions pass on to the caller, and restartServices catches them. Services that are merely
 * slow to come up still count as a successful start, so they cause no retry.
 */
#include "requests/services/ServiceControl.h"

#include <cstdint>
#include <list>

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/services/UXService.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxException.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kStartLabel[] = "bool StartPembroServices(const char*)";
const char kStopLabel[] = "bool StopPembroServices(const char*)";
const char kRestartLabel[] = "bool restartServices(const char*, bool)";

const int64_t kStartWindowMilliseconds = 60 * 1000;
const int64_t kStatusPollMilliseconds = 1000;
const int kRestartAttempts = 12;
const int kRestartRetryLogEvery = 4;
const int64_t kRestartWaitMilliseconds = 10 * 1000;

}  // namespace

// Services that are not resident count in neither number. With two of three running the result is
// 200 / 3 = 66; dividing first would give 0. Only a full set of running resident services gives
// 100.
int GetSvcStatus(const char* instance) {
  int resident = 0;
  int running = 0;
  for (UXService& service : UXService::getAllServices(instance)) {
    service.setFocus(instance);
    if (service.isResident()) {
      ++resident;
      if (service.isRunning()) ++running;
    }
  }
  return resident == 0 ? 0 : running * 100 / resident;
}

bool StartPembroServices(const char* instance) {
  OXSimLog log(kModule);
  try {
    log.LogMessage(kStartLabel, 0, "Start all services");
    UXService::startAllServices(instance);

    const int64_t started = oxclock::MonotonicMilliseconds();
    log.LogMessage(kStartLabel, 0, "Check service status");
    int status = 0;
    for (;;) {
      status = GetSvcStatus(instance);
      if (status == 100) break;
      // Tested after the status, so the services are looked at once even if the start itself took
      // long. With no resident service the status stays 0 and the whole window is waited out.
      if (oxclock::MonotonicMilliseconds() - started >= kStartWindowMilliseconds) break;
      oxclock::SleepMilliseconds(kStatusPollMilliseconds);
    }
    log.LogMessage(kStartLabel, 0,
                   status == 100 ? "All the services have started in the given time"
                                 : "All the services have not started in the given time");
    return true;
  } catch (const OxException& e) {
    log.LogMessageV(kStartLabel, -1, "Exception: %s", e.getMessage());
    return false;
  }
}

bool StopPembroServices(const char* instance) {
  OXSimLog log(kModule);
  try {
    UXService::stopAllServices(instance);
    return true;
  } catch (const OxException& e) {
    log.LogMessageV(kStopLabel, -1, "Exception: %s", e.getMessage());
    return false;
  }
}

bool restartServices(const char* instance, bool stop) {
  const char* verb = stop ? "stop" : "start";
  try {
    OXSimLog log(kModule);
    int errorCode = 0;
    for (int attempt = 0; attempt < kRestartAttempts; ++attempt) {
      const bool done = stop ? StopPembroServices(instance) : StartPembroServices(instance);
      if (done) return true;
      errorCode = -1;
      // Attempts 0, 4 and 8 pass this test, so twelve failures write the retry line three times.
      if (attempt % kRestartRetryLogEvery == 0) {
        log.LogMessageV(kRestartLabel, -1, "Retrying to %s services for Firewall info update",
                        verb);
      }
      // Also runs after the last failed attempt, so twelve failures cost 120 seconds of waiting
      // before false is returned.
      oxclock::SleepMilliseconds(kRestartWaitMilliseconds);
    }
    log.LogMessageV(kRestartLabel, -1,
                    "Failed to %s services for Firewall info update with error code [%d]", verb,
                    errorCode);
    return false;
  } catch (...) {
    // The log object of the outer try is gone by now, so a new one is made. Logging may itself
    // throw, and that must not escape a function with C linkage.
    try {
      OXSimLog(kModule).LogMessage(kRestartLabel, -1,
                                   "Exception caught while performing requested operation");
    } catch (...) {
      // Nothing more can be reported; the result still says it failed.
    }
    return false;
  }
}
