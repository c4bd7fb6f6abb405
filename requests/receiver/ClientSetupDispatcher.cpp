// ProcessClientSetupRequestOnClient: one pushed request, run by its
// operation type (OperationTable.h) and answered.

#include <climits>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/OXSimLog.h"
#include "requests/receiver/MessageReceiver.h"
#include "requests/receiver/OperationTable.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace {

constexpr char kLabel[] = "ProcessClientSetupRequestOnClient";

// What the guarded work returns when an exception escaped it.
constexpr int kEscaped = INT_MIN;

int Dispatch(ClientSetup* request, ClientSetup** response, bool* restart) {
  OXSimLog log(oxlog::kLogModule);
  if (response == nullptr) {
    // Nowhere to put a reply: nothing is run.
    log.LogMessage(kLabel, -1, "Invalid parameters");
    return kDispatchFailed;
  }
  bool unusedRestart = false;
  // The messages a dispatch makes belong to it until one of them is handed
  // to the caller as the reply; the others are freed, whichever way the
  // dispatch ends (the install client itself never frees its message).
  OXInstallClient client;
  oxmsg::MessagePtr clientMessage(client.GetClientSetup());
  oxdispatch::OperationCall call{client, request, restart != nullptr ? *restart : unusedRestart,
                                 nullptr};

  log.LogMessage(kLabel, 2, "Starting to process client setup request on client");
  if (log.LogXML(kLabel, request, 0, OXSimLog::kCheckXml | OXSimLog::kWriteXml) != 0) {
    log.LogMessage(kLabel, -1, "Failed to process request due to invalid XML format");
    return kDispatchUnrenderable;
  }
  // An unset operation type reads 0, which is not served.
  const long long operationType = oxmsg::GetInt(*request, ClientSetup::operationType);
  log.LogMessageV(kLabel, 0, "Operation type %lld received", operationType);

  // A value beyond 32 bits is refused as it stands, never cut down to a
  // served one.
  oxdispatch::OperationEntry entry = oxdispatch::FindOperation(operationType);
  bool succeeded = false;
  if (entry.handler == nullptr) {
    log.LogMessage(kLabel, -1, "Invalid operation type received");
    // Reported as an operation of the install client that failed.
    entry = oxdispatch::OperationEntry{};
  } else {
    succeeded = entry.handler(call);
  }
  // The reply of the call: the handler's own, else the install client's.
  *response = call.reply != nullptr ? call.reply.release() : clientMessage.release();
  if (!succeeded) {
    log.LogMessageV(kLabel, -1, entry.failedFormat, operationType);
    return kDispatchFailed;
  }
  log.LogMessage(kLabel, 2, entry.succeededText);
  return kDispatchSucceeded;
}

// The reply to a request whose work raised an exception: its SimError holds
// only ErrorCode -1.
int ReplyToException(ClientSetup** response) {
  OXSimLog log(oxlog::kLogModule);
  log.LogMessage(kLabel, -1, "Exception caught while performing requested operation");
  if (response == nullptr) return kDispatchFailed;
  if (*response == nullptr) *response = new ClientSetup();
  SIMError error;
  oxmsg::SetInt(error, SIMError::ErrorCode, -1);
  oxmsg::SetObject(**response, ClientSetup::SimError, error);
  return kDispatchFailed;
}

}  // namespace

int ProcessClientSetupRequestOnClient(ClientSetup* request, ClientSetup** response, bool* restart) {
  const int result =
      oxguard::Guarded(kLabel, kEscaped, [&] { return Dispatch(request, response, restart); });
  if (result != kEscaped) return result;
  return oxguard::Guarded(kLabel, kDispatchFailed, [&] { return ReplyToException(response); });
}
