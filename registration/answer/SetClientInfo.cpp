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

    const ClientEntity* velmor = XmlUtils::path::Reach<ClientEntity>(
        request, {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo});

    using XmlUtils::path::FirstOf;
    CNMessageBase* client =
        XmlUtils::path::Reach(request, {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                                        ClientsComposition::clientInfo, App::ClientInfo::client});
    const ClientEntity* entity =
        XmlUtils::path::Reach<ClientEntity>(client, {App::Client::clientEntity});
    if (entity == nullptr) {
      simLog.LogMessage(kLabel, -1, "Incorrect input: client info is missing.\n");
      return failed();
    }
    const std::string currentName = TextOf(entity, ClientEntity::clientName);
    const std::string newDisplayName = TextOf(entity, ClientEntity::newName);
    const std::string newHostName = TextOf(entity, ClientEntity::hostName);
    const std::string password = TextOf(client, App::Client::clientPassword);
    const std::string jobResults = TextOf(
        XmlUtils::path::Reach(client, {App::Client::jobResultsDirectory}), App::FilePath::path);

    CNMessageBase* props = XmlUtils::path::Reach(
        request, {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                  ClientsComposition::clientInfo, App::ClientInfo::clientProps});
    CNMessageBase* jvm = XmlUtils::path::Reach(props, {App::ClientProps::jvmSettings});
    const long long jvmMax = NumberOf(jvm, App::JvmSettings::jvmMax);
    const long long jvmMin = NumberOf(jvm, App::JvmSettings::jvmMin);
    CNMessageBase* webServer = XmlUtils::path::Reach(props, {App::ClientProps::WebServer});
    const std::string webDisplayName = TextOf(webServer, ClientEntity::clientName);
    const std::string webHostName = TextOf(webServer, ClientEntity::hostName);
    const bool webServerRename =
        webServer != nullptr && (!webDisplayName.empty() || !webHostName.empty());

    OXPlatformInfo registry;
    const char* physicalName = registry.getPhysicalMachine();
    const std::string physical = physicalName != nullptr ? physicalName : "";

    // The management server's names: each one that changed, on its own.
    const VelmorRename velmorRenames[] = {
        {"sVLHOSTNAME", TextOf(velmor, ClientEntity::hostName), &OxNameChange::setOptHostName,
         "Failed to change computer name: %s\n", "successfully changed VL host name to [%s]\n"},
        {"sVLGUID", TextOf(velmor, ClientEntity::vlGUID), &OxNameChange::setVLGUID,
         "Failed to change VL GUID: %s\n", "successfully changed VL GUID to [%s]\n"},
        {"sVLCLIENTNAME", TextOf(velmor, ClientEntity::clientName),
         &OxNameChange::setOptDisplayName, "Failed to change VL display name: %s\n", nullptr},
    };
    for (const VelmorRename& rename : velmorRenames) {
      std::string stored;
      if (rename.newValue.empty() ||
          registry.getString("Velmor", rename.storedValue, &stored) != 1 ||
          stored == rename.newValue) {
        continue;
      }
      std::unique_ptr<OxNameChange> service(new OxNameChange(true, physical.c_str()));
      if (((*service).*rename.option)(rename.newValue.c_str(), nullptr) != 1) continue;
      if (!service->doNameChange(false)) {
        simLog.LogMessageV(kLabel, -1, rename.failureFormat, service->getErrorMsg());
        return failed();
      }
      if (rename.successFormat != nullptr) {
        simLog.LogMessageV(kLabel, 0, rename.successFormat, rename.newValue.c_str());
      }
    }

    // This client's names, web server and heap limits: one rename.
    std::unique_ptr<OxNameChange> service(
        new OxNameChange(false, currentName.empty() ? physical.c_str() : currentName.c_str()));
    bool pending = false;
    auto refused = [&](const char* format) {
      simLog.LogMessageV(kLabel, -1, format, service->getErrorMsg());
      return failed();
    };
    if (!newHostName.empty()) {
      if (service->setOptHostName(newHostName.c_str(), nullptr) == 0) {
        return refused("Failed to set host name: %s");
      }
      pending = true;
    }
    if (!newDisplayName.empty()) {
      if (service->setOptDisplayName(newDisplayName.c_str(),
                                     currentName.empty() ? nullptr : currentName.c_str()) == 0) {
        return refused("Failed to set display name: %s");
      }
      pending = true;
    }
    if (webServerRename) {
      if (service->setOptWebServerNameChange(true) == 0) {
        return refused("Failed to set web server name change: %s");
      }
      if (!webDisplayName.empty() &&
          service->setOptDisplayName(webDisplayName.c_str(), nullptr) == 0) {
        return refused("Failed to set web server display name: %s");
      }
      if (!webHostName.empty() && service->setOptHostName(webHostName.c_str(), nullptr) == 0) {
        return refused("Failed to set web server host name: %s");
      }
      pending = true;
    }
    if (jvmMax != 0 || jvmMin != 0) {
      const int maxMegabytes = static_cast<int>(jvmMax);
      const int minMegabytes = static_cast<int>(jvmMin);
      if (jvmMax != 0 && service->setOptJvmMax(maxMegabytes, 0) == 0) {
        simLog.LogMessageV(kLabel, -1, "Failed to set jvmMax value [%d]. Error [%s]", maxMegabytes,
                           service->getErrorMsg());
        return failed();
      }
      if (jvmMin != 0 && service->setOptJvmMin(minMegabytes, 0) == 0) {
        simLog.LogMessageV(kLabel, -1, "Failed to set jvmMin value [%d]. Error [%s]", minMegabytes,
                           service->getErrorMsg());
        return failed();
      }
      pending = true;
    }
    if (pending) {
      unsigned long renames = 0;
      registry.getNumber("Oxd", "nCNameChangedTrigger", &renames);
      // The rename and what follows it are several writes: the record makes
      // the next call finish them after a kill (ClientRenameIntent.h).
      if (!oxinstallclient::RecordServerRename(registry, currentName, newDisplayName,
                                               renames + 1)) {
        simLog.LogMessageV(kLabel, -1, "Failed to change client name: %s",
                           registry.getLastErrorMsg());
        return failed();
      }
      if (!service->doNameChange(false)) {
        oxinstallclient::ClearRenameRecord();
        simLog.LogMessageV(kLabel, -1, "Failed to change client name: %s", service->getErrorMsg());
        return failed();
      }
      simLog.LogMessage(kLabel, 0, "Successfully changed names");
      restartRequired = true;
      oxinstallclient::CompleteServerRename(currentName, newDisplayName, renames + 1);
      oxinstallclient::ClearRenameRecord();
      simLog.LogMessage(kLabel, 0,
                        "Not enforcing immediate certificate checks and FW configuration pull. "
                        "These checks will be performed automatically after service restart");
    }
    service.reset();

    if (!password.empty()) {
      simLog.LogMessage(kLabel, 0, "storing client password in registry");
      (void)registry.setEncryptedPasswordAsV8("Session", "pCntInfo",
                                              password.c_str());  // unchecked
    }
    if (!jobResults.empty()) {
      simLog.LogMessageV(kLabel, 0, "storing job result dir as %s", jobResults.c_str());
      // Unchecked, as every registry write of this operation.
      (void)registry.setString("Tarvokin", "dJOBRESULTSDIR", jobResults.data(), jobResults.size());
    }

    oxinstallclient::SetReplySucceeded(*clientSetup);
    simLog.LogMessage(kLabel, 0, "successfully updated the client");
    return true;
  });
}
