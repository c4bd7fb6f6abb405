#include "platform/session/OXInstallConnectionInfo.h"

#include "platform/session/SessionSettings.h"

void OXInstallConnectionInfo::SetConnectToVLDefaults() {
  oxnet::RegistryVelmorNames(&hostName, &clientName);
}
