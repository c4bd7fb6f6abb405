// The user-activation client: recording the server's activation reply.
#include <string>
#include <vector>

#include "message/OxCast.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "platform/log/OxSecretMask.h"
#include "registration/activation/UserActivation.h"

namespace UserActivation {

using namespace XmlUtils::path;
using App::ActivateClientResp;
using App::AssociatedPlanInfo;

namespace {

// The server's answer code that asks the client to activate its users itself.
const long long kServerAutoActivation = 4;
// Plan permissions that grant the two features.
const long long kTesselPermission = 146;
const long long kDlpPermission = 148;

const char kAutoActivationFailed[] =
    "Error in saving FileSystemAgent/UserCentricAutoActivation to registry";
const char kNeedActivationFailed[] = "Error in saving FileSystemAgent/NeedActivation to registry";
const char kActivatedModeFailed[] = "Error in saving FileSystemAgent/ActivatedMode to registry";
const char kTesselFailed[] = "Error in saving plan features - TESSEL to registry";
const char kDlpFailed[] = "Error in saving plan feature - DLP to registry";

// Runs work; anything it throws becomes ACTIVATE_REGISTRY_ERROR, logged
// under operation.
template <class F>
ActivateResult Guarded(UserActivationClient& client, const char* operation, F&& work) noexcept {
  try {
    return work();
  } catch (...) {
    try {
      g_evDebug.Log(EvDebug::kErrorLevel, operation, "The operation was interrupted");
      client.result = ACTIVATE_REGISTRY_ERROR;
      return getError(client.result, client.message);
    } catch (...) {
      return ActivateResult(ACTIVATE_REGISTRY_ERROR, std::string());
    }
  }
}

// Sets the result, logs the failure text under operation and ends the
// operation with it.
ActivateResult Fail(UserActivationClient& client, ACTIVATE_RET code, const char* operation,
                    const std::string& text) {
  g_evDebug.Log(EvDebug::kErrorLevel, operation, "%s", text.c_str());
  client.result = code;
  return getError(client.result, client.message);
}

int Int32(long long value) { return oxcast::Low32(value); }

ActivateResult SaveFeature(UserActivationClient& client, const char* operation,
                           const char* valueName, const char* failure, std::string& user,
                           bool enabled, App::ActivatedModes mode) {
  client.config->userName = user;
  if (mode != App::ACTIVATED_MODE_KEEP) client.config->activatedMode = mode;
  const int flag = enabled ? 1 : 0;
  if (!client.SaveUsers(valueName, flag)) {
    return Fail(client, ACTIVATE_REGISTRY_ERROR, operation, failure);
  }
  client.result = client.SetAppRefresh();
  return getError(client.result, client.message);
}

}  // namespace

UserActivationClient::UserActivationClient() = default;

UserActivationClient::UserActivationClient(ActivatedUserConfig* source)
    : UserActivationInfo(source) {}

ActivateResult UserActivationClient::isActivationNeeded(bool& needed, DBtran*) {
  needed = config->needActivation != 0;
  return getError(result, message);
}

ActivateResult UserActivationClient::GetUserCentricClientAssociation(std::string&, DBtran*) {
  g_evDebug.Log(1, "GetUserCentricClientAssociation", "NOT IMPLEMENTED.");
  return getError(result, message);
}

ActivateResult UserActivationClient::getActivatedMode(App::ActivatedModes& mode, DBtran*) {
  mode = static_cast<App::ActivatedModes>(config->activatedMode);
  return getError(result, message);
}

void UserActivationClient::GetActivatedUserInfo() {}

namespace {

// The server did not activate the users: only the activation state is
// recorded (and, when the server asks for it, the client's own activation).
ActivateResult SaveActivationNotDone(UserActivationClient& client, const char* operation,
                                     long long serverCode) {
  if (serverCode == kServerAutoActivation) {
    if (!client.SaveAutoActivationInfo(1)) {
      return Fail(client, ACTIVATE_REGISTRY_ERROR, operation, kAutoActivationFailed);
    }
  }
  if (!client.SaveActivationInfo("NeedActivation", client.config->needActivation)) {
    return Fail(client, ACTIVATE_REGISTRY_ERROR, operation, kNeedActivationFailed);
  }
  if (!client.SaveActivationInfo("ActivatedMode", client.config->activatedMode)) {
    return Fail(client, ACTIVATE_REGISTRY_ERROR, operation, kActivatedModeFailed);
  }
  if (serverCode != kServerAutoActivation) {
    g_evDebug.Log(EvDebug::kDebugLevel, operation,
                  "Cannot save anything in registry unless the activation is successful. "
                  "retCode:[%d]",
                  Int32(serverCode));
  }
  client.result = ACTIVATE_SUCCESS;
  return getError(client.result, client.message);
}

// The activated user and its physical client; what the reply leaves out
// keeps its value.
void ReadActivatedUser(ActivatedUserConfig& config, ActivateClientResp& reply) {
  config.userId = Int32(
      ValueOr(&reply, {ActivateClientResp::user, OxEntities::UserEntity::userId}, config.userId));
  config.userName =
      TextOr(&reply, {ActivateClientResp::user, OxEntities::UserEntity::userName}, config.userName);
  config.physicalClientId = Int32(
      ValueOr(&reply, {ActivateClientResp::physicalClient, OxEntities::ClientEntity::clientId},
              config.physicalClientId));
}

// The first user-centric (pseudo) client of the reply, when there is one.
void ReadPseudoClient(ActivatedUserConfig& config, ActivateClientResp& reply) {
  std::vector<OxEntities::SubClientEntity>* pseudoClients =
      oxmsg::List<OxEntities::SubClientEntity>(reply, ActivateClientResp::userCentricClient, false);
  if (pseudoClients == nullptr || pseudoClients->empty()) return;
  OxEntities::SubClientEntity& first = pseudoClients->front();
  config.clientId =
      Int32(ValueOr(&first, {OxEntities::SubClientEntity::clientId}, config.clientId));
  config.subclientId =
      Int32(ValueOr(&first, {OxEntities::SubClientEntity::subclientId}, config.subclientId));
  config.pseudoClientDisplayName =
      TextOr(&first, {OxEntities::SubClientEntity::displayName}, config.pseudoClientDisplayName);
}

// The features the associated plan's permissions grant.
void ReadPlanFeatures(ActivatedUserConfig& config, ActivateClientResp& reply) {
  std::vector<OxEntities::PermissionEntity>* permissions = ReachList<OxEntities::PermissionEntity>(
      &reply, {ActivateClientResp::associatedPlan, AssociatedPlanInfo::permissions});
  if (permissions == nullptr) return;
  for (OxEntities::PermissionEntity& permission : *permissions) {
    if (!oxmsg::IsSet(permission, OxEntities::PermissionEntity::permissionId)) continue;
    const long long id = oxmsg::GetInt(permission, OxEntities::PermissionEntity::permissionId);
    if (id == kTesselPermission) config.tesselEnabled = 1;
    if (id == kDlpPermission) config.dlpEnabled = 1;
  }
}

}  // namespace

ActivateResult UserActivationClient::SaveActivatedUserResponse(std::string& replyXml) {
  return Guarded(*this, "SaveActivatedUserResponse", [&]() -> ActivateResult {
    const char* const operation = "SaveActivatedUserResponse";
    ActivateClientResp reply;
    if (reply.unserialize(replyXml) != 0) {
      return Fail(*this, ACTIVATE_BAD_RESPONSE, operation,
                  "Error in unserializing App::ActivateClientResp");
    }
    if (!oxmsg::IsSet(reply, ActivateClientResp::activatedMode) ||
        !oxmsg::IsSet(reply, ActivateClientResp::needActivation)) {
      // The reply is logged with any secret it might carry masked.
      std::string shown;
      oxlog::MaskSecretsInXml(replyXml, shown);
      return Fail(*this, ACTIVATE_REGISTRY_ERROR, operation,
                  "Can't find NeedActivation or Activated Mode in XML:[" + shown +
                      "]. Skip updating activation registries on the client.");
    }
    const long long serverCode =
        ValueOr(&reply, {ActivateClientResp::error, App::GenericResp::errorCode}, 0);
    config->activatedMode = Int32(oxmsg::GetInt(reply, ActivateClientResp::activatedMode));
    config->needActivation = Int32(oxmsg::GetInt(reply, ActivateClientResp::needActivation));
    if (serverCode != 0) return SaveActivationNotDone(*this, operation, serverCode);

    ReadActivatedUser(*config, reply);
    const long long planId = ValueOr(&reply,
                                     {ActivateClientResp::associatedPlan, AssociatedPlanInfo::plan,
                                      OxEntities::PlanEntity::planId},
                                     0);
    if (config->userId == 0 && config->activatedMode == App::ACTIVATED_MODE_ALL_USERS &&
        planId > 0 && !SaveLoggedInUserAsOwner(LOGGEDIN_USER_OWNER_SET_ONCE)) {
      return Fail(*this, ACTIVATE_REGISTRY_ERROR, operation,
                  "Error in saving Tarvokin/nSetLoggedInUserAsOwnersOnce to registry");
    }
    ReadPseudoClient(*config, reply);
    ReadPlanFeatures(*config, reply);
    return SaveActivatedUserInfo();
  });
}

ActivateResult UserActivationClient::SaveActivatedUserInfo() {
  return Guarded(*this, "SaveActivatedUserInfo", [&]() -> ActivateResult {
    const char* const operation = "SaveActivatedUserInfo";
    if (!SaveActivationInfo("NeedActivation", config->needActivation)) {
      return Fail(*this, ACTIVATE_REGISTRY_ERROR, operation, kNeedActivationFailed);
    }
    if (!SaveActivationInfo("ActivatedMode", config->activatedMode)) {
      return Fail(*this, ACTIVATE_REGISTRY_ERROR, operation, kActivatedModeFailed);
    }
    struct TextWrite {
      const char* name;
      const std::string* value;
      const int* number;
      const char* failure;
    };
    const ActivatedUserConfig& record = *config;
    const TextWrite writes[] = {
        {"UserId", nullptr, &record.userId, "Error in saving user id to registry"},
        {"PhysicalClientId", nullptr, &record.physicalClientId,
         "Error in saving physical client id to registry"},
        {"UserName", &record.userName, nullptr, "Error in saving user name to registry"},
        {"PseudoClientDisplayName", &record.pseudoClientDisplayName, nullptr,
         "Error in saving display name to registry"},
        {"ClientId", nullptr, &record.clientId, "Error in saving pseudo client id to registry"},
        {"SubclientId", nullptr, &record.subclientId,
         "Error in saving pseudo subclient id to registry"},
        {"TesselEnabled", nullptr, &record.tesselEnabled, kTesselFailed},
        {"DLPEnabled", nullptr, &record.dlpEnabled, kDlpFailed},
        {"bDeactivate", nullptr, &record.deactivate, "Error in saving bDeactivate to registry"},
    };
    for (const TextWrite& write : writes) {
      const bool saved = write.value != nullptr ? SaveUsers(write.name, *write.value)
                                                : SaveUsers(write.name, *write.number);
      if (!saved) return Fail(*this, ACTIVATE_REGISTRY_ERROR, operation, write.failure);
    }
    result = SetAppRefresh();
    return getError(result, message);
  });
}

ActivateResult UserActivationClient::SaveTesselFeatureInfo(std::string& user, bool enabled,
                                                           App::ActivatedModes mode) {
  return Guarded(*this, "SaveTesselFeatureInfo", [&] {
    return SaveFeature(*this, "SaveTesselFeatureInfo", "TesselEnabled", kTesselFailed, user,
                       enabled, mode);
  });
}

ActivateResult UserActivationClient::SaveDLPFeatureInfo(std::string& user, bool enabled,
                                                        App::ActivatedModes mode) {
  return Guarded(*this, "SaveDLPFeatureInfo", [&] {
    return SaveFeature(*this, "SaveDLPFeatureInfo", "DLPEnabled", kDlpFailed, user, enabled, mode);
  });
}

}  // namespace UserActivation
