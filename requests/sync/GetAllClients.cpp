// Operation 15: the Velmor's clients, filtered by operating-system family.
#include <list>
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
#include "platform/registry/OXPI_Focus.h"
#include "registration/client/OXInstallClient.h"
#include "requests/sync/ClientSynchronisation.h"
#include "requests/sync/SyncAnswer.h"
#include "requests/sync/SyncRequest.h"
#include "requests/transport/ClientSetupTransport.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

namespace {

const char kLabel[] = "GetAllClients";

// The operating-system type each family names; null for "every family".
bool FamilyMatches(unsigned int family, const std::string& type) {
  // The comparison is exact, including case, so a type such as "windows" matches family 0 only.
  switch (family) {
    case 0:
      return true;
    case 1:
      return type == "Windows";
    case 2:
      return type == "Unix";
    case 3:
      return type == "Netware";
    // The family is not checked before the request is sent, so an unknown value still costs the
    // exchange and then matches no client.
    default:
      return false;
  }
}

// Walks from each composition through its client information to the client, and there needs both
// the operating system's type and the entity's name. An entry that lacks a link on this path is
// skipped and the others still count. Names go to the end of the list without a check for
// duplicates, and what the caller already had in it stays.
void AppendNames(ClientSetup* answer, unsigned int family, std::list<std::string>& list) {
  if (answer == nullptr || !oxmsg::IsSet(*answer, ClientSetup::clientComposition)) return;
  std::vector<ClientsComposition>* compositions =
      oxmsg::List<ClientsComposition>(*answer, ClientSetup::clientComposition, false);
  if (compositions == nullptr) return;
  for (ClientsComposition& composition : *compositions) {
    if (!oxmsg::IsSet(composition, ClientsComposition::clientInfo)) continue;
    auto& info = oxmsg::Object<App::ClientInfo>(composition, ClientsComposition::clientInfo, false);
    if (!oxmsg::IsSet(info, App::ClientInfo::client)) continue;
    auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
    if (!oxmsg::IsSet(client, App::Client::osInfo) ||
        !oxmsg::IsSet(client, App::Client::clientEntity)) {
      continue;
    }
    auto& os = oxmsg::Object<App::OperatingSystem>(client, App::Client::osInfo, false);
    auto& entity =
        oxmsg::Object<OxEntities::ClientEntity>(client, App::Client::clientEntity, false);
    if (!oxmsg::IsSet(os, App::OperatingSystem::Type) ||
        !oxmsg::IsSet(entity, OxEntities::ClientEntity::clientName)) {
      continue;
    }
    if (FamilyMatches(family, oxmsg::GetText(os, App::OperatingSystem::Type))) {
      list.push_back(oxmsg::GetText(entity, OxEntities::ClientEntity::clientName));
    }
  }
}

int ListClients(std::list<std::string>* list, unsigned int family, const char* instance) {
  OXSimLog log(oxlog::kLogModule);
  if (list == nullptr) {
    log.LogMessage(kLabel, -1, "No list to append the client names to");
    return -1;
  }
  if (instance != nullptr && *instance != '\0') OXPI_Focus::setFocus(instance);
  log.LogMessageV(kLabel, 0, "Received a request to get client list: type = %d",
                  static_cast<int>(family));
  OXInstallClient installClient;
  const oxmsg::MessagePtr request(installClient.GetClientSetup());
  if (!installClient.RetrieveClientConfigFromLocalRegistry(nullptr, false)) {
    log.LogMessage(kLabel, -1, "Failed to retrieve client configuration");
    return -1;
  }
  oxmsg::SetInt(*request, ClientSetup::operationType, OXInstallManager::SIM_OP_GET_CLIENT_LIST);
  oxsync::SetRequestFocus(*request);
  log.LogMessage(kLabel, 0, "Sending request to get client list to VL");
  oxmsg::MessagePtr answer;
  const int result = ProcessClientSetupRequest(request.get(), oxmsg::Out(answer));
  if (!oxsync::IsGoodAnswer(result, answer.get(), false)) {
    log.LogMessage(kLabel, 0, "Failed to get client list on VL. Error code is missing");
  }
  AppendNames(answer.get(), family, *list);
  log.LogMessageV(kLabel, 0, "Processed request to get [%d] clients",
                  static_cast<int>(list->size()));
  return 0;
}

}  // namespace

int GetAllClients(std::list<std::string>* list, unsigned int family, const char* instance) {
  return oxguard::Guarded(kLabel, -1, [&] { return ListClients(list, family, instance); });
}
