// The description of one client from the local registry.
#include <cstring>
#include <string>
#include <vector>

#include "message/LocalOSInfo.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPI_Session.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/FXString.h"
#include "registration/client/InstallClientLabels.h"
#include "registration/client/InstallClientOSInfoPlugin.h"
#include "registration/client/OXInstallClient.h"
#include "registration/client/SharedInstallLocation.h"

using OxEntities::ClientEntity;

namespace {

const char kBuildName[] = "BUILD80";
const char kReleaseString[] = "11.0";
const int kTextBufferSize = 1024;

bool IsLittleEndian() {
  const int one = 1;
  unsigned char lowest = 0;
  std::memcpy(&lowest, &one, 1);
  return lowest != 0;
}

App::VersionInfo ProductVersion() {
  App::VersionInfo version;
  oxmsg::SetText(version, App::VersionInfo::buildName, kBuildName);
  auto& release =
      oxmsg::Object<OxEntities::ReleaseEntity>(version, App::VersionInfo::releaseEntity, true);
  oxmsg::SetText(release, OxEntities::ReleaseEntity::ReleaseString, kReleaseString);
  return version;
}

// The client's host name and GUID as the registry records them under its name.
void DescribeClientEntity(OXPlatformInfo& registry, ClientEntity& entity, const std::string& name) {
  oxmsg::SetText(entity, ClientEntity::clientName, name);

  // A client without a name has no record to look up.
  std::string hostName;
  if (!name.empty()) registry.getClientHostName(name.c_str(), hostName);
  oxmsg::SetText(entity, ClientEntity::hostName, hostName.empty() ? name : hostName);

  std::string guid;
  if (!name.empty()) registry.getClientGUID(name.c_str(), guid);
  if (!guid.empty()) oxmsg::SetText(entity, ClientEntity::GUID, guid);
}

// Where the client is installed: its binary set, job results directory,
// ports and install directory.
void DescribeInstallation(OXPlatformInfo& registry, OXPI_Base& base, App::Client& client,
                          App::ClientProps& props, const std::string& name) {
  OXPI_Pellit pellit;
  OXPI_Session session(0, 1);
  std::string newBinarySetName;
  if (registry.getString("Base", "sNewBinarySetName", &newBinarySetName) != 0) {
    oxmsg::SetText(props, App::ClientProps::newBinarySetName, newBinarySetName);
  }

  char jobResults[kTextBufferSize];
  std::memset(jobResults, 0, sizeof jobResults);
  pellit.getJobResultsDirectory(name.c_str(), jobResults, kTextBufferSize);
  jobResults[kTextBufferSize - 1] = '\0';
  auto& jobResultsPath =
      oxmsg::Object<App::FilePath>(client, App::Client::jobResultsDirectory, true);
  oxmsg::SetText(jobResultsPath, App::FilePath::path, jobResults);

  oxmsg::SetInt(client, App::Client::oxdPort, session.getOXDPort());
  oxmsg::SetInt(client, App::Client::evmgrcPort, session.getEMCPort());

  if (const char* pembro = base.getPembroDirectory()) {
    oxmsg::SetText(client, App::Client::installDirectory, pembro);
  }
}

// A virtual client names the physical machine it runs on.
void DescribePhysicalMachine(OXSimLog& log, OXPlatformInfo& registry, OXPI_Base& base,
                             App::ClientInfo& clientInfo, App::ClientProps& props,
                             const std::string& name, const std::string& physicalNodeName) {
  oxmsg::SetInt(props, App::ClientProps::IsVirtualClient, 1);
  ClientEntity physical;
  if (base.isPlatformTypeVL() != 0) {
    oxmsg::SetText(physical, ClientEntity::clientName, physicalNodeName);
  } else if (const char* machine = registry.getPhysicalMachine()) {
    const std::string machineName = machine;
    oxmsg::SetText(physical, ClientEntity::clientName, machineName);
    std::string machineHost;
    if (registry.getClientHostName(machineName.c_str(), machineHost) != 0 && !machineHost.empty()) {
      oxmsg::SetText(physical, ClientEntity::hostName, machineHost);
    }
  } else {
    // Without a recorded physical machine there is no node to name.
    log.LogMessageV(oxinstallclient::kRetrieveLabel, 2,
                    "No physical machine is recorded for virtual client [%s]", name.c_str());
    return;
  }
  oxmsg::List<ClientEntity>(clientInfo, App::ClientInfo::associatedPhysicalMachines, true)
      ->push_back(physical);
}

// The product's version and this machine's byte order.
void DescribeProductVersion(App::Client& client, App::ClientProps& props) {
  oxmsg::SetObject(client, App::Client::versionInfo, ProductVersion());
  oxmsg::SetText(props, App::ClientProps::byteOrder,
                 IsLittleEndian() ? "Little-endian" : "Big-endian");
}

void DescribeOperatingSystem(OXSimLog& log, App::Client& client) {
  App::OperatingSystem os;
  if (GetLocalOperatingSysInfo(&os)) {
    oxmsg::SetObject(client, App::Client::osInfo, os);
  } else {
    log.LogMessage(oxinstallclient::kRetrieveLabel, -1, "Failed to get local OS information");
  }
}

}  // namespace

bool OXInstallClient::RetrieveClientConfigFromLocalRegistry(const char* clientName,
                                                            bool withVersion) {
  using oxinstallclient::kRetrieveLabel;
  OXPI_Base base;
  OXPI_PlatformBase platform;
  OXPlatformInfo registry;

  simLog.LogMessage(kRetrieveLabel, 0, "Retrieving client configuration from local registry");
  if (!InitializeXML()) return false;

  OXInstallManager::ClientsComposition* composition = CurrentComposition();
  if (composition == nullptr) {
    simLog.LogMessageV(kRetrieveLabel, -1, "No client composition at position %d",
                       compositionIndex);
    return false;
  }
  auto& clientInfo = oxmsg::Object<App::ClientInfo>(
      *composition, OXInstallManager::ClientsComposition::clientInfo, true);
  clientInfo.setXmlWriteFlag(true);
  auto& client = oxmsg::Object<App::Client>(clientInfo, App::ClientInfo::client, true);
  auto& props = oxmsg::Object<App::ClientProps>(clientInfo, App::ClientInfo::clientProps, true);
  auto& entity = oxmsg::Object<ClientEntity>(client, App::Client::clientEntity, true);

  std::string physicalNodeName;
  registry.getString("", "sPhysicalNodeName", &physicalNodeName);
  const std::string name = clientName != nullptr ? clientName : physicalNodeName;
  DescribeClientEntity(registry, entity, name);

  std::string password;
  GetClientPasswordFromRegistry(password);
  oxmsg::SetText(client, App::Client::clientPassword, password);

  RefreshOSInfoThroughPlugin(simLog);
  DescribeInstallation(registry, base, client, props, name);

  const char* velmorHost = platform.getVelmorHostName();
  oxmsg::SetText(entity, ClientEntity::halvornName, velmorHost != nullptr ? velmorHost : "");

  if (withVersion) DescribeProductVersion(client, props);

  oxmsg::SetInt(props, App::ClientProps::BinarySetID, registry.getBinarySetId());

  if (!FXString::MatchesNoCase(name, physicalNodeName)) {
    DescribePhysicalMachine(simLog, registry, base, clientInfo, props, name, physicalNodeName);
  }

  DescribeOperatingSystem(simLog, client);

  GetSILProperties(registry, composition);

  simLog.LogXML(kRetrieveLabel, clientSetup, 0, 3);
  simLog.LogMessage(kRetrieveLabel, 0,
                    "Successfully, retrieved client configuration from local registry");
  return true;
}
