#include "requests/autoregister/DriverCalls.h"

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"

namespace oxautoreg {
namespace {

const char kLabel[] = "oxautoreg::Calls";

DriverCalls MakeDefaults() {
  DriverCalls calls;
  calls.checkTunnelToConnect = [](const char*, bool) {
    OXSimLog log(oxlog::kLogModule);
    log.LogMessage(kLabel, 2, "No tunnel probe here; the helper program connects by itself");
    return true;
  };
  calls.sendUpdateVersionToVL = [](bool, const char*) {
    OXSimLog log(oxlog::kLogModule);
    log.LogMessage(kLabel, -1, "The version update is not available here");
    return false;
  };
  calls.synchClientConfigOnVL = [](const char*) {
    OXSimLog log(oxlog::kLogModule);
    log.LogMessage(kLabel, -1, "The status update is not available here");
    return false;
  };
  return calls;
}

}  // namespace

DriverCalls& Calls() {
  static DriverCalls calls = MakeDefaults();
  return calls;
}

}  // namespace oxautoreg
