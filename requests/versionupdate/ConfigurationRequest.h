// What the configuration requests of this folder share: the process's
// instance in a request, and the test of a good answer.
#pragma once

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/registry/OXPI_Focus.h"

namespace oxconfigrequest {

// Sets the request's Focus to the process's instance when there is one.
inline void SetFocusOfProcess(OXInstallManager::ClientSetup& request) {
  const char* focus = OXPI_Focus::getFocus();
  if (focus != nullptr && *focus != '\0') {
    oxmsg::SetText(request, OXInstallManager::ClientSetup::Focus, focus);
  }
}

// True when the answer has an error record that carries an ErrorCode.
inline bool AnswerHasErrorCode(OXInstallManager::ClientSetup* answer) {
  if (answer == nullptr || !oxmsg::IsSet(*answer, OXInstallManager::ClientSetup::SimError)) {
    return false;
  }
  auto& error = oxmsg::Object<OXInstallManager::SIMError>(
      *answer, OXInstallManager::ClientSetup::SimError, false);
  return oxmsg::IsSet(error, OXInstallManager::SIMError::ErrorCode);
}

// The Velmor accepted the request: the exchange went its route and the
// answer's error record carries ErrorCode 0.
inline bool GoodAnswer(int result, OXInstallManager::ClientSetup* answer) {
  if (result != 0 || !AnswerHasErrorCode(answer)) return false;
  auto& error = oxmsg::Object<OXInstallManager::SIMError>(
      *answer, OXInstallManager::ClientSetup::SimError, false);
  return oxmsg::GetInt(error, OXInstallManager::SIMError::ErrorCode) == 0;
}

}  // namespace oxconfigrequest
