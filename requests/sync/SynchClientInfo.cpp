// Operation 21: the client's description, sent when it changed.
#include <strings.h>

#include <string>
#include <vector>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessageFiles.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "message/messages/OxEntitiesMessages.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/RegistrationState.h"
#include "requests/sync/ClientSynchronisation.h"
#include "requests/sync/SyncAnswer.h"
#include "requests/sync/SyncRequest.h"
#include "requests/transport/ClientSetupTransport.h"
#include "utilities/CaseCompare.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

namespace {

// Reports this client's description to the Velmor when its OS data no longer matches what the
// registry remembers, or when the caller asks for an overwrite. Synchronise has the install client
// fill a request, reads OS version, OS name and client name from the first composition, and
// compares the OS data with the stored values. If a report is due, it completes the request, adds
// compositions for the other clients, sends it and judges the answer. The registry values are
// renewed only after a good answer, so a failed report is due again on the next call.
const char kLabel[] = "SynchClientInfo";
const unsigned long kVelmorBit = 1;

// clientInfo -> client of a composition, or null.
App::Client* ClientOf(ClientsComposition& composition) {
  // Each level is tested before it is fetched because Object hands back a reference, which cannot
  // express a missing field; the null result does that for the callers.
  if (!oxmsg::IsSet(composition, ClientsComposition::clientInfo)) return nullptr;
  auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, false);
  if (!oxmsg::IsSet(info, App::ClientInfo::client)) return nullptr;
  return &oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
}

App::OperatingSystem* OsOf(ClientsComposition& composition) {
  App::Client* client = ClientOf(composition);
  if (client == nullptr || !oxmsg::IsSet(*client, App::Client::osInfo)) return nullptr;
  return &oxmsg::Object<App::OperatingSystem>(*client, App::Client::osInfo, false);
}

std::string TextOf(const CNMessageBase& m, const FieldRef& f) {
  return oxmsg::IsSet(m, f) ? oxmsg::GetText(m, f) : std::string();
}

std::string ReportedOsVersion(ClientsComposition& composition) {
  App::OperatingSystem* os = OsOf(composition);
  // A gap anywhere on the way to OSBuild gives an empty text, which Synchronise then compares with
  // the stored version like any other value.
  if (os == nullptr || !oxmsg::IsSet(*os, App::OperatingSystem::OsDisplayInfo)) return "";
  auto& display =
      oxmsg::Object<App::OSDisplayInfo>(*os, App::OperatingSystem::OsDisplayInfo, false);
  return TextOf(display, App::OSDisplayInfo::OSBuild);
}

std::string OwnClientName(ClientsComposition& composition) {
  App::Client* client = ClientOf(composition);
  // With an empty result AddOtherClients recognises no listed client as its own, so every named
  // client gets a composition.
  if (client == nullptr || !oxmsg::IsSet(*client, App::Client::clientEntity)) return "";
  auto& entity = oxmsg::Object<OxEntities::ClientEntity>(*client, App::Client::clientEntity, false);
  return TextOf(entity, OxEntities::ClientEntity::clientName);
}

// Copies of composition 0 for the instance's other clients.
void AddOtherClients(ClientSetup& request, const std::vector<std::string>& clients,
                     const std::string& ownName, bool overwrite, OXPlatformInfo& registry,
                     OXSimLog& log) {
  // The list must already hold the own client's composition, because front() below is the
  // template; Synchronise has returned early if the list was empty.
  std::vector<ClientsComposition>*& compositions =
      oxmsg::List<ClientsComposition>(request, ClientSetup::clientComposition, true);
  for (const std::string& name : clients) {
    // The own client is skipped whatever the case of its name: with own name "node1" and the list
    // "NODE1", "node2", only "node2" is added.
    if (::strcasecmp(name.c_str(), ownName.c_str()) == 0) continue;
    // New entries go to the back, so the front stays the own client's and each turn starts from
    // the same template. The copy is a local object, so growing the list in push_back cannot
    // disturb it.
    ClientsComposition copy = compositions->front();
    copy.setXmlWriteFlag(true);
    auto& info = oxmsg::Object<App::ClientInfo>(copy, ClientsComposition::clientInfo, true);
    auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, true);
    auto& entity = oxmsg::Object<OxEntities::ClientEntity>(client, App::Client::clientEntity, true);
    std::string host;
    registry.getClientHostName(name.c_str(), host);
    oxmsg::SetText(entity, OxEntities::ClientEntity::clientName, name);
    // Without a host name in the registry the client name stands in, so the copy does not keep the
    // own client's host name.
    oxmsg::SetText(entity, OxEntities::ClientEntity::hostName, host.empty() ? name : host);
    // The flag is set on each copy here because Synchronise marks the front composition only after
    // the copies were made.
    if (overwrite) {
      log.LogMessageV(kLabel, 0, "Setting the overwrite client information flag for [%s].",
                      name.c_str());
      oxmsg::SetInt(copy, ClientsComposition::overwriteClientInfo, 1);
    }
    compositions->push_back(std::move(copy));
  }
}

// The glibc version a Linux client reports, and whether the registry's
// record of it is missing or differs (which forces a synchronisation).
struct GlibcCheck {
  std::string version;
  bool changed = false;
};

GlibcCheck CheckGlibc(OXSimLog& log, OXPlatformInfo& registry, App::OperatingSystem* os) {
  GlibcCheck check;
  const std::string osName = os != nullptr ? TextOf(*os, App::OperatingSystem::SubType) : "";
  if (::strcasecmp(osName.c_str(), "Linux") != 0) return check;
  check.version = os != nullptr ? TextOf(*os, App::OperatingSystem::Version) : "";
  std::string storedGlibc;
  const bool found = registry.getString("Base", "sOS_VER_DETAIL", &storedGlibc) != 0;
  if (!found || storedGlibc.empty() ||
      ::strcasecmp(storedGlibc.c_str(), check.version.c_str()) != 0) {
    log.LogMessageV(kLabel, 0,
                    "Found mismatched or missing glibc version [%s] in registry. Need to update "
                    "VL with [%s]",
                    storedGlibc.c_str(), check.version.c_str());
    check.changed = true;
  }
  return check;
}

// The virtual-machine flag of a client's machine record.
int VirtualMachineFlag(OXPlatformInfo& registry, const std::string& client) {
  int virtualMachine = 0;
  registry.getRegInt(("~Machines/" + client).c_str(), "bVIRTUALMACHINE", &virtualMachine);
  return virtualMachine;
}

// False when nothing asks for a synchronisation: no overwrite, no forcing
// change, and the OS version the registry records is the one reported.
bool SynchronisationNeeded(OXSimLog& log, OXPlatformInfo& registry, const std::string& osVersion,
                           bool overwrite, bool force) {
  std::string storedOs;
  if (registry.getString("Base", "sOS_VER", &storedOs) != 0 && !storedOs.empty()) {
    log.LogMessageV(kLabel, 0, "Retrieved my current OS version from Pembro registry as %s",
                    storedOs.c_str());
  }
  if (!overwrite && !force) {
    if (STRICMP(osVersion, storedOs) == 0) {
      log.LogMessage(kLabel, 0, "No need to send local client information to VL");
      return false;
    }
    force = true;
  }
  if (force) {
    log.LogMessageV(kLabel, 0, "OS information in registry is %s, dynamic lookup returned %s",
                    storedOs.c_str(), osVersion.c_str());
  }
  return true;
}

// The synchronisation request: focus, binary set, the instance's other
// clients when there are any, the operation and, on overwrite, its flag.
void FillSyncRequest(OXSimLog& log, OXPlatformInfo& registry, ClientSetup& request,
                     const std::vector<std::string>& clients, bool withOtherClients,
                     bool overwrite) {
  oxsync::SetRequestFocus(request);
  ClientsComposition& own =
      oxmsg::List<ClientsComposition>(request, ClientSetup::clientComposition, false)->front();
  const std::string ownName = OwnClientName(own);
  auto& info = oxmsg::Object<App::ClientInfo>(own, ClientsComposition::clientInfo, true);
  auto& props = oxmsg::Object<App::ClientProps>(info, App::ClientInfo::clientProps, true);
  oxmsg::SetInt(props, App::ClientProps::BinarySetID, registry.getBinarySetId());

  if (withOtherClients) AddOtherClients(request, clients, ownName, overwrite, registry, log);
  oxmsg::SetInt(request, ClientSetup::operationType, OXInstallManager::SIM_OP_SYNC_CLIENT_INFO);
  oxmsg::SetInt(request, ClientSetup::requestType, OXInstallManager::REQUEST_SOURCE_CLIENT_SYNC);

  if (!IsClientRegistered(true)) {
    log.LogMessage(kLabel, -1,
                   "Continue to send OS syncup request even when client registration is not "
                   "completed yet.");
  }
  if (overwrite) {
    log.LogMessage(kLabel, 0, "Overwriting client information.");
    oxmsg::SetInt(
        oxmsg::List<ClientsComposition>(request, ClientSetup::clientComposition, false)->front(),
        ClientsComposition::overwriteClientInfo, 1);
  }
}

int Synchronise(bool overwrite) {
  OXSimLog log(oxlog::kLogModule);
  log.LogMessageV(kLabel, 0,
                  "Received a request to synchronize local client information, overwrite flag %d",
                  overwrite ? 1 : 0);
  OXPlatformInfo registry;
  unsigned long platformType = 0;
  registry.getNumber("Base", "nPLATTYPE", &platformType);
  const bool onVelmor = (platformType & kVelmorBit) != 0;

  OXInstallClient installClient;
  // The request is the install client's message, which this call owns.
  const oxmsg::MessagePtr request(installClient.GetClientSetup());
  const bool described = onVelmor
                             ? installClient.RetrieveClientConfigWithSPInfo(false)
                             : installClient.RetrieveClientConfigFromLocalRegistry(nullptr, false);
  std::vector<ClientsComposition>* compositions =
      oxmsg::List<ClientsComposition>(*request, ClientSetup::clientComposition, false);
  if (!described || compositions == nullptr || compositions->empty()) {
    log.LogMessage(kLabel, -1, "Failed to retrieve client configuration");
    return -1;
  }
  SyncRebootConditionWithVLDB(static_cast<long long>(installClient.getClientId()));

  const std::string osVersion = ReportedOsVersion(compositions->front());
  const GlibcCheck glibc = CheckGlibc(log, registry, OsOf(compositions->front()));
  const std::vector<std::string> clients = registry.getClientList();
  const int virtualMachine =
      clients.size() == 1 && onVelmor ? VirtualMachineFlag(registry, clients.front()) : 0;
  if (!SynchronisationNeeded(log, registry, osVersion, overwrite, glibc.changed)) return 0;
  FillSyncRequest(log, registry, *request, clients, clients.size() >= 2 || virtualMachine != 0,
                  overwrite);

  log.LogMessage(kLabel, 0, "Sending back the merged client information to VL");
  oxmsg::MessagePtr answer;
  const int result = ProcessClientSetupRequest(request.get(), oxmsg::Out(answer));
  if (!oxsync::IsGoodAnswer(result, answer.get(), true)) {
    log.LogMessage(kLabel, 0, "Failed to update client information in VL. Error code is missing");
    return -1;
  }
  // An unstored report is only sent again by the next call.
  (void)registry.setString("Base", "sOS_VER", osVersion.c_str(), osVersion.size());
  if (glibc.changed) {
    (void)registry.setString("Base", "sOS_VER_DETAIL", glibc.version.c_str(), glibc.version.size());
  }
  log.LogMessage(kLabel, 0, "Processed request to synchronize local client information");
  return 0;
}

}  // namespace

// Returns 0 both when the report was accepted and when none was needed; -1 covers a failed
// retrieval and a refused or missing answer.
int SynchClientInfo(bool overwrite) {
  return oxguard::Guarded(kLabel, -1, [&] { return Synchronise(overwrite); });
}

int SyncRebootConditionWithVLDB(long long /*clientId*/) { return 1; }
