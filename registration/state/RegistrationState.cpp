// Whether this machine is the management server and whether the client is
// registered.
#include "registration/state/RegistrationState.h"

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kRemoteLabel[] = "bool IsRemoteClient(bool)";
const char kRegisteredLabel[] = "IsClientRegistered";

const int kWaitingLooks = 20;
const unsigned long kPauseMilliseconds = 30 * 1000;
// Bit of the platform type set on the management server.
const unsigned long kVelmorBit = 1;

}  // namespace

int InvokeProcessClientSetupRequestOnServer(OXInstallManager::ClientSetup* /*request*/,
                                            OXInstallManager::ClientSetup** /*response*/) {
  return -1;
}

bool IsActiveNodeOfVelmor() { return false; }

bool IsRemoteClient(bool /*unused*/) {
  OXSimLog log(kModule);
  const char* focus = OXPI_Focus::getFocus();
  if (focus == nullptr || *focus == '\0') {
    log.LogMessage(kRemoteLabel, 2,
                   "Focus is not set. Assume that we are running on a remote client.");
    return true;
  }
  OXPI_PlatformBase platform;
  if ((platform.getClassEnumPlatformType() & kVelmorBit) == 0) {
    log.LogMessage(kRemoteLabel, 2,
                   "We are running on remote client. No need to load OxInstallManager.dll");
    return true;
  }
  log.LogMessage(kRemoteLabel, 2, "We are running on Velmor. we need to load OxInstallManager.dll");
  return false;
}

bool IsClientRegistered(bool wait) {
  OXSimLog log(kModule);
  const int looks = wait ? kWaitingLooks : 1;
  for (int look = 1;; ++look) {
    OXPlatformInfo registry;
    unsigned long chatterFlag = 0;
    registry.getNumber("Session", "nChatterFlag", &chatterFlag);
    if (chatterFlag == 0) {
      log.LogMessage(kRegisteredLabel, 2, "Client is registered");
      return true;
    }
    if (look >= looks) break;
    RYSLEEP_InTeRnAl(kPauseMilliseconds, __FILE__, __LINE__);
  }
  log.LogMessage(kRegisteredLabel, 2, "Client is not registered yet.");
  return false;
}
