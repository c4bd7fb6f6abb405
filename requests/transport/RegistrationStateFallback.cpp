// Weak stand-ins for the registration-state helpers, so the transport links
// and routes correctly before the registration engine provides its own
// definitions (which take precedence at link time).
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "requests/transport/RegistrationStateImports.h"

extern "C" {

__attribute__((weak)) bool IsRemoteClient(bool) {
  OXSimLog log("OxInstallClient");
  const char* focus = OXPI_Focus::getFocus();
  if (focus == nullptr || *focus == '\0') {
    log.LogMessage("IsRemoteClient", 2,
                   "Focus is not set. Assume that we are running on a remote client.");
    return true;
  }
  OXPI_PlatformBase platform;
  if ((platform.getClassEnumPlatformType() & 1) == 0) {
    log.LogMessage("IsRemoteClient", 2,
                   "We are running on remote client. No need to load OxInstallManager.dll");
    return true;
  }
  log.LogMessage("IsRemoteClient", 2,
                 "We are running on Velmor. we need to load OxInstallManager.dll");
  return false;
}

__attribute__((weak)) int InvokeProcessClientSetupRequestOnServer(OXInstallManager::ClientSetup*,
                                                                  OXInstallManager::ClientSetup**) {
  return -1;
}

}  // extern "C"
