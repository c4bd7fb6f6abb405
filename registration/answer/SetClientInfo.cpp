// Server-driven renames: the management server's own names, and this
// client's names, web server and heap limits; then its password and job
// results directory.
#include <memory>
#include <string>
#include <vector>

#include "message/CatalogueCodes.h"
#include "message/EntryGuard.h"
#include "message/ReplyError.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/rename/OxNameChange.h"
#include "registration/answer/ClientRenameIntent.h"
#include "registration/answer/ReplyCode.h"
#include "registration/client/OXInstallClient.h"
#include "registration/switch/ServerSwitchPending.h"

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::VLClientInfo;

namespace {

const char kLabel[] = "bool OXInstallClient::setClientInfo(OXInstallManager::ClientSetup*)";
// The level of the error record a failed update leaves in the reply.
const long long kReplyErrorLevel = 2;

std::string TextOf(const CNMessageBase* object, const FieldRef& field) {
  if (object == nullptr || !oxmsg::IsSet(*object, field)) return "";
  return oxmsg::GetText(*object, field);
}

long long NumberOf(const CNMessageBase* object, const FieldRef& field) {
  if (object == nullptr || !oxmsg::IsSet(*object, field)) return 0;
  return oxmsg::GetInt(*object, field);
}

// One rename of the management server.
struct VelmorRename {
  const char* storedValue;  // under "Velmor"
  std::string newValue;
  int (OxNameChange::*option)(const char*, const char*);
  const char* failureFormat;
  const char* successFormat;  // null: no line
};

// What the request asks of this client.
struct ClientInfoUpdate {
  const ClientEntity* velmor = nullptr;
  std::string currentName, newDisplayName, newHostName, password, jobResults;
  long long jvmMax = 0, jvmMin = 0;
  std::string webDisplayName, webHostName;
  bool webServerRename = false;
};

// False when the request carries no client entity.
bool ReadClientInfoUpdate(ClientSetup* request, ClientInfoUpdate& update) {
  update.velmor = XmlUtils::path::Reach<ClientEntity>(
      request, {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo});

  using XmlUtils::path::FirstOf;
  CNMessageBase* client =
      XmlUtils::path::Reach(request, {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                                      ClientsComposition::clientInfo, App::ClientInfo::client});
  const ClientEntity* entity =
      XmlUtils::path::Reach<ClientEntity>(client, {App::Client::clientEntity});
  if (entity == nullptr) return false;
  update.currentName = TextOf(entity, ClientEntity::clientName);
  update.newDisplayName = TextOf(entity, ClientEntity::newName);
  update.newHostName = TextOf(entity, ClientEntity::hostName);
  update.password = TextOf(client, App::Client::clientPassword);
  update.jobResults = TextOf(XmlUtils::path::Reach(client, {App::Client::jobResultsDirectory}),
                             App::FilePath::path);

  CNMessageBase* props = XmlUtils::path::Reach(
      request, {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                ClientsComposition::clientInfo, App::ClientInfo::clientProps});
  CNMessageBase* jvm = XmlUtils::path::Reach(props, {App::ClientProps::jvmSettings});
  update.jvmMax = NumberOf(jvm, App::JvmSettings::jvmMax);
  update.jvmMin = NumberOf(jvm, App::JvmSettings::jvmMin);
  CNMessageBase* webServer = XmlUtils::path::Reach(props, {App::ClientProps::WebServer});
  update.webDisplayName = TextOf(webServer, ClientEntity::clientName);
  update.webHostName = TextOf(webServer, ClientEntity::hostName);
  update.webServerRename =
      webServer != nullptr && (!update.webDisplayName.empty() || !update.webHostName.empty());
  return true;
}

// The management server's names: each one that changed, on its own. False
// when a rename failed.
bool RenameVelmor(OXSimLog& log, OXPlatformInfo& registry, const std::string& physical,
                  const ClientEntity* velmor) {
  const VelmorRename velmorRenames[] = {
      {"sVLHOSTNAME", TextOf(velmor, ClientEntity::hostName), &OxNameChange::setOptHostName,
       "Failed to change computer name: %s\n", "successfully changed VL host name to [%s]\n"},
      {"sVLGUID", TextOf(velmor, ClientEntity::vlGUID), &OxNameChange::setVLGUID,
       "Failed to change VL GUID: %s\n", "successfully changed VL GUID to [%s]\n"},
      {"sVLCLIENTNAME", TextOf(velmor, ClientEntity::clientName), &OxNameChange::setOptDisplayName,
       "Failed to change VL display name: %s\n", nullptr},
  };
  for (const VelmorRename& rename : velmorRenames) {
    std::string stored;
    if (rename.newValue.empty() || registry.getString("Velmor", rename.storedValue, &stored) != 1 ||
        stored == rename.newValue) {
      continue;
    }
    std::unique_ptr<OxNameChange> service(new OxNameChange(true, physical.c_str()));
    if (((*service).*rename.option)(rename.newValue.c_str(), nullptr) != 1) continue;
    if (!service->doNameChange(false)) {
      log.LogMessageV(kLabel, -1, rename.failureFormat, service->getErrorMsg());
      return false;
    }
    if (rename.successFormat != nullptr) {
      log.LogMessageV(kLabel, 0, rename.successFormat, rename.newValue.c_str());
    }
  }
  return true;
}

// The web server's names and the heap limits on the client's rename; pending
// is set when there is one. False when the rename service refused an option.
bool SetWebServerAndHeapOptions(OXSimLog& log, OxNameChange& service,
                                const ClientInfoUpdate& update, bool& pending) {
  auto refused = [&](const char* format) {
    log.LogMessageV(kLabel, -1, format, service.getErrorMsg());
    return false;
  };
  if (update.webServerRename) {
    if (service.setOptWebServerNameChange(true) == 0) {
      return refused("Failed to set web server name change: %s");
    }
    if (!update.webDisplayName.empty() &&
        service.setOptDisplayName(update.webDisplayName.c_str(), nullptr) == 0) {
      return refused("Failed to set web server display name: %s");
    }
    if (!update.webHostName.empty() &&
        service.setOptHostName(update.webHostName.c_str(), nullptr) == 0) {
      return refused("Failed to set web server host name: %s");
    }
    pending = true;
  }
  if (update.jvmMax != 0 || update.jvmMin != 0) {
    const int maxMegabytes = static_cast<int>(update.jvmMax);
    const int minMegabytes = static_cast<int>(update.jvmMin);
    if (update.jvmMax != 0 && service.setOptJvmMax(maxMegabytes, 0) == 0) {
      log.LogMessageV(kLabel, -1, "Failed to set jvmMax value [%d]. Error [%s]", maxMegabytes,
                      service.getErrorMsg());
      return false;
    }
    if (update.jvmMin != 0 && service.setOptJvmMin(minMegabytes, 0) == 0) {
      log.LogMessageV(kLabel, -1, "Failed to set jvmMin value [%d]. Error [%s]", minMegabytes,
                      service.getErrorMsg());
      return false;
    }
    pending = true;
  }
  return true;
}

// This client's names on the client's rename; pending is set when there is
// one. False when the rename service refused an option.
bool SetClientRenameOptions(OXSimLog& log, OxNameChange& service, const ClientInfoUpdate& update,
                            bool& pending) {
  if (!update.newHostName.empty()) {
    if (service.setOptHostName(update.newHostName.c_str(), nullptr) == 0) {
      log.LogMessageV(kLabel, -1, "Failed to set host name: %s", service.getErrorMsg());
      return false;
    }
    pending = true;
  }
  if (!update.newDisplayName.empty()) {
    if (service.setOptDisplayName(
            update.newDisplayName.c_str(),
            update.currentName.empty() ? nullptr : update.currentName.c_str()) == 0) {
      log.LogMessageV(kLabel, -1, "Failed to set display name: %s", service.getErrorMsg());
      return false;
    }
    pending = true;
  }
  return SetWebServerAndHeapOptions(log, service, update, pending);
}

// What follows a done rename of this client: the firewall files, and the
// triggers that make the services pick the new names up after their restart
// (trigger: the rename count to store); then the rename's record goes.
void AfterClientRename(OXSimLog& log, const ClientInfoUpdate& update, unsigned long trigger) {
  oxinstallclient::CompleteServerRename(update.currentName, update.newDisplayName, trigger);
  oxinstallclient::ClearRenameRecord();
  log.LogMessage(kLabel, 0,
                 "Not enforcing immediate certificate checks and FW configuration pull. "
                 "These checks will be performed automatically after service restart");
}

// This client's names, web server and heap limits: one rename. False when it
// failed; restartRequired is set once it was done.
bool RenameClient(OXSimLog& log, OXPlatformInfo& registry, const std::string& physical,
                  const ClientInfoUpdate& update, bool& restartRequired) {
  OxNameChange service(false,
                       update.currentName.empty() ? physical.c_str() : update.currentName.c_str());
  bool pending = false;
  if (!SetClientRenameOptions(log, service, update, pending)) return false;
  if (!pending) return true;
  unsigned long renames = 0;
  registry.getNumber("Oxd", "nCNameChangedTrigger", &renames);
  // The rename and what follows it are several writes: the record makes the
  // next call finish them after a kill (ClientRenameIntent.h).
  if (!oxinstallclient::RecordServerRename(registry, update.currentName, update.newDisplayName,
                                           renames + 1)) {
    log.LogMessageV(kLabel, -1, "Failed to change client name: %s", registry.getLastErrorMsg());
    return false;
  }
  if (!service.doNameChange(false)) {
    oxinstallclient::ClearRenameRecord();
    log.LogMessageV(kLabel, -1, "Failed to change client name: %s", service.getErrorMsg());
    return false;
  }
  log.LogMessage(kLabel, 0, "Successfully changed names");
  restartRequired = true;
  AfterClientRename(log, update, renames + 1);
  return true;
}

// The client's password and job results directory.
void StoreClientSettings(OXSimLog& log, OXPlatformInfo& registry, const ClientInfoUpdate& update) {
  if (!update.password.empty()) {
    log.LogMessage(kLabel, 0, "storing client password in registry");
    (void)registry.setEncryptedPasswordAsV8("Session", "pCntInfo",
                                            update.password.c_str());  // unchecked
  }
  if (!update.jobResults.empty()) {
    log.LogMessageV(kLabel, 0, "storing job result dir as %s", update.jobResults.c_str());
    // Unchecked, as every registry write of this operation.
    (void)registry.setString("Tarvokin", "dJOBRESULTSDIR", update.jobResults.data(),
                             update.jobResults.size());
  }
}

}  // namespace

bool OXInstallClient::setClientInfo(ClientSetup* request) {
  return oxguard::Guarded(kLabel, false, [&]() -> bool {
    simLog.LogMessage(kLabel, 0, "Starting client info update");
    // What a killed call left is finished first: a rename whose registry
    // part was done would otherwise find nothing to do, and a left switch of
    // the Velmor names would later overwrite the ones set here.
    if (oxinstallclient::FinishInterruptedRename(simLog)) restartRequired = true;
    (void)oxswitch::FinishInterruptedSwitch(simLog);
    simLog.LogXML(kLabel, request, 2, 3);
    if (request == nullptr) {
      simLog.LogMessage(kLabel, -1, "Invalid input XML");
      return false;
    }
    const int locale = oxreply::RequestLocale(request);
    auto failed = [&]() {
      oxreply::SetReplyError(*clientSetup, oxcodes::kClientInfoUpdateFailed, kReplyErrorLevel,
                             locale);
      return false;
    };

    ClientInfoUpdate update;
    if (!ReadClientInfoUpdate(request, update)) {
      simLog.LogMessage(kLabel, -1, "Incorrect input: client info is missing.\n");
      return failed();
    }
    OXPlatformInfo registry;
    const char* physicalName = registry.getPhysicalMachine();
    const std::string physical = physicalName != nullptr ? physicalName : "";

    if (!RenameVelmor(simLog, registry, physical, update.velmor)) return failed();
    if (!RenameClient(simLog, registry, physical, update, restartRequired)) return failed();
    StoreClientSettings(simLog, registry, update);

    oxinstallclient::SetReplySucceeded(*clientSetup);
    simLog.LogMessage(kLabel, 0, "successfully updated the client");
    return true;
  });
}
