#include "platform/session/OXInstallNetwork.h"

#include <cstring>

#include "platform/message/CNMessageBase.h"
#include "platform/session/FileXferConfinement.h"
#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "platform/session/SessionMessageCodec.h"
#include "platform/session/SessionSettings.h"

using namespace oxnet;

namespace {

constexpr char kLogModule[] = "OXInstallNetwork";

uint32_t PeerFailure(const std::string& payload) {
  int32_t status = 0;
  std::string text;
  if (!DecodeStatus(payload, &status, &text) || status == 0) return kSessionErrProtocol;
  uint32_t raw = static_cast<uint32_t>(status) & 0x7FFFFFFFu;
  return (raw & 0xFFFFFF00u) == 0x09000000u ? raw : kSessionErrPeerFailed;
}

}  // namespace

OXInstallNetwork::OXInstallNetwork(OXInstallConnectionInfo* info, int /*reserved*/)
    : log(kLogModule), info(info) {}

OXInstallNetwork::OXInstallNetwork(COxNetwork* connection, int /*reserved*/)
    : log(kLogModule), connection(connection) {}

OXInstallNetwork::~OXInstallNetwork() = default;

void OXInstallNetwork::SetConnectionInfo(OXInstallConnectionInfo& source) {
  ownInfo.reset(new OXInstallConnectionInfo(source));
  info = ownInfo.get();
}

void OXInstallNetwork::Discard(CNMessageBase* message) { DestroyMessage(message); }

int OXInstallNetwork::Failed(uint32_t code) {
  lastSessionError = static_cast<long long>(code);
  log.LogMessageV("OXInstallNetwork", -1, "Session error 0x%08X: %s", code, SessionErrorText(code));
  return -1;
}

int OXInstallNetwork::EnsureConnected() {
  if (connection != nullptr && connection->IsConnected()) return 0;
  if (ownConnection == nullptr && connection != nullptr) {
    // Server side: the Velmor's connection is gone.
    return Failed(kSessionErrNotConnected);
  }
  std::string host = info != nullptr ? info->hostName : std::string();
  if (host.empty()) {
    std::string clientName;
    RegistryVelmorNames(&host, &clientName);
  }
  if (host.empty()) return Failed(kSessionErrNoHost);
  ownConnection.reset(new COxNetwork());
  connection = ownConnection.get();
  CRyError connected = connection->Connect(host.c_str(), 0, timeoutSeconds);
  if (connected.IsError()) return Failed(SessionCodeOf(connected));
  log.LogMessageV("OXInstallNetwork", 2, "Connected to Velmor %s", host.c_str());
  return 0;
}

int OXInstallNetwork::SendAndReceiveXMLObject(CNMessageBase* request, CNMessageBase*& answer,
                                              unsigned long classKey) {
  int answerNamespace = 0;
  int answerClass = 0;
  std::string xml;
  if (request == nullptr || !AnswerClassOf(classKey, &answerNamespace, &answerClass) ||
      !EncodeMessage(request, &xml))
    return Failed(kSessionErrBadMessage);
  if (EnsureConnected() != 0) return -1;
  uint32_t code = connection->SendFrame(classKey, xml, timeoutSeconds);
  if (code != kSessionOk) return Failed(code);
  uint64_t type = 0;
  std::string payload;
  code = connection->ReceiveFrame(&type, &payload, timeoutSeconds);
  if (code != kSessionOk) return Failed(code);
  if (type == kMsgStatus) return Failed(connection->Fail(PeerFailure(payload)));
  if (type != kMsgAnswer) return Failed(connection->Fail(kSessionErrProtocol));
  CNMessageBase* received = DecodeMessage(answerNamespace, answerClass, payload);
  if (received == nullptr) return Failed(kSessionErrBadMessage);
  answer = received;
  return 0;
}

int OXInstallNetwork::SendFile(std::string& path) {
  std::string directory = RegistryFileXferDirectory();
  std::string relative;
  uint32_t code = ConfineTransferName(directory, path, &relative);
  if (code != kSessionOk) return Failed(code);
  if (EnsureConnected() != 0) return -1;
  code = connection->UploadFile(directory, path, timeoutSeconds);
  if (code != kSessionOk) return Failed(code);
  log.LogMessageV("OXInstallNetwork", 2, "Sent file %s", relative.c_str());
  return 0;
}

int OXInstallNetwork::ReceiveMessageAndWait(CNMessageBase*& message, oxsDatabuf_v2*& buffer,
                                            unsigned long& type) {
  message = nullptr;
  buffer = nullptr;
  // A connection that is not open says why (a refused peer, or none).
  if (connection == nullptr) return Failed(kSessionErrNotConnected);
  uint64_t frameType = 0;
  std::string payload;
  uint32_t code = connection->ReceiveFrame(&frameType, &payload, timeoutSeconds);
  if (code != kSessionOk) return Failed(code);
  switch (frameType) {
    case kMsgClientSetup: {
      CNMessageBase* received = DecodeMessage(8, 8, payload);
      if (received == nullptr) return Failed(connection->Fail(kSessionErrBadMessage));
      message = received;
      break;
    }
    case kMsgReceiveFileFromClient:
    case kMsgSendFileFromClient: {
      FileRecord record;
      if (!DecodeFileRecord(payload, &record)) {
        connection->Fail(kSessionErrProtocol);
        return Failed(kSessionErrProtocol);
      }
      oxsFilexferRequest request;
      std::memset(&request, 0, sizeof(request));
      std::memcpy(request.fileName, record.name.data(), record.name.size());
      request.fileSize = record.size;
      request.fileMode = record.mode;
      buffer = new oxsDatabuf_v2(frameType, &request, sizeof(request));
      break;
    }
    default:
      buffer = new oxsDatabuf_v2(frameType, payload.data(), payload.size());
      break;
  }
  type = static_cast<unsigned long>(frameType);
  return 0;
}

int OXInstallNetwork::SendMessage(CNMessageBase* const& message, const void* buffer,
                                  unsigned long length) {
  if (connection == nullptr || !connection->IsConnected()) return Failed(kSessionErrNotConnected);
  uint32_t code = kSessionOk;
  if (message != nullptr) {
    std::string xml;
    if (!EncodeMessage(message, &xml)) return Failed(kSessionErrBadMessage);
    code = connection->SendFrame(kMsgAnswer, xml, timeoutSeconds);
  } else if (buffer != nullptr && length > 0) {
    if (length > kMaxFramePayload) return Failed(kSessionErrFrameTooLarge);
    code = connection->SendFrame(kMsgRawData, std::string(static_cast<const char*>(buffer), length),
                                 timeoutSeconds);
  } else {
    return Failed(kSessionErrBadMessage);
  }
  return code == kSessionOk ? 0 : Failed(code);
}

void OXInstallNetwork::FreeMessage(int /*type*/, oxsDatabuf_v2* buffer) { delete buffer; }
