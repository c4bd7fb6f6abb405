#include "requests/pullinstall/OXPullInstallClient.h"

#include <algorithm>
#include <utility>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/OxCast.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "platform/registry/OXClient.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/XMLHandler.h"

using JobManager::ClientPackageReqList;
using JobManager::ClientPackageReqNode;
using OxEntities::ClientEntity;
using OxEntities::PackageEntity;
using XmlUtils::path::ReachList;
using XmlUtils::path::ReadText;
using XmlUtils::path::TextKind;
using XmlUtils::path::ValueOr;

namespace {

const char kDefaultJobType[] = "Automatic install task";

bool Contains(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

OXPullInstallClient::OXPullInstallClient() : log(oxlog::kLogModule) { SetJobType(kDefaultJobType); }

OXPullInstallClient::~OXPullInstallClient() = default;

void OXPullInstallClient::SetJobType(std::string type) { jobType = std::move(type); }

void OXPullInstallClient::SetPackages(std::vector<int> ids) { packages = std::move(ids); }

void OXPullInstallClient::SetClientName(const std::string& name) { clientName = name; }

bool OXPullInstallClient::CheckAndInstallVSA(int& exitCode) {
  return CheckAndInstallPackage(kVirtualServerAgentPackage, exitCode);
}

bool OXPullInstallClient::CheckAndInstallMA(int& exitCode) {
  return CheckAndInstallPackage(kMediaAgentPackage, exitCode);
}

bool OXPullInstallClient::CheckAndInstallPackage(int packageId, int& exitCode) {
  exitCode = PULL_INSTALL_FAILED;
  OXPlatformInfo registry;
  const char* physical = registry.getPhysicalMachine();
  // A null machine name becomes an empty string, since a std::string must not be built from a null
  // pointer; the called overload then reports bad input.
  return CheckAndInstallPackages(physical != nullptr ? physical : "", std::vector<int>{packageId},
                                 exitCode);
}

// The name and ids are taken by value on purpose: the request overload passes this object's own
// clientName and packages, which SetClientName and SetPackages overwrite below.
bool OXPullInstallClient::CheckAndInstallPackages(std::string name, std::vector<int> ids,
                                                  int& exitCode) {
  const char label[] = "CheckAndInstallPackages";
  log.LogMessageV(label, 0, "Recieved a request for [%s]",
                  jobType.empty() ? kDefaultJobType : jobType.c_str());
  // Every way out below ends in the exit-code line.
  auto decide = [&]() -> bool {
    if (name.empty()) {
      log.LogMessage(label, -1, "Invalid input client name.");
      exitCode = PULL_INSTALL_BAD_INPUT;
      return false;
    }
    if (ids.empty()) {
      log.LogMessage(label, -1, "Invalid input package list.");
      exitCode = PULL_INSTALL_BAD_INPUT;
      return false;
    }
    SetClientName(name);
    SetPackages(std::move(ids));
    // Comes before the Velmor and reboot checks, so a machine that already has all the packages
    // succeeds whatever its type or reboot state. It also shortens the stored list to the missing
    // packages.
    if (CheckPackagesInstalled()) {
      exitCode = PULL_INSTALL_ALREADY_INSTALLED;
      return true;
    }
    // Set ahead of the remaining checks; each of them that fails replaces it with its own code.
    exitCode = PULL_INSTALL_REQUESTED;
    OXPI_Base base;
    if (base.isPlatformTypeVL() != 0) {
      log.LogMessage(label, 0,
                     "Failing auto install of packages on Velmor machine, Please manually install "
                     "if required.");
      exitCode = PULL_INSTALL_ON_VELMOR;
      return false;
    }
    bool rebootRequired = false;
    // The answer comes back in rebootRequired; the return value says nothing more.
    CheckRebootConditions(rebootRequired);
    if (rebootRequired) {
      exitCode = PULL_INSTALL_REBOOT_PENDING;
      return false;
    }
    if (!PullInstall()) {
      exitCode = PULL_INSTALL_FAILED;
      return false;
    }
    log.LogMessage(label, 0, "Processed request to install software.");
    return true;
  };
  // Whatever fails unexpectedly counts as a request that did not go.
  bool finished = false;
  // The guard's fallback is false, the same as a normal refusal. finished tells them apart: it
  // stays false only when decide did not return, and then the exit code becomes
  // PULL_INSTALL_FAILED instead of a half-way value such as PULL_INSTALL_REQUESTED.
  bool result = oxguard::Guarded(label, false, [&] {
    bool decided = decide();
    finished = true;
    return decided;
  });
  if (!finished) exitCode = PULL_INSTALL_FAILED;
  log.LogMessageV(label, 0, "Returning with exit code:[%d]", exitCode);
  return result;
}

// Reads the first node of the request into the object and passes it on; further nodes are ignored.
// A missing node, client name or package list ends as PULL_INSTALL_BAD_INPUT.
bool OXPullInstallClient::CheckAndInstallPackages(ClientPackageReqList& request, int& exitCode) {
  // The first node names the client and its packages.
  auto readRequest = [&]() -> bool {
    const char label[] = "CheckAndInstallPackages";
    std::vector<ClientPackageReqNode>* nodes =
        ReachList<ClientPackageReqNode>(&request, {ClientPackageReqList::reqList});
    if (nodes == nullptr || nodes->empty()) {
      log.LogMessage(label, -1, "Input request does not contain ClientPackageReqNode.");
      exitCode = PULL_INSTALL_BAD_INPUT;
      return false;
    }
    ClientPackageReqNode node = nodes->front();
    std::string name;
    if (ReadText(&node, {ClientPackageReqNode::client, ClientEntity::clientName},
                 TextKind::AsStored, name) != 0) {
      log.LogMessage(label, -1, "Input request does not contain client name.");
      exitCode = PULL_INSTALL_BAD_INPUT;
      return false;
    }
    SetClientName(name);
    std::vector<PackageEntity>* entities =
        ReachList<PackageEntity>(&node, {ClientPackageReqNode::packageInfoList});
    if (entities == nullptr || entities->empty()) {
      log.LogMessage(label, -1, "Input request does not contain PackageInfoList.");
      exitCode = PULL_INSTALL_BAD_INPUT;
      return false;
    }
    // Both lists are emptied first, so an object used for a second request does not carry over ids
    // or flags from the one before.
    packages.clear();
    flaggedPackages.clear();
    for (PackageEntity& entity : *entities) {
      int id = oxcast::Low32(oxmsg::GetInt(entity, PackageEntity::packageId));
      packages.push_back(id);
      // A package without the flag field counts as not flagged. The flagged ids are kept in a list
      // of their own because packages holds bare numbers.
      if (ValueOr(&entity, {PackageEntity::flagged}, 0) != 0) flaggedPackages.push_back(id);
    }
    return CheckAndInstallPackages(clientName, packages, exitCode);
  };
  bool finished = false;
  // This guard covers the reading of the request; the called overload has its own guard and sets
  // its own exit code.
  bool result = oxguard::Guarded("CheckAndInstallPackages", false, [&] {
    bool done = readRequest();
    finished = true;
    return done;
  });
  if (!finished) exitCode = PULL_INSTALL_FAILED;
  return result;
}

// Removes the installed packages from the stored list and returns true when none is left. With
// packages {10, 20} and {20, 30} installed, 10 remains, the result is false and PullInstall asks
// for 10 alone.
bool OXPullInstallClient::CheckPackagesInstalled() {
  const char label[] = "CheckPackagesInstalled";
  log.LogMessage(label, 0, "Checking if requested package(s) are installed");
  OXPlatformInfo registry;
  std::vector<int> installed;
  // If the list cannot be read, packages stays whole, so everything is treated as missing and
  // requested.
  if (registry.GetListOfInstalledPackages(installed) == 0) {
    log.LogMessage(label, -1, "Failed to get package list from local registry.");
    return false;
  }
  for (int id : installed) {
    auto found = std::find(packages.begin(), packages.end(), id);
    if (found == packages.end()) continue;
    log.LogMessageV(label, 0,
                    "Package:[%d] found as installed, remove it from list of packages to be "
                    "installed.",
                    id);
    // Erasing is allowed inside this loop because it walks installed and not packages.
    packages.erase(found);
  }
  return packages.empty();
}

unsigned long OXPullInstallClient::GetClientId() {
  OXClient client(clientName.c_str(), false, 0);
  unsigned long id = 0;
  int code = client.getClientId(id, nullptr);
  if (code != 0) {
    log.LogMessageV("GetClientId", -1, "Failed to Lookup client id for client [%s], %d",
                    clientName.c_str(), code);
    // 0 stands for a failed lookup; PullInstall puts the returned number into the request as it
    // is.
    return 0;
  }
  return id;
}

// Builds the message from the inside out: client and packages into a node, the node into a list,
// the list into XML. It reads clientName, packages and flaggedPackages, so CheckPackagesInstalled
// must have trimmed the list before.
bool OXPullInstallClient::PullInstall() {
  const char label[] = "PullInstall";
  ClientEntity client;
  oxmsg::SetInt(client, ClientEntity::clientId, static_cast<int>(GetClientId()));
  ClientPackageReqNode node;
  oxmsg::SetObject(node, ClientPackageReqNode::client, client);
  std::vector<PackageEntity>*& entities =
      oxmsg::List<PackageEntity>(node, ClientPackageReqNode::packageInfoList, true);
  for (int id : packages) {
    PackageEntity entity;
    oxmsg::SetInt(entity, PackageEntity::packageId, id);
    // The field is written only for flagged ids; the reading side above takes a missing field as
    // 0.
    if (Contains(flaggedPackages, id)) oxmsg::SetInt(entity, PackageEntity::flagged, 1);
    entities->push_back(entity);
    log.LogMessageV(label, 0, "Package [%d] added to the package list to install.", id);
  }
  ClientPackageReqList list;
  // push_back stores a copy, so the node has to be complete at this point.
  oxmsg::List<ClientPackageReqNode>(list, ClientPackageReqList::reqList, true)->push_back(node);
  std::string xml;
  if (list.serialize(xml, false) != 0) {
    log.LogMessage(label, -1, "Failed to serialize client package request");
    return false;
  }
  log.LogMessageV(label, 0, "Input request: %s", xml.c_str());
  XMLHandler handler;
  std::string response;
  // Here, as with serialize, a value other than 0 means failure. The response text is used only
  // for the error line; on success its content is not examined.
  if (handler.handleXMLReq(XMLHandler::kJobManager, ClientPackageReqList::kClassKey, xml, response,
                           "", 0) != 0) {
    log.LogMessageV(label, -1, "error [%s] in sending package install request", response.c_str());
    return false;
  }
  return true;
}

bool OXPullInstallClient::CheckRebootConditions(bool& rebootRequired) {
  rebootRequired = false;
  OXPlatformInfo registry;
  int value = 0;
  // A failed read leaves rebootRequired false, so a missing value does not block the installation.
  // Zero and negative values mean no reboot either, and the method returns true in every case.
  if (registry.getRegInt("~Session", "nRebootRequiredType", &value) != 0)
    rebootRequired = value > 0;
  return true;
}
