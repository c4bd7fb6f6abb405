// The configurator's construction, the initialisation and validation of a
// request, and the two flows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "message/CatalogueCodes.h"
#include "message/LogModule.h"
#include "message/MessagePtr.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/registry/OXGlobalParam.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/FXString.h"
#include "utilities/SystemUtils.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::PackageInformation;

namespace {

// Turns one cluster group request into a configured or deconfigured cluster client on this node.
// Initialize runs ValidateXML, which fills the members the later steps read, such as the names,
// version, package ids and isConfigure, so both flows call it first. Configuring then writes the
// registry, makes the directories, creates the plug-in service and builds the answer;
// deconfiguring removes the service before the registry keys. Apart from the forced cleanup, a
// step that fails puts its own code into the response and ends the flow. The response belongs to
// the object until GetResponseMessage hands it out.
constexpr long long kConfigureClusterGroupOperation = 24;
// ValidateXML returns either this or 0, and Initialize compares against exactly this value.
constexpr int kValidationFailed = -10;
constexpr int kVelmorNameBufferSize = 1024;

bool IsPackageInVector(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Maps null to an empty string, because a std::string must not be built from a null pointer.
// Callers still have to test the result for emptiness.
std::string NonEmptyText(const char* text) { return text != nullptr ? text : ""; }

// The Velmor's names as the local registry records them; false (logged) when
// one is missing.
bool VelmorNamesFromRegistry(OXSimLog& log, const char* label, std::string& vlClientName,
                             std::string& vlHostName) {
  OXPlatformInfo registry;
  char clientName[kVelmorNameBufferSize] = {0};
  if (registry.getPellitVLClientName(clientName, sizeof clientName) == 0 || clientName[0] == '\0') {
    log.LogMessage(label, -1, "VL client is missing in the local registry and from the given XML");
    return false;
  }
  char hostName[kVelmorNameBufferSize] = {0};
  if (registry.getPellitVLHostName(hostName, sizeof hostName) == 0 || hostName[0] == '\0') {
    log.LogMessage(label, -1,
                   "VL host name is missing in the local registry and from the given XML");
    return false;
  }
  vlClientName = clientName;
  vlHostName = hostName;
  return true;
}

// The client record of the composition; null (logged) when there is none.
App::Client* CompositionClient(OXSimLog& log, const char* label, ClientsComposition& composition) {
  if (!oxmsg::IsSet(composition, ClientsComposition::clientInfo) ||
      !oxmsg::IsSet(
          oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, false),
          App::ClientInfo::client)) {
    log.LogMessage(label, -1, "Client information is missing in the given XML blob");
    return nullptr;
  }
  auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, false);
  return &oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
}

// The release and build the request gives for the client (empty when not).
void RequestedVersion(App::Client& client, std::string& release, std::string& build) {
  if (!oxmsg::IsSet(client, App::Client::versionInfo)) return;
  auto& version = oxmsg::Object<App::VersionInfo>(client, App::Client::versionInfo, false);
  if (oxmsg::IsSet(version, App::VersionInfo::releaseEntity)) {
    release = oxmsg::GetText(
        oxmsg::Object<OxEntities::ReleaseEntity>(version, App::VersionInfo::releaseEntity, false),
        OxEntities::ReleaseEntity::ReleaseString);
  }
  if (oxmsg::IsSet(version, App::VersionInfo::buildName)) {
    build = oxmsg::GetText(version, App::VersionInfo::buildName);
  }
}

// The installed version, "release(build)", and its two parts; false (logged)
// when the registry has none.
bool InstalledVersion(OXSimLog& log, const char* label, std::string& version, std::string& release,
                      std::string& build) {
  OXPI_Base base;
  version = NonEmptyText(base.getVersion());
  if (version.empty()) {
    log.LogMessage(label, -1,
                   "Pembro version is missing in the local registry and from the given XML blob");
    return false;
  }
  const size_t open = version.find('(');
  const size_t close = open == std::string::npos ? open : version.find(')', open + 1);
  if (open == std::string::npos) {
    release = version;
    build = version;
  } else {
    release = version.substr(0, open);
    build =
        version.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  return true;
}

// The request's instance becomes the process focus (the log follows it) and
// the request is logged; false (logged) when the focus is missing or unknown,
// or the request does not render.
bool FollowRequestFocus(OXSimLog& log, const char* label, ClientSetup& request) {
  const std::string focus =
      oxmsg::IsSet(request, ClientSetup::Focus) ? oxmsg::GetText(request, ClientSetup::Focus) : "";
  if (focus.empty() || !IsFocusExist(focus.c_str())) {
    log.LogMessage(label, -1,
                   "Focus is not set in the request message or does not exist on the client");
    return false;
  }

  // Every registry and platform object made from here on follows the focus.
  OXPI_Focus::setFocus(focus);
  log.InitializeLogger();

  log.LogMessageV(label, 2, "Focus given in the request message is %s", focus.c_str());
  log.LogMessage("", 0,
                 "================================= XML Request ===============================");
  if (log.LogXML("", &request, 0, 3) != 0) {
    log.LogMessage(label, -1, "Failed to process request due to invalid XML format");
    return false;
  }
  return true;
}

}  // namespace

COXInstallClientConfigureClusterGroup::COXInstallClientConfigureClusterGroup(ClientSetup* request)
    : OXInstallClient(), request(request), response(nullptr), log(oxlog::kLogModule) {
  InitializeXML();
  response = GetClientSetup();
  forceSync = false;
  // The flag is tested for presence before it is read, and a null request counts as not having it.
  // When set, Initialize tolerates a failed validation and ConfigureClusterGroup leaves out the
  // registry writers, the directories and the answer.
  clusterServiceOnly =
      request != nullptr && oxmsg::IsSet(*request, ClientSetup::requestFlags) &&
      (oxmsg::GetInt(*request, ClientSetup::requestFlags) & REQUEST_FLAG_CLUSTER_SERVICE_ONLY) != 0;
  serviceName.clear();
}

COXInstallClientConfigureClusterGroup::~COXInstallClientConfigureClusterGroup() {
  // The dispatcher builds a configurator for every request it handles; the
  // answer of one whose answer nobody took would otherwise be lost.
  const oxmsg::MessagePtr untaken(responseTaken ? nullptr : response);
}

ClientSetup*& COXInstallClientConfigureClusterGroup::GetResponseMessage() {
  // From here on the destructor no longer frees the response, so a caller that asks for it must
  // also see to its release.
  responseTaken = true;
  return response;
}

ClientsComposition* COXInstallClientConfigureClusterGroup::RequestComposition() {
  return XmlUtils::GetClientComposition(request, 0);
}

// Returns the reason a name is refused, or an empty string when it is usable. "." and "a/b" are
// refused, for example. A space is not tested here; Initialize does that separately.
// DeleteClusterGroupClientFromRegistry asks again before it removes anything.
std::string COXInstallClientConfigureClusterGroup::ClusterClientNameProblem() {
  const std::string& name = clusterClientName;
  if (name.empty()) return "it is empty";
  if (name == "." || name == "..") return "it is a relative folder name";
  if (name.find('/') != std::string::npos) return "it holds \"/\"";
  OXPlatformInfo registry;
  const char* physical = registry.getPhysicalMachine();
  // The comparison ignores case, so "NODE1" is refused on a node whose physical client is "node1".
  // Without a physical name the comparison is skipped.
  if (physical != nullptr && FXString::MatchesNoCase(name, physical)) {
    return "it names the physical client of this node";
  }
  return "";
}

bool COXInstallClientConfigureClusterGroup::Initialize() {
  const char* label = "Initialize";
  // A service-only request goes on after a failed validation, but the name checks below still
  // apply. It therefore gets past a missing version or package list, yet not past a client name
  // that was never filled in.
  if (ValidateXML() == kValidationFailed && !clusterServiceOnly) return false;

  if (clusterClientName.find(' ') != std::string::npos) {
    log.LogMessageV(label, -1, "Client name [%s] given for cluster is not a valid name",
                    clusterClientName.c_str());
    return false;
  }
  const std::string problem = ClusterClientNameProblem();
  if (!problem.empty()) {
    log.LogMessageV(label, -1, "Client name [%s] given for cluster is not a valid name: %s",
                    clusterClientName.c_str(), problem.c_str());
    return false;
  }

  MapPackageIdWithInstallKeyNameAndOXPIName();

  // Created after ValidateXML has set the focus, so the home directory is the one for the
  // requested focus.
  OXPI_Base base;
  homeDirectory = NonEmptyText(base.getHomeDirectory());

  // Reset first, so the cluster counts as non-Veritas unless discovery is enabled and finds
  // service groups.
  isVeritasCluster = false;
  if (OXGlobalParam::get("EnableVCSClusterResourceDiscovery", 0) != 0) {
    log.LogMessage(label, 0, "VCS cluster configuration.");
    isVeritasCluster = CheckAndInitializeVeritasClusterServiceGroups();
  }
  log.LogMessageV(label, 0, "This is a [%s] cluster.",
                  isVeritasCluster ? "Veritas" : "non-Veritas");

  // The calls run left to right and the first failure skips the rest, so keep their order when
  // adding a step.
  if (!GetClusterGroupNameFromHostName() || !GetPhysicalNodeInformation() ||
      !GetProductGUIDsForThePackages()) {
    return false;
  }
  log.LogMessageV(label, 0, "This is [%s] node.", isActiveNode ? "active" : "passive");
  return true;
}

int COXInstallClientConfigureClusterGroup::ValidateXML() {
  const char* label = "ValidateXML";
  if (!FollowRequestFocus(log, label, *request)) return kValidationFailed;

  isConfigure =
      oxmsg::IsSet(*request, ClientSetup::operationType) &&
      oxmsg::GetInt(*request, ClientSetup::operationType) == kConfigureClusterGroupOperation;

  bool fromRequest = XmlUtils::GetVLHostName(request, vlHostName) == 0;
  if (fromRequest) fromRequest = XmlUtils::GetVLClientName(request, vlClientName) == 0;
  if (!fromRequest && !clusterServiceOnly &&
      !VelmorNamesFromRegistry(log, label, vlClientName, vlHostName)) {
    return kValidationFailed;
  }

  ClientsComposition* composition = RequestComposition();
  if (composition == nullptr || XmlUtils::GetClientName(composition, clusterClientName) != 0 ||
      XmlUtils::GetClientHostName(composition, clusterClientHostName) != 0 ||
      clusterClientName.empty() || clusterClientHostName.empty()) {
    log.LogMessage(label, -1, "Client name / client hostname is missing in the given XML blob");
    return kValidationFailed;
  }

  App::Client* client = CompositionClient(log, label, *composition);
  if (client == nullptr) return kValidationFailed;
  std::string release;
  std::string build;
  RequestedVersion(*client, release, build);
  if (!release.empty() && !build.empty()) {
    clientVersion = release + "(" + build + ")";
    clientRelease = release;
    clientBuild = build;
  } else if (!InstalledVersion(log, label, clientVersion, clientRelease, clientBuild)) {
    return kValidationFailed;
  }

  if (!GetPackageListFromXML()) {
    log.LogMessage(label, -1, "Packages to be installed is missing in the given XML blob");
    return kValidationFailed;
  }

  forceSync = oxmsg::IsSet(*request, ClientSetup::forceSyncUp) &&
              oxmsg::GetInt(*request, ClientSetup::forceSyncUp) != 0;
  return 0;
}

bool COXInstallClientConfigureClusterGroup::GetPackageListFromXML() {
  const char* label = "GetPackageListFromXML()";
  packageIds.clear();
  if (request == nullptr) return false;

  std::vector<int> installed;
  // The installed packages matter only when deconfiguring, where they decide between a partial and
  // a full removal. A result of 0 is treated as no installed packages.
  if (!isConfigure) {
    OXPlatformInfo registry;
    if (registry.GetListOfInstalledPackagesOnVM(clusterClientName.c_str(), installed) == 0) {
      installed.clear();
    }
  }

  std::vector<PackageInformation>* packages = nullptr;
  ClientsComposition* composition = RequestComposition();
  if (composition == nullptr || XmlUtils::GetPackageList(composition, packages) != 0 ||
      packages == nullptr || packages->empty()) {
    // An empty package list is an error when configuring, but means "remove everything" when
    // deconfiguring. The installed ids then stand in for the requested ones, so the later steps
    // have packages to work through.
    if (isConfigure) {
      log.LogMessage(label, -1, "Package information is missing in the given XML blob");
      return false;
    }
    log.LogMessage(label, 0,
                   "Package information is missing in the deconfigure request. Uninstalling the "
                   "entire client.");
    packageIds = installed;
    removeEntireClient = true;
    return true;
  }

  for (PackageInformation& package : *packages) {
    if (!oxmsg::IsSet(package, PackageInformation::packageIdentifier)) break;
    packageIds.push_back(
        static_cast<int>(oxmsg::GetInt(package, PackageInformation::packageIdentifier)));
  }

  if (isConfigure) {
    if (packageIds.empty()) {
      log.LogMessage(label, -1, "Package information is missing in the Configure request.");
      return false;
    }
    return true;
  }
  // The numbers of packages are compared, not their ids. With three installed, a request for three
  // removes the entire client and a request for two removes just those packages.
  if (packageIds.size() >= installed.size()) {
    log.LogMessage(label, 0,
                   "Packages received in the DeConfigure request is Greater than \\ EQUAL to the "
                   "installed packages. Uninstalling the entire client.");
    removeEntireClient = true;
  } else {
    log.LogMessage(label, 0,
                   "Packages received in the DeConfigure request is NOT EQUAL to the installed "
                   "packages. Not uninstalling the entire client.");
    removeEntireClient = false;
  }
  return true;
}

bool COXInstallClientConfigureClusterGroup::ConfigureClusterGroup(bool noResponse) {
  const char* label = "ConfigureClusterGroup";
  if (!Initialize()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterInitializeFailed));
    return false;
  }
  // A forced sync deletes the client's keys first, so the writers below start from nothing. A
  // failure here is logged and the configuration goes on.
  if (forceSync && !DeleteClusterGroupClientFromRegistry()) {
    log.LogMessage(label, 0, "There was some error cleaning up the registry during force sync up.");
  }
  if (!clusterServiceOnly && !SetRegistryForClusterGroupClient()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterRegistryWriteFailed));
    return false;
  }
  if (!clusterServiceOnly && !CreateDirectoriesForClusterGroupClient()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterDirectoriesFailed));
    return false;
  }
  if (!CreateOXClusterPluginService()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterResourceCreateFailed));
    return false;
  }
  // With noResponse set the flow succeeds without building an answer, and response stays as the
  // constructor obtained it.
  if (!clusterServiceOnly && !noResponse && !CreateResponseMessageForTheServer()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterResponseFailed));
    return false;
  }
  log.LogMessage(label, 0, "Successfully configured the cluster group client");
  return true;
}

bool COXInstallClientConfigureClusterGroup::DeConfigureClusterGroup() {
  const char* label = "DeConfigureClusterGroup";
  if (!Initialize()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterInitializeFailed));
    return false;
  }
  // The service goes first. If its removal fails, the flow ends before the client's registry keys
  // are deleted, and the request can be repeated with them still in place.
  if (!UninstallClusPlugInService()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterResourceRemovalFailed));
    return false;
  }
  if (!DeleteClusterGroupClientFromRegistry()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterRegistryRemovalFailed));
    return false;
  }
  if (!CreateResponseMessageForTheServer()) {
    SetErrorResponse(static_cast<int>(oxcodes::kClusterResponseFailed));
    return false;
  }
  log.LogMessage(label, 0, "Successfully deconfigured the cluster group client");
  return true;
}

// Looks in the ids that ValidateXML collected, so the answer means something only after Initialize
// has run.
bool COXInstallClientConfigureClusterGroup::IsPackageSelected(int packageId) {
  const bool present = IsPackageInVector(packageIds, packageId);
  if (present) {
    log.LogMessageV("IsPackageSelected", 2, "Package Id %d is present.", packageId);
  } else {
    log.LogMessageV("IsPackageSelected", 2, "Package Id %d is not present.", packageId);
  }
  return present;
}

// Decides whether the index cache path goes into the registry and into the answer.
bool COXInstallClientConfigureClusterGroup::IsMASelected() { return IsPackageSelected(1301); }

bool COXInstallClientConfigureClusterGroup::IsCDRSelected() { return IsPackageSelected(1114); }

bool COXInstallClientConfigureClusterGroup::IsAnyExchangePackageSelected() { return false; }
