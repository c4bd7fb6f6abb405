#include "requests/autoregister/DriverCalls.h"

#include "requests/versionupdate/VersionUpdate.h"
#include "requests/webconsole/TunnelProbe.h"

namespace oxautoreg {
namespace {

DriverCalls MakeDefaults() {
  DriverCalls calls;
  calls.checkTunnelToConnect = [](const char* xmlFile, bool tryWeb) {
    return CheckTunnelToConnect(xmlFile, tryWeb);
  };
  calls.sendUpdateVersionToVL = [](bool async, const char* instance) {
    return SendUpdateVersionToVL(async, instance);
  };
  calls.synchClientConfigOnVL = [](const char* instance) {
    return SynchClientConfigOnVL(instance);
  };
  return calls;
}

}  // namespace

DriverCalls& Calls() {
  // Initialisation on first use is thread-safe, but replacing a member later takes no lock.
  static DriverCalls calls = MakeDefaults();
  return calls;
}

}  // namespace oxautoreg
