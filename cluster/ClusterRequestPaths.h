// Values a cluster request carries in its first composition. Each tests
// every level of its path before reading and gives "" when one is unset.
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"

namespace oxcluster {

// clientInfo.client.jobResultsDirectory.path
std::string JobResultsPath(OXInstallManager::ClientsComposition* composition);
// clientInfo.client.clientEntity.GUID
std::string ClientGUID(OXInstallManager::ClientsComposition* composition);
// components.mediaAgent.indexCacheDirectory.path
std::string IndexCachePath(OXInstallManager::ClientsComposition* composition);
// components.cdrDriver.logFileLocation
std::string CDRLogLocation(OXInstallManager::ClientsComposition* composition);

}  // namespace oxcluster
