// The registry of a cluster group client: its writers, its removal, and the
// directories its packages need.
#include <string>
#include <utility>
#include <vector>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "cluster/ClusterRequestPaths.h"
#include "cluster/DeconfiguredGroupList.h"
#include "platform/log/RegistryWriteLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "utilities/DirectoryUtils.h"

using OXInstallManager::ClientsComposition;

namespace {

// Keeps the registry of a cluster group client in step with the request, and makes the directories
// its packages need. SetRegistryForClusterGroupClient chains the writers for a configuration.
// DeleteClusterGroupClientFromRegistry either deletes the client's two keys or, for a partial
// removal, reuses the package writers, which act on isConfigure: 1 or 0 as install state, and a
// record written or deleted. Deleting and configuring also share a list of deconfigured groups, to
// which one adds and from which the other removes. The members read here must have been filled by
// Initialize.
constexpr int kKeyDoesNotExist = -2;
// Location of the list of groups whose client was removed. It lies outside the client's own key,
// so it survives the deletion of that key.
const char kDeconfiguredGroupsKey[] = "Base";
const char kDeconfiguredGroupsValue[] = "sDeconfiguredClusterGroups";
// Records of the physical client on this node. The cluster client's records copy nBITS from the
// first and sPKGINFO from the second.
const char kPhysicalBaseRecordKey[] = "Installer/Subsystems/1002";
const char kPhysicalNullRecordKey[] = "Installer/Subsystems/OXPbNull";

// A configured group leaves the list of deconfigured groups (its last entry
// there).
void RemoveFromDeconfiguredGroups(OXSimLog& log, const char* label, OXPlatformInfo& registry,
                                  const std::string& serviceGroupName) {
  std::string groups;
  registry.getString(kDeconfiguredGroupsKey, kDeconfiguredGroupsValue, &groups);
  if (!groups.empty()) {
    const std::string before = groups;
    if (oxcluster::RemoveLastGroupEntry(groups, serviceGroupName)) {
      // The list only tells which groups were once configured here: a failed
      // write does not stop the configuration, and the line is written anyway.
      (void)registry.setString(kDeconfiguredGroupsKey, kDeconfiguredGroupsValue, groups.c_str(),
                               groups.size());
      log.LogMessageV(label, 0, "Updated [%s] to [%s] in registry", kDeconfiguredGroupsValue,
                      groups.c_str());
    } else {
      log.LogMessageV(label, 2,
                      "Cluster client [%s] is not found in deconfigured cluster client list [%s].",
                      serviceGroupName.c_str(), before.c_str());
    }
  }
}

// One text value under the client's key; false (logged with the value) when
// it could not be written.
bool SetClientValue(OXSimLog& log, const char* label, OXPlatformInfo& registry,
                    const std::string& key, const char* name, const std::string& value) {
  return oxlog::LogWrite(
      log, label, registry.setRegString(key.c_str(), name, value.c_str()),
      oxlog::Line(-1, "Failed to set %s with value %s under the client registry %s", name,
                  value.c_str(), key.c_str()));
}

// The Veritas cluster values of the client; false (logged) when one could not
// be written.
bool SetVeritasRegistry(OXSimLog& log, const char* label, OXPlatformInfo& registry,
                        const std::string& key, const std::string& serviceGroupName,
                        const std::string& physicalClientHostName,
                        const std::string& serviceGroupIP) {
  const std::string support = "Yes";
  const std::pair<const char*, const std::string*> values[] = {
      {"sVCS_SUPPORT", &support},
      {"sVCS_SERVICE_GROUP", &serviceGroupName},
      {"sVCS_SYSTEM", &physicalClientHostName},
      {"sVCS_IP", &serviceGroupIP},
  };
  for (const auto& [name, value] : values) {
    if (!oxlog::LogWrite(log, label, registry.setRegString(key.c_str(), name, value->c_str()),
                         oxlog::Line(-1, "Failed to set [%s=%s] under the client registry %s", name,
                                     value->c_str(), key.c_str()))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool COXInstallClientConfigureClusterGroup::SetRegistryForClusterGroupClient() {
  // Stops at the first writer that fails. Values written before that stay, and the caller answers
  // with an error.
  return SetCommonRegistryForClusterGroupClient() && SetInstallRegistryForClusterGroupClient() &&
         SetPackageRegistryForClusterGroupClient() &&
         SetPackageSpecificRegistryForClusterGroupClient() &&
         SetPackageIDRegistryForClusterGroupClient();
}

bool COXInstallClientConfigureClusterGroup::SetInstallRegistryForClusterGroupClient() {
  return true;
}

bool COXInstallClientConfigureClusterGroup::SetPackageSpecificRegistryForClusterGroupClient() {
  for (int id : packageIds) {
    std::string moduleName;
    GetOXPIKeyName(id, moduleName);
  }
  return true;
}

bool COXInstallClientConfigureClusterGroup::SetCommonRegistryForClusterGroupClient() {
  const char* label = "SetCommonRegistryForClusterGroupClient()";
  OXPlatformInfo registry;
  const std::string key = GetClientRegKey();
  ClientsComposition* composition = RequestComposition();

  log.LogMessage(label, 2, "Setting the cluster group client information in the registry.");

  if (!serviceGroupName.empty() &&
      !oxlog::LogWrite(
          log, label, registry.setRegString(key.c_str(), "sClusterGroup", serviceGroupName.c_str()),
          oxlog::Line(-1, "Failed to set sClusterGroup under the client registry %s",
                      key.c_str()))) {
    return false;
  }

  RemoveFromDeconfiguredGroups(log, label, registry, serviceGroupName);

  if (!oxlog::LogWrite(
          log, label,
          registry.setRegString(key.c_str(), "sHOSTNAME", clusterClientHostName.c_str()),
          oxlog::Line(-1, "Failed to set %s under the client registry %s", "sHOSTNAME",
                      key.c_str()))) {
    return false;
  }

  const std::string jobResults = oxcluster::JobResultsPath(composition);
  if (!jobResults.empty() &&
      !SetClientValue(log, label, registry, key, "dJOBRESULTSDIR", jobResults)) {
    return false;
  }

  const std::string guid = oxcluster::ClientGUID(composition);
  if (guid.empty()) {
    log.LogMessage(label, 0, "Did not receive client GUID from the Velmor.");
  } else if (!SetClientValue(log, label, registry, key, "sGUID", guid)) {
    return false;
  }

  if (IsMASelected()) {
    const std::string indexCache = oxcluster::IndexCachePath(composition);
    if (!indexCache.empty() &&
        !SetClientValue(log, label, registry, key, "dFSINDEXCACHE", indexCache)) {
      return false;
    }
  }

  if (isVeritasCluster && !SetVeritasRegistry(log, label, registry, key, serviceGroupName,
                                              physicalClientHostName, serviceGroupIP)) {
    return false;
  }
  return true;
}

bool COXInstallClientConfigureClusterGroup::SetPackageRegistryForClusterGroupClient() {
  const char* label = "SetPackageRegistryForClusterGroupClient";
  OXPlatformInfo registry;
  for (int id : packageIds) {
    std::string installKey;
    if (!GetInstallKey(id, installKey)) continue;
    const std::string key = GetClientRegKey() + "/" + installKey;
    if (!oxlog::LogWrite(log, label,
                         registry.setRegInt(key.c_str(), "nINSTALL", isConfigure ? 1 : 0),
                         oxlog::Line(-1,
                                     "Failed to create package OXPI name registry (%s) and set the "
                                     "install state under it.",
                                     key.c_str()))) {
      return false;
    }
  }
  return true;
}

namespace {

// Writes the five values of one installer record; false after logging the
// first that failed.
bool WritePackageRecord(OXPlatformInfo& registry, OXSimLog& log, const char* label,
                        const std::string& key, const std::string& pkgInfo,
                        const std::string& release, const std::string& build,
                        const std::string& bits, const std::string& moduleName) {
  const char* k = key.c_str();
  if (!oxlog::LogWrite(
          log, label, registry.setRegString(k, "sPKGINFO", pkgInfo.c_str()),
          oxlog::Line(-1, "Failed to set (sPKGINFO=%s) install state under the registry %s",
                      pkgInfo.c_str(), k))) {
    return false;
  }
  if (!oxlog::LogWrite(log, label, registry.setRegString(k, "sVERSION", release.c_str()),
                       oxlog::Line(-1, "Failed to set (%s=%s) install state under the registry %s",
                                   "sVERSION", release.c_str(), k))) {
    return false;
  }
  if (!oxlog::LogWrite(
          log, label, registry.setRegString(k, "sBUILD", build.c_str()),
          oxlog::Line(-1, "Failed to set (sBUILD=%s) install state under the registry %s",
                      build.c_str(), k))) {
    return false;
  }
  if (!oxlog::LogWrite(
          log, label, registry.setRegString(k, "nBITS", bits.c_str()),
          oxlog::Line(-1, "Failed to set (nBITS=%s) install state under the registry %s",
                      bits.c_str(), k))) {
    return false;
  }
  if (!oxlog::LogWrite(
          log, label, registry.setRegString(k, "sPKGNAME", moduleName.c_str()),
          oxlog::Line(-1, "Failed to set (sPKGNAME=%s) install state under the registry %s",
                      moduleName.c_str(), k))) {
    return false;
  }
  return true;
}

// Deletes a key; a key that does not exist is no failure.
bool DeleteKey(OXPlatformInfo& registry, OXSimLog& log, const char* label, const std::string& key) {
  // The error code is fetched straight after the failed delete, before another registry call can
  // change it. Because -2 counts as success, a removal can be repeated: keys already gone do not
  // stop the second run.
  if (registry.delRegKey(key.c_str())) return true;
  const int error = registry.getRegError();
  if (error == kKeyDoesNotExist) {
    log.LogMessageV(label, 2,
                    "Failed to delete the registry '%s',error=%d.(Key doesn't exist. Ignoring this "
                    "error)",
                    key.c_str(), error);
    return true;
  }
  log.LogMessageV(label, -1, "Failed to delete the registry '%s',error=%d.", key.c_str(), error);
  return false;
}

}  // namespace

// Writes or deletes one installer record per package, depending on isConfigure. These records lie
// under the installer's key for the client, apart from the nINSTALL values of
// SetPackageRegistryForClusterGroupClient.
bool COXInstallClientConfigureClusterGroup::SetPackageIDRegistryForClusterGroupClient() {
  const char* label = "SetPackageIDRegistryForClusterGroupClient";
  OXPlatformInfo registry;
  OXPI_Base base;
  const char* pembro = base.getPembroDirectory();
  const std::string installDirectory = pembro != nullptr ? pembro : "";

  std::string bits;
  // Read before the mode is looked at, so both modes end here when the value is absent or empty.
  if (registry.getString(kPhysicalBaseRecordKey, "nBITS", &bits) == 0 || bits.empty()) {
    log.LogMessageV(label, -1, "Failed to get nBITS value from the registry %s",
                    kPhysicalBaseRecordKey);
    return false;
  }

  // Package 1301 gets its record at this key followed by "/1301".
  const std::string recordsKey = GetClientUnderInstallerRegKey() + "/Subsystems";
  for (int id : packageIds) {
    const std::string key = recordsKey + "/" + std::to_string(id);
    if (isConfigure) {
      std::string moduleName;
      std::string installKey;
      // Looked up on its own line so that moduleName is filled whatever GetInstallKey returns.
      // Both lookups must succeed, since the record needs the install key for its path and the
      // module name for sPKGNAME.
      const bool known = GetOXPIKeyName(id, moduleName);
      if (!GetInstallKey(id, installKey) || !known) {
        // A package the table does not know has no record to describe it.
        log.LogMessageV(label, 2, "No installer record is written for package Id %d.", id);
        continue;
      }
      if (!WritePackageRecord(registry, log, label, key,
                              installDirectory + "/" + installKey + "/pkginfo", clientRelease,
                              clientBuild, bits, moduleName)) {
        return false;
      }
    } else if (!DeleteKey(registry, log, label, key)) {
      return false;
    }
  }

  // Written once per configuration, after the package records and even if every package was passed
  // over. Its sPKGINFO is copied from the physical client instead of being built from the install
  // directory. A partial removal leaves this record alone; it goes when the whole installer key is
  // deleted.
  if (isConfigure) {
    std::string nullPkgInfo;
    if (registry.getString(kPhysicalNullRecordKey, "sPKGINFO", &nullPkgInfo) == 0 ||
        nullPkgInfo.empty()) {
      log.LogMessageV(label, -1, "Failed to get sPKGINFO value from the registry %s",
                      kPhysicalNullRecordKey);
      return false;
    }
    if (!WritePackageRecord(registry, log, label, recordsKey + "/" + "OXPbNull", nullPkgInfo,
                            clientRelease, clientBuild, bits, "OXPbNull")) {
      return false;
    }
  }
  return true;
}

bool COXInstallClientConfigureClusterGroup::DeleteClusterGroupClientFromRegistry() {
  const char* label = "DeleteClusterGroupClientFromRegistry";
  const std::string problem = ClusterClientNameProblem();
  if (!problem.empty()) {
    log.LogMessageV(label, -1, "Client name [%s] given for cluster is not a valid name: %s",
                    clusterClientName.c_str(), problem.c_str());
    return false;
  }
  if (!removeEntireClient && !forceSync) {
    return SetInstallRegistryForClusterGroupClient() && SetPackageRegistryForClusterGroupClient() &&
           SetPackageIDRegistryForClusterGroupClient();
  }

  OXPlatformInfo registry;
  const std::string clientKey = GetClientRegKey();
  std::string group;
  if (registry.getString(clientKey.c_str(), "sClusterGroup", &group) != 0 && !group.empty()) {
    std::string groups;
    registry.getString(kDeconfiguredGroupsKey, kDeconfiguredGroupsValue, &groups);
    groups = oxcluster::AppendGroupEntry(groups, group);
    // As when configuring: the list never stops the removal.
    (void)registry.setString(kDeconfiguredGroupsKey, kDeconfiguredGroupsValue, groups.c_str(),
                             groups.size());
    log.LogMessageV(label, 2, "Updated [%s] to [%s] in registry", kDeconfiguredGroupsValue,
                    groups.c_str());
  }
  return DeleteKey(registry, log, label, clientKey) &&
         DeleteKey(registry, log, label, GetClientUnderInstallerRegKey());
}

// Acts on three package ids and ignores the others. A job results path is required once 1002 is
// requested, and its absence fails the step; without an index cache or CDR log path, the loop just
// moves on to the next package.
bool COXInstallClientConfigureClusterGroup::CreateDirectoriesForClusterGroupClient() {
  const char* label = "CreateDirectoriesForClusterGroupClient";
  ClientsComposition* composition = RequestComposition();
  for (int id : packageIds) {
    if (id == 1002) {
      const std::string path = oxcluster::JobResultsPath(composition);
      if (path.empty()) {
        log.LogMessage(label, 0,
                       "Job results directory is not set in the input XML. Not creating the "
                       "directory.");
        return false;
      }
      CreateDirectoryRecursive(path.c_str());
    } else if (id == 1301) {
      const std::string path = oxcluster::IndexCachePath(composition);
      if (path.empty()) {
        log.LogMessage(label, 0,
                       "Index cache directory is not set in the input XML. Not creating the "
                       "directory.");
        continue;
      }
      CreateDirectoryRecursive(path.c_str());
    } else if (id == 1114) {
      const std::string path = oxcluster::CDRLogLocation(composition);
      if (path.empty()) {
        log.LogMessage(label, 0,
                       "CDR log directory is not set in the input XML. Not creating the "
                       "directory.");
        continue;
      }
      CreateDirectoryRecursive(path.c_str());
    }
  }
  return true;
}

bool COXInstallClientConfigureClusterGroup::SetNPlatTypeRegistry() {
  const char* label = "SetNPlatTypeRegistry()";
  OXPlatformInfo registry;
  std::vector<int> installed;
  if (registry.GetListOfInstalledPackagesOnVM(clusterClientName.c_str(), installed) == 0) {
    log.LogMessageV(label, 0,
                    "Did not find any already installed packages from local registry for client "
                    "'%s'",
                    clusterClientName.c_str());
  }
  auto holds = [](const std::vector<int>& ids, int id) {
    for (int each : ids) {
      if (each == id) return true;
    }
    return false;
  };
  int type = 0;
  if (holds(packageIds, 1301) || holds(installed, 1301)) type = 2;
  bool clientPackage = holds(installed, 1003) || holds(installed, 1002);
  for (int id : packageIds) {
    if (id != 1301) clientPackage = true;
  }
  if (clientPackage) type |= 4;
  if (type == 0) return true;
  const std::string key = GetClientRegKey();
  if (!oxlog::LogWrite(
          log, label, registry.setRegInt(key.c_str(), "nPLATTYPE", type),
          oxlog::Line(-1, "Failed to set nPLATTYPE under the client registry %s", key.c_str()))) {
    return false;
  }
  return true;
}
