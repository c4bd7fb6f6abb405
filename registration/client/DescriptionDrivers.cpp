// The complete descriptions the management server asks for: the physical
// client with its packages, every client of a management-server host, and the
// full description with update information.
#include <string>
#include <vector>

#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/OXInstallClient.h"

namespace {

const char kWithSPInfoLabel[] = "bool OXInstallClient::RetrieveClientConfigWithSPInfo(bool)";
const char kPhysicalLabel[] =
    "bool OXInstallClient::RetrievePhysicalClientAndPackagesFromLocalRegistry(bool, bool)";
const char kAllClientsLabel[] =
    "bool OXInstallClient::RetrieveAllClientsAndPackagesFromLocalRegistry()";

}  // namespace

bool OXInstallClient::RetrieveClientConfigWithSPInfo(bool withLaptopRole) {
  OXPI_Base base;
  bool result = base.isPlatformTypeVL() != 0
                    ? RetrieveAllClientsAndPackagesFromLocalRegistry()
                    : RetrievePhysicalClientAndPackagesFromLocalRegistry(true, false);
  if (!result) {
    simLog.LogMessage(kWithSPInfoLabel, -1,
                      "Failed to retrieve client configuration & package info from local registry");
  } else {
    result = RetrieveUpdateInfoFromLocalRegistry();
    if (!result) {
      simLog.LogMessage(kWithSPInfoLabel, -1,
                        "Failed to retrieve client version info from local registry");
    }
  }
  if (withLaptopRole) RetrieveAgentConfigFromRegistry();
  return result;
}

bool OXInstallClient::RetrievePhysicalClientAndPackagesFromLocalRegistry(bool withVersion,
                                                                         bool withUpdates) {
  simLog.LogMessage(kPhysicalLabel, 0,
                    "Starting to retrieve physical client and packages info from the local "
                    "registry");
  if (!RetrieveClientConfigFromLocalRegistry(nullptr, withVersion)) return false;

  OXPlatformInfo registry;
  std::string physicalMachine;
  if (!withVersion) {
    const char* machine = registry.getPhysicalMachine();
    if (machine != nullptr) physicalMachine = machine;
  }
  if (!RetrievePackageInfoFromLocalRegistry(physicalMachine.empty() ? nullptr
                                                                    : physicalMachine.c_str())) {
    return false;
  }
  if (withUpdates && !RetrieveUpdateInfoFromLocalRegistry()) {
    simLog.LogMessage(kPhysicalLabel, -1,
                      "Failed to retrieve client version info from local registry");
    return false;
  }
  simLog.LogMessage(kPhysicalLabel, 0,
                    "Succeeded to retrieve physical client and packages info from the local "
                    "registry");
  return true;
}

bool OXInstallClient::RetrieveAllClientsAndPackagesFromLocalRegistry() {
  simLog.LogMessage(kAllClientsLabel, 0,
                    "Starting to retrieve all clients and packages from the local registry");
  OXPlatformInfo registry;
  const std::vector<std::string> clients = registry.getClientList();
  if (clients.empty()) {
    simLog.LogMessage(kAllClientsLabel, 0, "Failed to get list of clients from regsitry");
    return false;
  }
  for (const std::string& client : clients) {
    simLog.LogMessageV(kAllClientsLabel, 0, "Getting package information for %s", client.c_str());
    if (!RetrieveClientConfigFromLocalRegistry(client.c_str(), true) ||
        !RetrievePackageInfoFromLocalRegistry(client.c_str())) {
      return false;
    }
  }
  simLog.LogMessage(kAllClientsLabel, 0,
                    "Succeeded to retrieve all clients and packages from the local registry");
  return true;
}
