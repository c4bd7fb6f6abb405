// The installed packages of the client: reading them into the description,
// testing one, and putting one into a request.
#include <algorithm>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/OXInstallClient.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;

namespace {

const char kPackagesLabel[] =
    "bool OXInstallClient::RetrievePackageInfoFromLocalRegistry(const char*)";
const char kInstalledLabel[] = "bool OXInstallClient::IsPackageInstalled(int)";
const char kInstalledOnVMLabel[] = "bool OXInstallClient::IsPackageInstalledOnVM(const char*, int)";
const char kAddLabel[] = "bool OXInstallClient::AddPackageToTheRequestMessage(int)";
const char kAgentLabel[] = "bool OXInstallClient::RetrieveAgentConfigFromRegistry()";

const char kOsTypeUnix[] = "Unix";
// The file-system agent package, which carries the laptop-backup role.
const long long kFileSystemAgentPackage = 1;

std::vector<PackageInformation>*& PackageList(ClientsComposition& composition) {
  auto& components = oxmsg::Object<Components>(composition, ClientsComposition::components, true);
  return oxmsg::List<PackageInformation>(components, Components::packageInfo, true);
}

}  // namespace

bool OXInstallClient::RetrievePackageInfoFromLocalRegistry(const char* /*clientName*/) {
  simLog.LogMessage(kPackagesLabel, 0, "Retrieving client configuration from local registry");
  if (!InitializeXML()) return false;

  ClientsComposition* composition = CurrentComposition();
  if (composition == nullptr) {
    simLog.LogMessageV(kPackagesLabel, -1, "No client composition at position %d",
                       compositionIndex);
    return false;
  }
  std::vector<PackageInformation>* packages = PackageList(*composition);

  OXPlatformInfo registry;
  std::vector<int> installed;
  if (registry.GetListOfInstalledPackages(installed) != 1) {
    simLog.LogMessage(kPackagesLabel, -1, "Failed to get package list from local registry.");
    return false;
  }
  std::sort(installed.begin(), installed.end());
  for (int id : installed) {
    if (id <= 0) continue;
    PackageInformation package;
    oxmsg::SetInt(package, PackageInformation::packageInstalled, 1);
    oxmsg::SetInt(package, PackageInformation::packageIdentifier, id);
    oxmsg::SetText(package, PackageInformation::osType, kOsTypeUnix);
    packages->push_back(std::move(package));
  }

  simLog.LogXML(kPackagesLabel, clientSetup, 0, 3);
  simLog.LogMessage(kPackagesLabel, 0,
                    "Successfully, retrieved client configuration from local registry");
  return true;
}

bool OXInstallClient::IsPackageInstalled(int packageId) {
  simLog.LogMessageV(kInstalledLabel, 2, "Checking if package %d is installed on local client",
                     packageId);
  // Without a message there is nothing to initialise.
  if (clientSetup == nullptr || !InitializeXML()) return false;
  OXPlatformInfo registry;
  std::vector<int> installed;
  if (registry.GetListOfInstalledPackages(installed) != 1) {
    simLog.LogMessage(kInstalledLabel, -1, "Failed to get package list from local registry.");
    return false;
  }
  const bool found = std::find(installed.begin(), installed.end(), packageId) != installed.end();
  simLog.LogMessageV(kInstalledLabel, 0, found ? "Package Id %d found" : "Package Id %d not found",
                     packageId);
  return found;
}

bool OXInstallClient::IsPackageInstalledOnVM(const char* clientName, int packageId) {
  simLog.LogMessageV(kInstalledOnVMLabel, 2, "Checking if package %d is installed on client %s",
                     packageId, clientName != nullptr ? clientName : "");
  if (clientSetup == nullptr || !InitializeXML()) return false;
  OXPlatformInfo registry;
  std::vector<int> installed;
  if (registry.GetListOfInstalledPackagesOnVM(clientName, installed) != 1) {
    simLog.LogMessage(kInstalledOnVMLabel, -1, "Failed to get package list from local registry.");
    return false;
  }
  const bool found = std::find(installed.begin(), installed.end(), packageId) != installed.end();
  simLog.LogMessageV(kInstalledOnVMLabel, 0,
                     found ? "Package Id %d found" : "Package Id %d not found", packageId);
  return found;
}

bool OXInstallClient::AddPackageToTheRequestMessage(int packageId) {
  // Tested first: without a message the package test itself has nothing to
  // work on, and "not installed" would pass for success.
  if (clientSetup == nullptr) {
    simLog.LogMessage(kAddLabel, 0,
                      "The XML request is not already initialized. May be the function calls are "
                      "not in proper sequence");
    return false;
  }
  if (!IsPackageInstalled(packageId)) {
    simLog.LogMessageV(kAddLabel, 2,
                       "Package %d is not installed. Not including in the request message",
                       packageId);
    return true;
  }
  ClientsComposition* composition = CurrentComposition();
  if (composition == nullptr) {
    simLog.LogMessageV(kAddLabel, -1, "No client composition at position %d", compositionIndex);
    return false;
  }
  simLog.LogMessageV(kAddLabel, 0, "Including Package %d in the request message", packageId);
  PackageInformation package;
  package.setXmlWriteFlag(true);
  oxmsg::SetInt(package, PackageInformation::packageIdentifier, packageId);
  oxmsg::SetText(package, PackageInformation::osType, kOsTypeUnix);
  PackageList(*composition)->push_back(std::move(package));

  simLog.LogXML(kAddLabel, clientSetup, 0, 3);
  simLog.LogMessage(kAddLabel, 0,
                    "Successfully, added the requested pacakge to the request message.");
  return true;
}

bool OXInstallClient::RetrieveAgentConfigFromRegistry() {
  if (clientSetup == nullptr) return true;
  std::vector<ClientsComposition>* compositions =
      oxmsg::List<ClientsComposition>(*clientSetup, ClientSetup::clientComposition, false);
  if (compositions == nullptr || compositions->empty()) return true;
  ClientsComposition* composition = CurrentComposition();
  if (composition == nullptr) return true;

  // Counted first: the role is written into the composition that holds the
  // list.
  int agentPackages = 0;
  for (PackageInformation& package : *PackageList(*composition)) {
    if (oxmsg::IsSet(package, PackageInformation::packageIdentifier) &&
        oxmsg::GetInt(package, PackageInformation::packageIdentifier) == kFileSystemAgentPackage) {
      ++agentPackages;
    }
  }
  OXPlatformInfo registry;
  for (int i = 0; i < agentPackages; ++i) {
    unsigned long laptopAgent = 0;
    if (registry.getNumber("FileSystemAgent", "nLaptopAgent", &laptopAgent) != 0 &&
        laptopAgent != 0) {
      auto& roles = oxmsg::Object<OXInstallManager::ClientRoles>(
          *composition, ClientsComposition::clientRoles, true);
      oxmsg::SetInt(roles, OXInstallManager::ClientRoles::laptopBackupRole, 1);
      simLog.LogMessage(kAgentLabel, 2, "Turned on laptop flag");
    }
  }
  return true;
}
