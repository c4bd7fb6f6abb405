// The configurator's answers to the Velmor: the cluster group client as a
// virtual client on success, the failing step's code and text otherwise.
#include <string>
#include <vector>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "cluster/ClusterRequestPaths.h"
#include "message/ReplyError.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/sys/CRyUTFOSAPI.h"

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;
using OXInstallManager::SIMError;

namespace {

// Builds the reply to a cluster group configuration in one of two ways. On success the client's
// setup is first read from the local registry, then overlaid with the cluster client's names, its
// packages and, where known, its service group and active node. On failure the error code and its
// text go into the message that response already points to, while the client's identity is taken
// from the request. Both ways fill the first client composition and write the same result twice,
// once for the whole message and once for the client.
constexpr long long kRequestSourceInstaller = 1;  // REQUEST_SOURCE_INSTALLER
constexpr long long kClientConfigOperation = 0;   // SIM_OP_CLIENT_CONFIG
constexpr long long kUninstallOperation = 6;      // SIM_OP_UNINSTALL

// The first composition of a message, made when missing.
ClientsComposition& FirstComposition(ClientSetup& message) {
  // The final true has the list made when the message has none, so the pointer can be used without
  // a null test. SetErrorResponse passes false for the request's list and has to test it.
  auto*& compositions =
      oxmsg::List<ClientsComposition>(message, ClientSetup::clientComposition, true);
  if (compositions->empty()) {
    compositions->emplace_back();
    compositions->back().setXmlWriteFlag(true);
  }
  return compositions->front();
}

// A code of 0 with empty text still yields a record, so success is stated outright rather than
// left to a missing field. ErrorString is then left unset instead of being written as "".
void SetErrorRecord(SIMError& error, long long code, const std::string& text) {
  error.setXmlWriteFlag(true);
  oxmsg::SetInt(error, SIMError::ErrorCode, code);
  if (!text.empty()) oxmsg::SetText(error, SIMError::ErrorString, text);
}

// The Veritas service group the cluster group client belongs to.
void AddServiceGroup(App::ClientInfo& info, const std::string& serviceGroupName) {
  std::string groupName;
  // The converted name goes into a separate string, so the configurator's own serviceGroupName
  // stays in UTF-8 for its other uses.
  CRyUTFOSAPI::UTF8ToLocalEncoding(serviceGroupName, groupName);
  OxEntities::ClientGroupEntity group;
  group.setXmlWriteFlag(true);
  oxmsg::SetText(group, OxEntities::ClientGroupEntity::clientGroupName, groupName);
  oxmsg::List<OxEntities::ClientGroupEntity>(info, App::ClientInfo::clientGroups, true)
      ->push_back(group);
}

// This node, named as the group's active physical node.
void SetActiveNode(App::ClientInfo& info, const std::string& hostName, const std::string& name) {
  ClientEntity node;
  node.setXmlWriteFlag(true);
  oxmsg::SetText(node, ClientEntity::hostName, hostName);
  oxmsg::SetText(node, ClientEntity::clientName, name);
  oxmsg::SetObject(info, App::ClientInfo::ActivePhysicalNode, node);
}

// One installed package per selected id (0 is none); a removal keeps them.
void AddPackages(Components& components, const std::vector<int>& packageIds, bool isConfigure) {
  for (int id : packageIds) {
    // Unused slots in the id list are passed over: ids 0, 7, 0 give a single package entry, for 7.
    if (id == 0) continue;
    PackageInformation package;
    package.setXmlWriteFlag(true);
    oxmsg::SetInt(package, PackageInformation::packageIdentifier, id);
    oxmsg::SetText(package, PackageInformation::osType, "Unix");
    oxmsg::SetInt(package, PackageInformation::packageInstalled, 1);
    // On a removal the field is written as an explicit 0; on a configuration it is left unset.
    // Both cases still mark the package as installed.
    if (!isConfigure) oxmsg::SetInt(package, PackageInformation::removePackage, 0);
    oxmsg::List<PackageInformation>(components, Components::packageInfo, true)->push_back(package);
  }
}

// The media agent's index cache and the CDR driver's log, when the package
// is selected and the request gives the path.
void AddPackagePaths(Components& components, const std::string& indexCache, bool maSelected,
                     const std::string& cdrLog, bool cdrSelected) {
  // Both conditions must hold. Otherwise the function leaves mediaAgent in components as it found
  // it, so an empty path cannot overwrite a value that is already there.
  if (maSelected && !indexCache.empty()) {
    OXInstallManager::MediaAgent agent;
    agent.setXmlWriteFlag(true);
    // The path object lives inside agent, so it is made and filled before agent is attached to the
    // components.
    auto& path = oxmsg::Object<App::FilePath>(
        agent, OXInstallManager::MediaAgent::indexCacheDirectory, true);
    oxmsg::SetText(path, App::FilePath::path, indexCache);
    oxmsg::SetObject(components, Components::mediaAgent, agent);
  }
  if (cdrSelected && !cdrLog.empty()) {
    OXInstallManager::CDRDriver driver;
    driver.setXmlWriteFlag(true);
    oxmsg::SetText(driver, OXInstallManager::CDRDriver::logFileLocation, cdrLog);
    oxmsg::SetObject(components, Components::cdrDriver, driver);
  }
}

}  // namespace

// Works in two stages: the registry lookup by cluster client name supplies a base setup, and the
// fields known from this run are then written over it. It relies on the names, flags and package
// ids having been settled earlier, since it only reads them. False means that the lookup failed
// and no answer was built here.
bool COXInstallClientConfigureClusterGroup::CreateResponseMessageForTheServer() {
  const char* label = "CreateResponseMessageForTheServer";
  if (!RetrieveClientConfigFromLocalRegistry(clusterClientName.c_str(), true)) {
    log.LogMessage(label, -1, "Failed to retrieve client configuration");
    return false;
  }
  // Taken only after the lookup has succeeded; on the early return above, this assignment is not
  // reached.
  response = GetClientSetup();
  ClientSetup& answer = *response;
  answer.setXmlWriteFlag(true);
  // The setup may already hold a composition, which is then extended in place; a new one is added
  // only to an empty list.
  ClientsComposition& composition = FirstComposition(answer);
  auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, true);
  auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
  auto& props = oxmsg::Object<App::ClientProps>(info, App::ClientInfo::clientProps, true);

  oxmsg::SetText(answer, ClientSetup::Focus, OXPI_Focus::getFocus());
  oxmsg::SetInt(answer, ClientSetup::RemoteClient, 1);
  oxmsg::SetInt(answer, ClientSetup::requestType, kRequestSourceInstaller);
  // A configuration is reported as operation 0 and a removal as 6, so the flag that shapes the
  // package entries below also decides the type.
  oxmsg::SetInt(answer, ClientSetup::operationType,
                isConfigure ? kClientConfigOperation : kUninstallOperation);

  auto& entity = oxmsg::Object<ClientEntity>(client, App::Client::clientEntity, true);
  // Written after the lookup, so the names of this run take the place of those in the retrieved
  // setup. The host name goes into both the entity and the client properties, and the two have to
  // agree.
  oxmsg::SetText(entity, ClientEntity::clientName, clusterClientName);
  oxmsg::SetText(entity, ClientEntity::hostName, clusterClientHostName);
  oxmsg::SetText(props, App::ClientProps::clientHostName, clusterClientHostName);
  oxmsg::SetInt(props, App::ClientProps::IsVirtualClient, 1);

  if (isVeritasCluster) AddServiceGroup(info, serviceGroupName);
  // isActiveNode comes from GetPhysicalNodeInformation, which also fills the two physical names
  // used here. On a passive node the field is not set by this step.
  if (isActiveNode) SetActiveNode(info, physicalClientHostName, physicalClientName);

  auto& components = oxmsg::Object<Components>(composition, ClientsComposition::components, true);
  AddPackages(components, packageIds, isConfigure);
  // The request's composition is used only in the configuration branch, as the source of the two
  // paths.
  ClientsComposition* requestComposition = RequestComposition();
  if (!isConfigure) {
    if (removeEntireClient) oxmsg::SetInt(components, Components::uninstallEntireClient, 1);
  } else {
    // An empty string stands for a path the request does not give, and AddPackagePaths then leaves
    // that part out.
    const std::string indexCache = oxcluster::IndexCachePath(requestComposition);
    const bool maSelected = IsMASelected();
    const std::string cdrLog = oxcluster::CDRLogLocation(requestComposition);
    AddPackagePaths(components, indexCache, maSelected, cdrLog, IsCDRSelected());
  }

  SetErrorRecord(oxmsg::Object<SIMError>(composition, ClientsComposition::clientError, true), 0,
                 "");
  SetErrorRecord(oxmsg::Object<SIMError>(answer, ClientSetup::SimError, true), 0, "");

  // Logged last, so that the trace shows the message with its error records in place.
  log.LogXML(label, response, 0, 3);
  log.LogMessage(label, 0, "Successfully created the response message for the server");
  return true;
}

// Unlike the success path, this writes into the message that response already points to, so
// response must be set before the call. The error records are filled first and the client details
// afterwards, because the details may be missing from the request.
void COXInstallClientConfigureClusterGroup::SetErrorResponse(int code) {
  const char* label = "SetErrorResponse";
  ClientSetup& answer = *response;
  answer.setXmlWriteFlag(true);
  ClientsComposition& composition = FirstComposition(answer);
  // Going through unsigned int keeps the code within 32 bits: -1 becomes 4294967295. Widening it
  // directly would carry the sign into the upper half and give a different number.
  const long long errorCode = static_cast<long long>(static_cast<unsigned int>(code));
  // The text is looked up for the locale of the request, so it suits the requester rather than
  // this machine.
  const std::string text = oxreply::CatalogueTextIn(static_cast<unsigned long>(errorCode),
                                                    oxreply::RequestLocale(request));
  SetErrorRecord(oxmsg::Object<SIMError>(answer, ClientSetup::SimError, true), errorCode, text);
  SetErrorRecord(oxmsg::Object<SIMError>(composition, ClientsComposition::clientError, true),
                 errorCode, text);

  auto* compositions =
      oxmsg::List<ClientsComposition>(*request, ClientSetup::clientComposition, false);
  // By now both error records are written, so a request without clients still gets its code and
  // text, only without a client identity.
  if (compositions == nullptr || compositions->empty()) {
    log.LogMessage(label, 2, "No client list is received in the request message.");
    return;
  }
  for (ClientsComposition& each : *compositions) {
    ClientEntity* entity = XmlUtils::GetClientEntity(&each);
    // The field is tested for being set before it is read. A client whose name is unset or empty
    // is skipped, and the loop goes on to the next one.
    if (entity == nullptr || !oxmsg::IsSet(*entity, ClientEntity::clientName) ||
        oxmsg::GetText(*entity, ClientEntity::clientName).empty()) {
      log.LogMessage(label, 2,
                     "The cluster group client info is not set in the ClientSetup response. "
                     "Skipping this client.");
      continue;
    }
    auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, true);
    auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
    // The target is the answer's first composition for each client of the request, not a new
    // composition per client.
    oxmsg::SetObject(client, App::Client::clientEntity, *entity);

    auto& requestInfo = oxmsg::Object<App::ClientInfo>(each, ClientsComposition::clientInfo, false);
    auto* physical =
        oxmsg::List<ClientEntity>(requestInfo, App::ClientInfo::associatedPhysicalMachines, false);
    // A missing list and an empty one are treated alike: the client entity written above stays,
    // and only the physical machines are left out.
    if (physical != nullptr && !physical->empty()) {
      oxmsg::SetList(info, App::ClientInfo::associatedPhysicalMachines, *physical);
    } else {
      log.LogMessage(label, 2,
                     "The physical client info is not set in the ClientSetup response. Skipping "
                     "this client.");
    }
  }
}
