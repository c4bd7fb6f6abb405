// What every synchronisation does with the request it sends the Velmor.
#pragma once

#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OXInstallManagerMessages.h"
#include "platform/registry/OXPI_Focus.h"

namespace oxsync {

// Names the process's focus in the request, when it has one.
inline void SetRequestFocus(OXInstallManager::ClientSetup& request) {
  const char* focus = OXPI_Focus::getFocus();
  if (focus != nullptr && *focus != '\0') {
    oxmsg::SetText(request, OXInstallManager::ClientSetup::Focus, focus);
  }
}

}  // namespace oxsync
