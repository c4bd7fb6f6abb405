/*
 * Fills both name fields from the registry in one call.
 */
#include "platform/net/OXInstallConnectionInfo.h"

#include "platform/net/SessionSettings.h"

void OXInstallConnectionInfo::SetConnectToVLDefaults() {
  oxnet::RegistryVelmorNames(&hostName, &clientName);
}
