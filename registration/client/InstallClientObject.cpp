// Construction, reset and the one-time request skeleton of the install-client
// object.
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "registration/client/InstallClientLabels.h"
#include "registration/client/OXInstallClient.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::VLClientInfo;

namespace {

const char kLogFileName[] = "OxInstallClient";
// The request comes from the installer.
const long long kRequestSourceInstaller = 1;

}  // namespace

OXInstallClient::OXInstallClient() : OXInstallClient(nullptr) {}

OXInstallClient::OXInstallClient(ClientSetup* message)
    : clientSetup(message != nullptr ? message : new ClientSetup()), simLog("") {
  Init();
}

// The message belongs to whoever takes it through GetClientSetup.
OXInstallClient::~OXInstallClient() = default;

void OXInstallClient::Init() {
  lastResult = 0;
  xmlInitialized = false;
  compositionIndex = 0;
  simLog.SetLogFileName(kLogFileName);
  restartRequired = false;
}

bool OXInstallClient::InitializeXML() {
  using oxinstallclient::kInitializeXmlLabel;
  if (xmlInitialized) return true;
  simLog.LogMessage(kInitializeXmlLabel, 0, "Initializing client object.");

  lastResult = CNMessageBase::Initialize();
  if (lastResult != 0) {
    simLog.LogMessageV(kInitializeXmlLabel, 0, "Failed to initialize XML. Error %d", lastResult);
    return false;
  }

  std::vector<ClientsComposition>*& compositions =
      oxmsg::List<ClientsComposition>(*clientSetup, ClientSetup::clientComposition, true);
  if (compositions->empty()) {
    compositions->emplace_back();
    compositions->back().setXmlWriteFlag(true);
  }

  OXPI_PlatformBase platform;
  const char* velmorHost = platform.getVelmorHostName();
  const std::string hostName = velmorHost != nullptr ? velmorHost : "";
  const char* velmorClient = platform.getVelmorClientName();
  const std::string clientName = velmorClient != nullptr ? velmorClient : "";

  auto& velmorInfo = oxmsg::Object<VLClientInfo>(*clientSetup, ClientSetup::VelmorInfo, true);
  auto& velmorEntity =
      oxmsg::Object<OxEntities::ClientEntity>(velmorInfo, VLClientInfo::VelmorHostInfo, true);
  oxmsg::SetText(velmorEntity, OxEntities::ClientEntity::hostName, hostName);
  oxmsg::SetText(velmorEntity, OxEntities::ClientEntity::clientName, clientName);
  oxmsg::SetInt(*clientSetup, ClientSetup::LocaleID, 0);
  oxmsg::SetInt(*clientSetup, ClientSetup::requestType, kRequestSourceInstaller);
  auto& user = oxmsg::Object<OxEntities::UserEntity>(*clientSetup, ClientSetup::User, true);
  oxmsg::SetInt(user, OxEntities::UserEntity::userId, 0);
  oxmsg::SetText(user, OxEntities::UserEntity::userName, "admin");

  simLog.LogMessage(kInitializeXmlLabel, 0, "Successfully initialized client object.");
  xmlInitialized = true;
  return true;
}

ClientsComposition* OXInstallClient::CurrentComposition() {
  if (compositionIndex < 0) return nullptr;
  std::vector<ClientsComposition>*& compositions =
      oxmsg::List<ClientsComposition>(*clientSetup, ClientSetup::clientComposition, true);
  // A position past the end gets empty compositions up to it, so a caller
  // never reads past the list.
  while (compositions->size() <= static_cast<size_t>(compositionIndex)) {
    compositions->emplace_back();
    compositions->back().setXmlWriteFlag(true);
  }
  return &(*compositions)[static_cast<size_t>(compositionIndex)];
}

bool OXInstallClient::RetrieveClientOSInfo() { return true; }
