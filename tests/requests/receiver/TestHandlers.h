// Handlers the tests put in place of table entries.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "message/messages/FieldAccess.h"
#include "requests/receiver/OperationTable.h"

namespace oxtest {

inline std::string RequestFocus(const oxdispatch::OperationCall& c) {
  return oxmsg::GetText(*c.request, OXInstallManager::ClientSetup::Focus);
}

// Answers in the install client's message: Focus = the request's + "-reply".
// A request whose Focus is "fail" fails.
inline bool EchoHandler(oxdispatch::OperationCall& c) {
  oxmsg::SetText(*c.client.GetClientSetup(), OXInstallManager::ClientSetup::Focus,
                 RequestFocus(c) + "-reply");
  return RequestFocus(c) != "fail";
}

// A rename: asks for the restart when the request's Focus is "rename".
inline bool RenameHandler(oxdispatch::OperationCall& c) {
  c.restart = RequestFocus(c) == "rename";
  return EchoHandler(c);
}

// The cluster configurator's way: a reply of its own, Focus "configurator".
inline bool OwnReplyHandler(oxdispatch::OperationCall& c) {
  c.reply.reset(new OXInstallManager::ClientSetup());
  oxmsg::SetText(*c.reply, OXInstallManager::ClientSetup::Focus, "configurator");
  return RequestFocus(c) != "fail";
}

inline bool ThrowsStandard(oxdispatch::OperationCall& c) {
  EchoHandler(c);
  throw std::runtime_error("handler broke");
}
inline bool ThrowsInt(oxdispatch::OperationCall&) { throw 7; }
inline bool ThrowsOutOfMemory(oxdispatch::OperationCall&) { throw std::bad_alloc(); }
inline bool ThrowsAfterOwnReply(oxdispatch::OperationCall& c) {
  OwnReplyHandler(c);
  throw std::string("after its own reply");
}

}  // namespace oxtest
