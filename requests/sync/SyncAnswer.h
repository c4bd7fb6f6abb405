// The test every synchronisation applies to the Velmor's answer.
#pragma once

#include "message/messages/FieldAccess.h"
#include "message/messages/OXInstallManagerMessages.h"

namespace oxsync {

// The transport gave 0, an answer came, its SimError is present and that
// record's ErrorCode reads 0 (absent reads 0 too unless codeRequired).
inline bool IsGoodAnswer(int result, OXInstallManager::ClientSetup* answer, bool codeRequired) {
  using OXInstallManager::ClientSetup;
  using OXInstallManager::SIMError;
  if (result != 0 || answer == nullptr || !oxmsg::IsSet(*answer, ClientSetup::SimError)) {
    return false;
  }
  auto& error = oxmsg::Object<SIMError>(*answer, ClientSetup::SimError, false);
  if (codeRequired && !oxmsg::IsSet(error, SIMError::ErrorCode)) return false;
  return oxmsg::GetInt(error, SIMError::ErrorCode) == 0;
}

}  // namespace oxsync
