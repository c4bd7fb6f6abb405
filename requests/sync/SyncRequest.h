// What every synchronisation does with the request it sends the Velmor.
#pragma once

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OXInstallManagerMessages.h"
#include "platform/registry/OXPI_Focus.h"

namespace oxsync {

// Frees the install client's request, which the synchronisation owns, when
// the synchronisation ends however it ends.
struct RequestOwner {
  OXInstallManager::ClientSetup*& message;
  ~RequestOwner() { FreeMessageObject(message); }
};

// Names the process's focus in the request, when it has one.
inline void SetRequestFocus(OXInstallManager::ClientSetup& request) {
  const char* focus = OXPI_Focus::getFocus();
  if (focus != nullptr && *focus != '\0') {
    oxmsg::SetText(request, OXInstallManager::ClientSetup::Focus, focus);
  }
}

}  // namespace oxsync
