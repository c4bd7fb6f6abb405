// Operation 39: moving this client to another Velmor.
#include <strings.h>

#include <string>
#include <vector>

#include "message/ReplyError.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/log/RegistryWriteLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/switch/ManagementServerSwitch.h"
#include "registration/switch/ManagementServerSwitchCalls.h"
#include "registration/switch/ServerSwitchPending.h"
#include "registration/switch/ServerSwitchUndo.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;

namespace {

const char kLabel[] = "bool OXInstallClient::RegisterClientToNewHV(OXInstallManager::ClientSetup*)";
const char kUnassigned[] = "@@VELMOR@@";

bool IsAssigned(const std::string& name) { return !name.empty() && name != kUnassigned; }

// The local description's packages and update information of the client
// the request names go into the request's composition.
void CopyPackagesAndPatches(ClientSetup* local, const std::string& clientName,
                            ClientsComposition& target, OXSimLog& log) {
  for (unsigned long i = 0;; ++i) {
    ClientsComposition* candidate = XmlUtils::GetClientComposition(local, i);
    if (candidate == nullptr) return;
    std::string name;
    XmlUtils::GetClientName(candidate, name);
    if (::strcasecmp(name.c_str(), clientName.c_str()) != 0) continue;
    std::vector<PackageInformation>* packages = nullptr;
    if (XmlUtils::GetPackageList(candidate, packages) == 0 && packages != nullptr) {
      auto& components = oxmsg::Object<Components>(target, ClientsComposition::components, true);
      oxmsg::SetList(components, Components::packageInfo, *packages);
    }
    OXInstallManager::PatchInformation* patch = nullptr;
    if (XmlUtils::GetPatchInformation(candidate, patch) == 0 && patch != nullptr) {
      oxmsg::SetObject(target, ClientsComposition::patchInformation, *patch);
    }
    log.LogMessage(kLabel, 2, "Updated package & patch information.");
    return;
  }
}

void RollBack(const std::string& newHost, const std::string& oldHost, const std::string& newClient,
              const std::string& oldClient, OXSimLog& log) {
  OXPlatformInfo registry;
  if (IsAssigned(oldHost) &&
      oxlog::LogWrite(log, kLabel,
                      registry.setString("Velmor", "sVLHOSTNAME", oldHost.c_str(), oldHost.size()),
                      oxlog::Line(0, "Failed to rollback VL host name to [%s] from [%s]",
                                  oldHost.c_str(), newHost.c_str()),
                      oxlog::Line(0, "VL host name is changed back to [%s] from [%s]",
                                  oldHost.c_str(), newHost.c_str()))) {
    oxswitch::Calls().changeClientNameInFiles(newHost, oldHost);
  }
  if (IsAssigned(oldClient) &&
      oxlog::LogWrite(
          log, kLabel,
          registry.setString("Velmor", "sVLCLIENTNAME", oldClient.c_str(), oldClient.size()),
          oxlog::Line(0, "Failed to rollback VL client name to [%s] from [%s]", oldClient.c_str(),
                      newClient.c_str()),
          oxlog::Line(0, "VL client name is changed back to [%s] from [%s]", oldClient.c_str(),
                      newClient.c_str()))) {
    oxswitch::Calls().changeClientNameInFiles(newClient, oldClient);
  }
}

// The move itself, under its undo record: a failure or a kill on the way
// leaves the names, the pre-image request and the firewall files as they
// were found.
int MoveUnderUndoRecord(ClientSetup* request, std::string& reason, OXSimLog& log) {
  OXPlatformInfo registry;
  std::string oldClient, oldHost, newClient, newHost;
  registry.getString("Velmor", "sVLCLIENTNAME", &oldClient);
  registry.getString("Velmor", "sVLHOSTNAME", &oldHost);
  XmlUtils::GetVLClientName(request, newClient);
  XmlUtils::GetVLHostName(request, newHost);

  oxswitch::MoveUndo undo(log);
  std::string why;
  if (!undo.Begin(&why)) {
    log.LogMessageV(kLabel, -1, "Failed to record the state before the move: %s", why.c_str());
    reason = "Failed to register to destination VL";
    return -1;
  }
  const int result = NeedToRegisterToDifferentVL(request, NEED_REGISTER_REREGISTER);
  if (result == 1) {
    reason = "No different VL name is provided as destination";
  } else if (result != 0) {
    reason = "Failed to register to destination VL";
    undo.RestoreFiles();
    RollBack(newHost, oldHost, newClient, oldClient, log);
  }
  undo.Finish();
  return result;
}

// The physical client's packages and updates go into the request.
bool DescribeClient(OXInstallClient& client, ClientSetup* local, ClientSetup* request,
                    ClientsComposition& composition, OXSimLog& log) {
  if (!client.RetrievePhysicalClientAndPackagesFromLocalRegistry(true, true)) return false;
  std::string clientName;
  XmlUtils::GetClientName(&composition, clientName);
  CopyPackagesAndPatches(local, clientName, composition, log);
  log.LogMessage(kLabel, 0, "Starting to send client config request to destination VL.");
  XmlUtils::UpdateRequestFlags(request,
                               static_cast<int>(OXInstallManager::REQUEST_FLAG_BUILTIN_CERT));
  oxmsg::SetInt(*request, ClientSetup::requestType, OXInstallManager::REQUEST_SOURCE_INSTALLER);
  return true;
}

}  // namespace

bool OXInstallClient::RegisterClientToNewHV(ClientSetup* request) {
  // A move that a killed process left is undone first: its names are not
  // the ones to come back to.
  (void)oxswitch::RollBackInterruptedMove(simLog);
  // A switch of the answer path cut short is finished before the names to
  // come back to are read.
  (void)oxswitch::FinishInterruptedSwitch(simLog);
  std::string reason, newHost;
  ClientsComposition* composition = XmlUtils::GetClientComposition(request, 0);
  OXPI_Base platform;
  if (platform.isPlatformTypeVL() != 0) {
    reason = "It's not a valid request to register VL to anopther VL";
    lastResult = -1;
  } else if (composition == nullptr) {
    reason = "Client is missing in the request";
    lastResult = -1;
  } else {
    XmlUtils::GetVLHostName(request, newHost);
    if (!DescribeClient(*this, clientSetup, request, *composition, simLog)) {
      reason = "Failed to get package info from registry";
      lastResult = -1;
    } else {
      lastResult = MoveUnderUndoRecord(request, reason, simLog);
      // A failed write leaves the registration state as it was; the move went out.
      if (lastResult == 0) {
        (void)OXPlatformInfo().setNumber("Session", "nAutoRegister", AUTO_REGISTER_REQUEST_SENT);
      }
    }
  }

  auto& error =
      oxmsg::Object<OXInstallManager::SIMError>(*clientSetup, ClientSetup::SimError, true);
  oxmsg::SetInt(error, OXInstallManager::SIMError::ErrorCode, lastResult);
  if (lastResult == 0) {
    simLog.LogMessageV(kLabel, -1, "Successfully sent client config request to new VL [%s].",
                       newHost.c_str());
  } else if (reason.empty()) {
    simLog.LogMessageV(kLabel, -1, "Registering client to new VL [%s] failed.", newHost.c_str());
  } else {
    oxreply::SetReplyErrorText(*clientSetup, lastResult, 0, reason);
    simLog.LogMessageV(kLabel, -1, "Registering client to new VL [%s] failed with error: %s",
                       newHost.c_str(), reason.c_str());
  }
  return lastResult == 0;
}
