// The base of the user-activation classes, its stub operations, the result
// texts and the debug log.
#include "message/CatalogueCodes.h"
#include "platform/log/EvEvent.h"
#include "registration/activation/UserActivation.h"

namespace UserActivation {

EvDebug g_evDebug;

namespace {

const char kNotImplemented[] = "NOT IMPLEMENTED.";
const int kStubLevel = 1;
const size_t kTextBufferSize = 1024;

}  // namespace

unsigned long getEvent(ACTIVATE_RET result) {
  switch (static_cast<int>(result)) {
    case ACTIVATE_SUCCESS:
    case ACTIVATE_AUTO_ACTIVATION:
      return 0;
    case 1:
    case 2:
      return static_cast<unsigned long>(oxcodes::kActivationUnreadable);
    case 10:
      return static_cast<unsigned long>(oxcodes::kActivationNotAccepted);
    default:
      return static_cast<unsigned long>(oxcodes::kActivationNotSaved);
  }
}

ActivateResult getError(ACTIVATE_RET result, std::string& message) {
  if (message.empty() && result != ACTIVATE_SUCCESS) {
    char text[kTextBufferSize] = {0};
    EvEvent event;
    event.evPrintf(getEvent(result), text, sizeof text, 0);
    message = text;
  }
  return ActivateResult(result, message);
}

UserActivationInfo::UserActivationInfo() : config(new ActivatedUserConfig()) {}

UserActivationInfo::UserActivationInfo(ActivatedUserConfig* source)
    : config(new ActivatedUserConfig()) {
  init(source);
}

UserActivationInfo::~UserActivationInfo() = default;

void UserActivationInfo::init(const ActivatedUserConfig* source) {
  if (source != nullptr && config) *config = *source;
}

ActivateResult UserActivationInfo::isActivationNeeded(bool&, DBtran*) {
  g_evDebug.Log(kStubLevel, "isActivationNeeded", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::getActivatedMode(App::ActivatedModes&) {
  g_evDebug.Log(kStubLevel, "getActivatedMode", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::GetActivatedUserInfo(int, std::string&, ActivatedUserConfig&) {
  g_evDebug.Log(kStubLevel, "GetActivatedUserInfo", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::GetUserCentricClientAssociation(std::string&, DBtran*) {
  g_evDebug.Log(kStubLevel, "GetUserCentricClientAssociation", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::CheckIfAlreadyAssociated(unsigned long, unsigned long, int,
                                                            std::string&, DBtran*, int) {
  g_evDebug.Log(kStubLevel, "CheckIfAlreadyAssociated", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::deactivateUser(unsigned long, unsigned long, unsigned long,
                                                  DBtran*, unsigned long) {
  g_evDebug.Log(kStubLevel, "deactivateUser", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::activateUser(std::string&, DBtran*) {
  g_evDebug.Log(kStubLevel, "activateUser", "%s", kNotImplemented);
  return getError(result, message);
}

ActivateResult UserActivationInfo::deactivateUser(std::string&, DBtran*) {
  g_evDebug.Log(kStubLevel, "deactivateUser", "%s", kNotImplemented);
  return getError(result, message);
}

}  // namespace UserActivation
