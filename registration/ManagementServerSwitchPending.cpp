// Until the management-server switch is part of the library, this weak
// definition stands for it: it changes nothing and answers -1 (failed), so
// an answer that needs the switch is recorded as not applied. The switch's
// own (strong) definition replaces it at link time; delete this file when
// that lands.
#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "registration/ManagementServerSwitch.h"

extern "C" __attribute__((weak)) int NeedToRegisterToDifferentVL(
    OXInstallManager::ClientSetup* /*message*/, unsigned long /*flags*/) {
  OXSimLog log(oxlog::kLogModule);
  log.LogMessage("int NeedToRegisterToDifferentVL(OXInstallManager::ClientSetup*, unsigned long)",
                 -1, "The management-server switch is not available");
  return -1;
}
