// The success mark of a reply: SimError.ErrorCode 0, nothing else set.
#pragma once

#include "message/messages/FieldAccess.h"
#include "message/messages/OXInstallManagerMessages.h"

namespace oxinstallclient {

inline void SetReplySucceeded(OXInstallManager::ClientSetup& reply) {
  reply.setXmlWriteFlag(true);
  auto& error = oxmsg::Object<OXInstallManager::SIMError>(
      reply, OXInstallManager::ClientSetup::SimError, true);
  oxmsg::SetInt(error, OXInstallManager::SIMError::ErrorCode, 0);
}

}  // namespace oxinstallclient
