// The shared install location of a client, as the local registry records it.
#pragma once

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxExport.h"

// silType values of the shared install location.
constexpr long long kSilTypeServer = 1;
constexpr long long kSilTypeClient = 2;

// Fills the composition's sharedInstallLocation from "Installer"/
// "sSILMountPath" (its last "/" piece is the mount name), "nSILServer" and
// "nSILClient". Writes nothing when no mount path is recorded. Always true.
OX_API bool GetSILProperties(OXPlatformInfo& registry,
                             OXInstallManager::ClientsComposition* composition);
