// The user-activation facade: each operation on a fresh client.
#include "registration/activation/UserActivation.h"

namespace UserActivation {

ActivateResult UserActivationClientOperations::SaveActivatedUserResponse(std::string& replyXml) {
  UserActivationClient client;
  return client.SaveActivatedUserResponse(replyXml);
}

ActivateResult UserActivationClientOperations::SaveActivatedUserResponse(
    ActivatedUserConfig& record) {
  UserActivationClient client(&record);
  return client.SaveActivatedUserInfo();
}

ActivateResult UserActivationClientOperations::SaveTesselFeatureInfo(std::string& user,
                                                                     bool enabled,
                                                                     App::ActivatedModes mode) {
  UserActivationClient client;
  return client.SaveTesselFeatureInfo(user, enabled, mode);
}

ActivateResult UserActivationClientOperations::SaveDLPFeatureInfo(std::string& user, bool enabled,
                                                                  App::ActivatedModes mode) {
  UserActivationClient client;
  return client.SaveDLPFeatureInfo(user, enabled, mode);
}

}  // namespace UserActivation
