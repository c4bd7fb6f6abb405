#include "registration/answer/AnswerCalls.h"

#include <tuple>

#include "registration/activation/UserActivation.h"
#include "registration/switch/ManagementServerSwitch.h"

namespace oxanswer {

namespace {

AnswerCalls RealCalls() {
  AnswerCalls calls;
  calls.serverSwitch = [](OXInstallManager::ClientSetup* answer, unsigned long flags) {
    return NeedToRegisterToDifferentVL(answer, flags);
  };
  calls.saveActivatedUser = [](std::string& details) {
    UserActivation::ActivateResult saved =
        UserActivation::UserActivationClientOperations::SaveActivatedUserResponse(details);
    return std::make_pair(static_cast<int>(std::get<0>(saved)), std::get<1>(saved));
  };
  return calls;
}

}  // namespace

AnswerCalls& Calls() {
  static AnswerCalls calls = RealCalls();
  return calls;
}

void RestoreAnswerCalls() { Calls() = RealCalls(); }

}  // namespace oxanswer
