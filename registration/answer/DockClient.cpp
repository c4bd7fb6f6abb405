// Docking: storing the identities the management server assigned to this
// client.
#include <string>

#include "message/EntryGuard.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/COxNetwork.h"
#include "registration/answer/ClientNameCheck.h"
#include "registration/answer/ReplyCode.h"
#include "registration/client/OXInstallClient.h"

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::VLClientInfo;

namespace {

const char kLabel[] = "bool OXInstallClient::DockClient(OXInstallManager::ClientSetup*)";

// A name counts when it is present and not empty.
bool HasText(const ClientEntity* entity, const FieldRef& field) {
  return entity != nullptr && oxmsg::IsSet(*entity, field) &&
         !oxmsg::GetText(*entity, field).empty();
}

// Docking does not check its registry writes: what it was given is stored as
// far as the registry takes it, and the reply tells only that docking ran.
void StoreText(OXPlatformInfo& registry, const std::string& key, const char* name,
               const std::string& text) {
  (void)registry.setString(key.c_str(), name, text.data(), text.size());
}

// The management server's names and GUID; false when a name is missing.
bool StoreVelmorIdentity(OXSimLog& log, OXPlatformInfo& registry, ClientSetup* request) {
  const ClientEntity* velmor = XmlUtils::path::Reach<ClientEntity>(
      request, {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo});
  if (!HasText(velmor, ClientEntity::hostName) || !HasText(velmor, ClientEntity::clientName)) {
    log.LogMessage(kLabel, -1, "The input XML is missing VL client/host name");
    return false;
  }
  StoreText(registry, "Velmor", "sVLCLIENTNAME", oxmsg::GetText(*velmor, ClientEntity::clientName));
  StoreText(registry, "Velmor", "sVLHOSTNAME", oxmsg::GetText(*velmor, ClientEntity::hostName));
  if (HasText(velmor, ClientEntity::GUID)) {
    StoreText(registry, "Velmor", "sVLGUID", oxmsg::GetText(*velmor, ClientEntity::GUID));
  }
  return true;
}

// This client's name (the physical machine renamed to it), host name and
// GUID; false when the request names no usable client.
bool StoreClientIdentity(OXSimLog& log, OXPlatformInfo& registry, ClientsComposition* composition) {
  if (composition == nullptr) {
    log.LogMessage(kLabel, 0, "Client composition object is missing in the XML");
    return false;
  }
  const ClientEntity* client = XmlUtils::GetClientEntity(composition);
  if (!HasText(client, ClientEntity::clientName) || !HasText(client, ClientEntity::hostName)) {
    log.LogMessage(kLabel, 0, "client and host names are missing in the XML");
    return false;
  }
  const std::string clientName = oxmsg::GetText(*client, ClientEntity::clientName);
  // The name becomes a registry key.
  if (!oxinstallclient::IsUsableClientName(clientName)) {
    log.LogMessageV(kLabel, -1, "Invalid client name [%s] in the XML", clientName.c_str());
    return false;
  }
  const char* physical = registry.getPhysicalMachine();
  if (physical != nullptr) {
    const std::string oldName = physical;
    (void)registry.renameClientName(oldName.c_str(), clientName.c_str());
  }
  const std::string hostName = oxmsg::GetText(*client, ClientEntity::hostName);
  (void)registry.setClientHostName(clientName.c_str(), hostName.c_str());  // unchecked, as above
  if (HasText(client, ClientEntity::GUID)) {
    StoreText(registry, "Machines//" + clientName, "sGUID",
              oxmsg::GetText(*client, ClientEntity::GUID));
  }
  return true;
}

void StorePassword(OXSimLog& log, OXPlatformInfo& registry, ClientsComposition* composition) {
  // A password of fewer than two characters is not a usable encrypted text.
  std::string password;
  if (XmlUtils::GetClientPassword(composition, password) == 0 && password.size() > 1) {
    log.LogMessage(kLabel, 0, "storing client password in registry");
    (void)registry.setEncryptedPasswordAsV8("Session", "pCntInfo", password.c_str());
  }
}

// A docked client talks to the server again: no chatter hold, the firewall
// daemon on, and no more prompt to register.
void EnableDockedClient(OXPlatformInfo& registry) {
  COxNetwork::clearAntiChatterFlag();
  (void)registry.setNumber("Firewall", "nDISABLE_OXFWD", 0);
  (void)registry.setNumber("Session", "nHideRegisterMe", 1);
}

}  // namespace

bool OXInstallClient::DockClient(ClientSetup* request) {
  return oxguard::Guarded(kLabel, false, [&]() -> bool {
    simLog.LogMessage(kLabel, 0, "Starting docking of the client");
    OXPlatformInfo registry;
    if (!StoreVelmorIdentity(simLog, registry, request)) return false;
    ClientsComposition* composition =
        compositionIndex < 0
            ? nullptr
            : XmlUtils::GetClientComposition(request, static_cast<unsigned long>(compositionIndex));
    if (!StoreClientIdentity(simLog, registry, composition)) return false;
    StorePassword(simLog, registry, composition);
    EnableDockedClient(registry);

    oxinstallclient::SetReplySucceeded(*clientSetup);
    simLog.LogMessage(kLabel, 0, "successfully docked the client");
    return true;
  });
}
