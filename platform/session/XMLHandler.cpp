#include "platform/session/XMLHandler.h"

#include <cstdint>

#include "platform/session/COxNetwork.h"
#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "platform/session/SessionSettings.h"

using namespace oxnet;

namespace {

// The session's default time-out for every wait.
const int kDefaultTimeout = -1;

int Failure(uint32_t code, std::string& response) {
  response = SessionErrorText(code);
  return static_cast<int>(code);
}

}  // namespace

int XMLHandler::handleXMLReq(int service, unsigned long classKey, const std::string& request,
                             std::string& response, const std::string& /*context*/, int /*flags*/) {
  response.clear();
  if (service != kJobManager) return Failure(kSessionErrNotConnected, response);
  std::string host;
  std::string velmorClient;
  RegistryVelmorNames(&host, &velmorClient);
  if (host.empty()) return Failure(kSessionErrNoHost, response);

  COxNetwork connection;
  CRyError connected = connection.Connect(host.c_str(), 0, kDefaultTimeout);
  if (connected.IsError()) return Failure(SessionCodeOf(connected), response);
  uint32_t code = connection.SendFrame(classKey, request, kDefaultTimeout);
  uint64_t type = 0;
  std::string payload;
  if (code == kSessionOk) code = connection.ReceiveFrame(&type, &payload, kDefaultTimeout);
  if (code != kSessionOk) return Failure(code, response);

  int32_t status = 0;
  std::string text;
  if (type != kMsgStatus || !DecodeStatus(payload, &status, &text)) {
    connection.Close();
    return Failure(kSessionErrProtocol, response);
  }
  bool closed = false;
  connection.Disconnect(kDefaultTimeout, closed);
  response = text;
  return status == 0 ? 0 : static_cast<int>(kSessionErrPeerFailed);
}
