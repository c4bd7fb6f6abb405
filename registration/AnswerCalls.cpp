#include "registration/AnswerCalls.h"

#include "registration/ManagementServerSwitch.h"

namespace oxanswer {

namespace {

// The user-activation records are kept by the user-activation component;
// until it is part of the library an activated user cannot be recorded, and
// the answer's caller logs this result.
const int kActivationRegistryError = 8;

AnswerCalls RealCalls() {
  AnswerCalls calls;
  calls.serverSwitch = [](OXInstallManager::ClientSetup* answer, unsigned long flags) {
    return NeedToRegisterToDifferentVL(answer, flags);
  };
  calls.saveActivatedUser = [](std::string&) {
    return std::make_pair(kActivationRegistryError,
                          std::string("User activation records are not available"));
  };
  return calls;
}

}  // namespace

AnswerCalls& Calls() {
  static AnswerCalls calls = RealCalls();
  return calls;
}

// Assigns into the existing object, so references obtained earlier from Calls stay valid and see
// the real functions again.
void RestoreAnswerCalls() { Calls() = RealCalls(); }

}  // namespace oxanswer
