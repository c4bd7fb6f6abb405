// The owner of an install-request message: whoever holds the MessagePtr frees
// the message (with FreeMessageObject) however its scope ends.
#pragma once

#include <memory>

#include "message/MessageFiles.h"

namespace oxmsg {

struct MessageDeleter {
  void operator()(OXInstallManager::ClientSetup* message) const { FreeMessageObject(message); }
};
using MessagePtr = std::unique_ptr<OXInstallManager::ClientSetup, MessageDeleter>;

// Takes the message out of a slot that carries it without owning it (an
// install client's message); the slot is left empty.
inline MessagePtr TakeMessage(OXInstallManager::ClientSetup*& slot) {
  MessagePtr taken(slot);
  slot = nullptr;
  return taken;
}

// Lends a MessagePtr to a call that fills a message through an out-parameter
// (ClientSetup** or ClientSetup*&); the owner holds what the call left there
// once the full expression ends, even when the call threw:
//   ProcessClientSetupRequest(request, oxmsg::Out(answer));
class OutMessage {
 public:
  explicit OutMessage(MessagePtr& owner) : owner_(owner), message_(owner.release()) {}
  ~OutMessage() { owner_.reset(message_); }
  OutMessage(const OutMessage&) = delete;
  OutMessage& operator=(const OutMessage&) = delete;

  operator OXInstallManager::ClientSetup**() { return &message_; }
  operator OXInstallManager::ClientSetup*&() { return message_; }

 private:
  MessagePtr& owner_;
  OXInstallManager::ClientSetup* message_;
};

inline OutMessage Out(MessagePtr& owner) { return OutMessage(owner); }

}  // namespace oxmsg
