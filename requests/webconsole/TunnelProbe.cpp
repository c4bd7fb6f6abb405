#include "requests/webconsole/TunnelProbe.h"

#include <string>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "platform/firewall/OxFwTunnel.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/sys/OxClock.h"
#include "requests/webconsole/WebConsoleRoute.h"

namespace {

using oxlog::kLogModule;

const char kTunnelLabel[] = "bool CheckTunnelToConnect(const char*, bool)";

// The tunnel's ports and its connect bound.
const int kTunnelPort = 8400;
const int kTunnelSecondPort = 8401;
const int kConnectSeconds = 30;
const int kAttempts = 30;
const unsigned long kPauseMilliseconds = 30000;

bool ProbeTunnel(const char* xmlFile, bool tryWeb) {
  OXSimLog log(kLogModule);
  if (tryWeb && ConnectUsingWebService(nullptr, nullptr, xmlFile != nullptr ? xmlFile : "")) {
    log.LogMessage(kTunnelLabel, 0, "Skip OxSession.");
    return true;
  }

  OXPI_PlatformBase platform;
  const char* client = platform.getVelmorClientName();
  std::string clientName = client != nullptr ? client : "";
  const char* host = platform.getVelmorHostName();
  const std::string hostName = host != nullptr ? host : "";
  if (clientName.empty()) clientName = hostName;
  const std::string target =
      MangleHostName(hostName.c_str(), clientName.c_str(), kTunnelPort, kTunnelSecondPort);

  int bypass = 0;
  for (int attempt = 0;; ++attempt) {
    OxFwConnectError error{0, nullptr};
    int socket = oxfw_connect(0, 0, target.c_str(), kTunnelPort, kTunnelPort, kConnectSeconds,
                              bypass, error);
    if (socket != -1) {
      log.LogMessageV(kTunnelLabel, 0, "The tunnel to VL is up with socket [%d].", socket);
      RYNET_close(socket);
      return true;
    }
    if (attempt == kAttempts - 1) {
      log.LogMessageV(kTunnelLabel, -1,
                      "The tunnel to VL with bypassFW flag [%s] is not ready with error code "
                      "[%d]: %s",
                      bypass != 0 ? "Yes" : "No", error.code,
                      error.message != nullptr ? error.message : "");
      return false;
    }
    if (bypass == 0) {
      bypass = 1;
    } else {
      bypass = 0;
      RYSLEEP_InTeRnAl(kPauseMilliseconds, __FILE__, __LINE__);
    }
  }
}

}  // namespace

extern "C" bool CheckTunnelToConnect(const char* xmlFile, bool tryWeb) {
  return oxguard::Guarded(kTunnelLabel, false, [&] { return ProbeTunnel(xmlFile, tryWeb); });
}
