// The operations a pushed install request can ask for, indexed by its
// operationType (0..39), and the handler that serves each.
//
// An entry without a handler is not served here: the request takes the
// invalid-operation path and is answered with the install client's fresh
// message and result -1. So is every value outside 0..39.
#pragma once

#include "message/MessagePtr.h"
#include "message/messages/OXInstallManagerMessages.h"
#include "registration/client/OXInstallClient.h"

namespace oxdispatch {

constexpr int kOperationCount = 40;

// What a handler works on, for one request.
struct OperationCall {
  // The dispatcher's install client; its message is the reply unless the
  // handler puts another one in `reply`.
  OXInstallClient& client;
  // The pushed request (never null here); the caller keeps it.
  OXInstallManager::ClientSetup* request;
  // The caller's restart flag: set it when the client's services must be
  // restarted once the reply has been sent.
  bool& restart;
  // A handler whose reply is not the install client's message puts it here
  // (never the install client's own message): the dispatcher gives it to
  // the caller, or frees it.
  oxmsg::MessagePtr reply;
};

// True when the operation succeeded.
using OperationHandler = bool (*)(OperationCall& call);

struct OperationEntry {
  OperationHandler handler = nullptr;  // null: invalid operation
  // Log texts at the end of a call that ran the handler: the failure (a
  // format taking the operation type as a long long) and the success.
  const char* failedFormat = "Operation %lld failed";
  const char* succeededText = "Succeeded to process client setup request on client";
};

// The entry of an operation type (an entry without a handler for any value
// that is not served).
OperationEntry FindOperation(long long operationType);

// Tests only: serves operationType (0..39) with `handler` instead of its
// table entry; null goes back to the table. Returns the override it
// replaced (null when there was none). Thread-safe.
OperationHandler OverrideOperationForTesting(int operationType, OperationHandler handler);

}  // namespace oxdispatch
