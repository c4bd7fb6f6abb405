// The two file transfers the Velmor asks for on its connection. The session
// keeps both inside the instance's file-transfer directory: a name with "..",
// an absolute path elsewhere or a symbolic link is refused to the Velmor.

#include <cstring>
#include <string>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPI_Session.h"
#include "platform/registry/OXPlatformInfo.h"
#include "requests/receiver/MessageReceiver.h"

namespace {

constexpr char kSendLabel[] = "SendFileFromClient";
constexpr char kReceiveLabel[] = "ReceiveFileFromClient";

// The record's file name, never read past the record.
std::string TransferName(const oxsFilexferRequest& transfer) {
  return std::string(transfer.fileName, strnlen(transfer.fileName, sizeof transfer.fileName));
}

// The name this machine gives itself in the acceptance of a pushed file:
// on the Velmor's own host the Velmor's client name, elsewhere the physical
// machine; "" without an instance focus or when the name is not known.
std::string ReceivingClientName() {
  const char* focus = OXPI_Focus::getFocus();
  if (focus == nullptr || *focus == '\0') return std::string();
  OXPI_Base base;
  OXPlatformInfo registry;
  if ((base.getPlatformType() & OX_PLATFORM_VELMOR) != 0) {
    char velmorName[256] = {0};
    if (registry.findVelmorClientName(velmorName, sizeof velmorName) != 0) {
      return std::string(velmorName, strnlen(velmorName, sizeof velmorName));
    }
    return std::string();
  }
  const char* physical = registry.getPhysicalMachine();
  return physical != nullptr ? physical : std::string();
}

int SendFile(COxNetwork* connection, oxsFilexferRequest* transfer) {
  OXSimLog log(oxlog::kLogModule);
  OXPI_Session session(0, 1);
  log.LogMessage(kSendLabel, 0, "Recieved a request to send file from client to VL");
  if (connection == nullptr || transfer == nullptr) {
    log.LogMessage(kSendLabel, 0, "Invalid parameters");
    return -1;
  }
  // Without a configured directory the session refuses every name.
  const char* directory = session.getFileXferDirectory();
  bool closed = false;
  CRyError error =
      connection->PutFileRequest(directory != nullptr ? directory : "", *transfer, -1, closed);
  if (error.IsError()) {
    log.LogMessageV(kSendLabel, -1, "OXNetwork::PutFileRequest() returned error [%lld][%s]",
                    static_cast<long long>(error.GetErrorCode()), error.AsString());
    return -1;
  }
  log.LogMessageV(kSendLabel, 0, "Successfully sent %s to VL", TransferName(*transfer).c_str());
  return 0;
}

int ReceiveFile(COxNetwork* connection, oxsFilexferRequest* transfer) {
  OXSimLog log(oxlog::kLogModule);
  if (connection == nullptr || transfer == nullptr) {
    log.LogMessage(kReceiveLabel, 0, "Invalid parameters");
    return -1;
  }
  const std::string clientName = ReceivingClientName();
  bool closed = false;
  CRyError error = connection->PutFileResponse(true, *transfer, clientName.c_str(), -1, closed);
  if (error.IsError()) {
    log.LogMessageV(kReceiveLabel, -1, "COxNetwork:PutFileResponse() returned error [%lld][%s]",
                    static_cast<long long>(error.GetErrorCode()), error.AsString());
    return -1;
  }
  log.LogMessageV(kReceiveLabel, 0, "Successfully received file [%s]",
                  TransferName(*transfer).c_str());
  return 0;
}

}  // namespace

int SendFileFromClient(COxNetwork* connection, oxsFilexferRequest* transfer) {
  return oxguard::Guarded(kSendLabel, -1, [&] { return SendFile(connection, transfer); });
}

int ReceiveFileFromClient(COxNetwork* connection, oxsFilexferRequest* transfer) {
  return oxguard::Guarded(kReceiveLabel, -1, [&] { return ReceiveFile(connection, transfer); });
}
