#include "platform/session/COxNetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/session/FileXferConfinement.h"
#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "platform/session/SessionSettings.h"
#include "platform/session/SessionTimeouts.h"
#include "platform/session/SessionTls.h"
#include "platform/session/SocketStream.h"

using namespace oxnet;

namespace {

// A text field of a fixed-size record, never read past its end.
std::string BoundedText(const char* field, size_t capacity) {
  size_t length = 0;
  while (length < capacity && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Failures after which the stream is still in step with the peer.
bool KeepsStreamUsable(uint32_t code) {
  switch (code) {
    case kSessionErrPathRefused:
    case kSessionErrFileIo:
    case kSessionErrPeerFailed:
    case kSessionErrNotConnected:
    case kSessionErrNoHost:
    case kSessionErrBadMessage:
      return true;
    default:
      return false;
  }
}

// A status code from the peer as a session code.
uint32_t PeerStatusCode(int32_t status) {
  uint32_t raw = static_cast<uint32_t>(status) & 0x7FFFFFFFu;
  if ((raw & 0xFFFFFF00u) == 0x09000000u && raw != 0) return raw;
  return kSessionErrPeerFailed;
}

std::string PeerOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  char text[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (fd >= 0 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    if (address.ss_family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      port = ntohs(a->sin6_port);
    } else {
      return "a local peer";
    }
  }
  return std::string("peer ") + text + " port " + std::to_string(port);
}

}  // namespace

COxNetwork::COxNetwork() = default;

COxNetwork::COxNetwork(int connectedFd) {
  std::unique_ptr<SocketStream> socket(new SocketStream(connectedFd));
  if (connectedFd < 0) {
    stream = std::move(socket);
    return;
  }
  SessionSecurity security = RegistrySessionSecurity();
  if (security.plainTcp) {
    stream = std::move(socket);
    return;
  }
  std::string peer = PeerOf(connectedFd);
  std::string why;
  std::shared_ptr<TlsContext> context = LoadTlsContext(security.files, &why);
  if (context == nullptr) {
    // A file of this machine is at fault, not the peer's protocol: no
    // plain-TCP hint here.
    LogTlsRefusal(peer, why);
    socket->Close();
    stream = std::move(socket);
    refusedCode = lastSessionError = kSessionErrAttachRefused;
    return;
  }
  // Once a Velmor is assigned, only it may push to this machine: any other
  // machine's certificate comes from the same anchor.
  std::string velmorHost, velmorClientName;
  RegistryVelmorNames(&velmorHost, &velmorClientName);
  // The handshake runs at the first read or write, within its deadline.
  stream.reset(
      new TlsStream(std::move(socket), std::move(context), TlsRole::Server, velmorHost, peer));
}

COxNetwork::COxNetwork(std::unique_ptr<ByteStream> stream) : stream(std::move(stream)) {}

COxNetwork::~COxNetwork() { Close(); }

COxNetwork* COxNetwork::FromAcceptedSocket(int connectedFd) { return new COxNetwork(connectedFd); }

bool COxNetwork::IsConnected() const { return stream != nullptr && stream->IsOpen(); }

void COxNetwork::Close() {
  if (stream != nullptr) stream->Close();
}

uint32_t COxNetwork::Fail(uint32_t code) {
  lastSessionError = code;
  if (code != kSessionOk && !KeepsStreamUsable(code)) Close();
  return code;
}

CRyError COxNetwork::Result(uint32_t code, bool& closed) {
  closed = !IsConnected();
  return MakeSessionError(code);
}

CRyError COxNetwork::Connect(const char* host, int port, int timeoutSeconds) {
  Close();
  refusedCode = 0;
  if (host == nullptr || *host == '\0') return MakeSessionError(Fail(kSessionErrNoHost));
  if (port <= 0) port = RegistrySessionPort();
  SessionSecurity security = RegistrySessionSecurity();
  std::string peer = std::string("Velmor ") + host + " port " + std::to_string(port);
  std::shared_ptr<TlsContext> context;
  if (!security.plainTcp) {
    std::string why;
    context = LoadTlsContext(security.files, &why);
    if (context == nullptr) {
      LogTlsRefusal(peer, why);
      return MakeSessionError(Fail(kSessionErrConnect));
    }
  }
  int64_t deadline = SessionDeadline(timeoutSeconds);
  auto connected = ConnectTcp(host, port, deadline, nullptr, nullptr);
  if (connected == nullptr) return MakeSessionError(Fail(kSessionErrConnect));
  if (security.plainTcp) {
    stream = std::move(connected);
    return CRyError::Success();
  }
  std::unique_ptr<TlsStream> secured(
      new TlsStream(std::move(connected), std::move(context), TlsRole::Client, host, peer));
  bool verified = secured->Handshake(deadline);
  stream = std::move(secured);
  if (!verified) return MakeSessionError(Fail(kSessionErrConnect));
  return CRyError::Success();
}

uint32_t COxNetwork::SecurityCode(uint32_t code) const {
  auto* tls = dynamic_cast<const TlsStream*>(stream.get());
  if (code == kSessionOk || tls == nullptr || !tls->SecurityFailed()) return code;
  return tls->role() == TlsRole::Server ? kSessionErrAttachRefused : kSessionErrConnect;
}

uint32_t COxNetwork::SendFrame(uint64_t type, const std::string& payload, int timeoutSeconds) {
  if (!IsConnected()) return Fail(refusedCode != 0 ? refusedCode : kSessionErrNotConnected);
  uint32_t code = WriteFrame(*stream, type, payload, SessionDeadline(timeoutSeconds));
  return code == kSessionOk ? code : Fail(SecurityCode(code));
}

uint32_t COxNetwork::ReceiveFrame(uint64_t* type, std::string* payload, int timeoutSeconds) {
  if (!IsConnected()) return Fail(refusedCode != 0 ? refusedCode : kSessionErrNotConnected);
  FrameHeader header;
  uint32_t code = ReadFrame(*stream, &header, payload, SessionDeadline(timeoutSeconds));
  if (code != kSessionOk) return Fail(SecurityCode(code));
  *type = header.type;
  return kSessionOk;
}

uint32_t COxNetwork::AwaitStatus(int timeoutSeconds, std::string* text, bool* peerSaidNo) {
  if (peerSaidNo != nullptr) *peerSaidNo = false;
  uint64_t type = 0;
  std::string payload;
  uint32_t code = ReceiveFrame(&type, &payload, timeoutSeconds);
  if (code != kSessionOk) return code;
  int32_t status = 0;
  std::string statusText;
  if (type != kMsgStatus || !DecodeStatus(payload, &status, &statusText))
    return Fail(kSessionErrProtocol);
  if (text != nullptr) *text = statusText;
  if (status == 0) return kSessionOk;
  if (peerSaidNo != nullptr) *peerSaidNo = true;
  return Fail(PeerStatusCode(status));
}

CRyError COxNetwork::Attach_RemoteDLL(const char* host, oxsExecuteRemoteDllType& block,
                                      const char* clientName, int timeoutSeconds, bool& closed) {
  CRyError connected = Connect(host, 0, timeoutSeconds);
  if (connected.IsError()) return Result(SessionCodeOf(connected), closed);
  AttachRequest attach;
  attach.library = BoundedText(block.library, sizeof(block.library));
  attach.entry = BoundedText(block.entry, sizeof(block.entry));
  attach.jobId = block.jobId;
  attach.clientName = clientName != nullptr ? clientName : "";
  attach.authMethod = static_cast<uint32_t>(authMethod);
  uint32_t code = SendFrame(kMsgAttach, EncodeAttach(attach), timeoutSeconds);
  bool peerSaidNo = false;
  if (code == kSessionOk) code = AwaitStatus(timeoutSeconds, nullptr, &peerSaidNo);
  auto* tls = dynamic_cast<const TlsStream*>(stream.get());
  if (peerSaidNo || (code != kSessionOk && tls != nullptr && tls->SecurityFailed())) {
    // Whatever failure status the peer gives to an attach is a refusal, as
    // is its refusal of this machine's certificate.
    code = Fail(kSessionErrAttachRefused);
  }
  return Result(code, closed);
}

CRyError COxNetwork::Disconnect(int timeoutSeconds, bool& closed) {
  if (!IsConnected()) return Result(kSessionOk, closed);
  uint32_t code = SendFrame(kMsgDisconnect, std::string(), timeoutSeconds);
  if (code == kSessionOk) {
    uint64_t type = 0;
    std::string payload;
    code = ReceiveFrame(&type, &payload, timeoutSeconds);
    if (code == kSessionOk && type != kMsgDisconnectReply) code = Fail(kSessionErrProtocol);
  }
  Close();
  return Result(code, closed);
}

CRyError COxNetwork::ReplyDisconnect(int timeoutSeconds, bool& closed) {
  uint32_t code = SendFrame(kMsgDisconnectReply, std::string(), timeoutSeconds);
  Close();
  return Result(code, closed);
}

uint32_t COxNetwork::SendFileBody(int fd, uint64_t size, int timeoutSeconds) {
  std::vector<char> chunk(kFileChunkSize);
  uint64_t sent = 0;
  while (sent < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - sent));
    ssize_t n = ::read(fd, chunk.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The file shrank or failed under us; the peer cannot be told in step.
      lastSessionError = kSessionErrFileIo;
      Close();
      return kSessionErrFileIo;
    }
    uint32_t code =
        SendFrame(kMsgFileData, std::string(chunk.data(), static_cast<size_t>(n)), timeoutSeconds);
    if (code != kSessionOk) return code;
    sent += static_cast<uint64_t>(n);
  }
  uint32_t code = SendFrame(kMsgFileEnd, std::string(), timeoutSeconds);
  if (code != kSessionOk) return code;
  return AwaitStatus(timeoutSeconds, nullptr, nullptr);
}

uint32_t COxNetwork::UploadFile(const std::string& xferDirectory, const std::string& name,
                                int timeoutSeconds) {
  if (!IsConnected()) return Fail(kSessionErrNotConnected);
  int fd = -1;
  std::string relative;
  uint32_t code = OpenTransferFileForRead(xferDirectory, name, &fd, &relative);
  if (code != kSessionOk) return Fail(code);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Fail(kSessionErrFileIo);
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    ::close(fd);
    return Fail(kSessionErrFileTooLarge);
  }
  FileRecord record{relative, static_cast<uint64_t>(st.st_size),
                    static_cast<uint32_t>(st.st_mode & 0777)};
  code = SendFrame(kMsgFilePut, EncodeFileRecord(record), timeoutSeconds);
  if (code == kSessionOk) code = SendFileBody(fd, record.size, timeoutSeconds);
  ::close(fd);
  return code;
}

CRyError COxNetwork::PutFileRequest(const char* xferDirectory, oxsFilexferRequest& request,
                                    int timeoutSeconds, bool& closed) {
  if (!IsConnected()) return Result(Fail(kSessionErrNotConnected), closed);
  std::string directory = xferDirectory != nullptr ? xferDirectory : "";
  std::string name = BoundedText(request.fileName, sizeof(request.fileName));
  int fd = -1;
  std::string relative;
  uint32_t code = OpenTransferFileForRead(directory, name, &fd, &relative);
  struct stat st;
  if (code == kSessionOk && ::fstat(fd, &st) != 0) code = kSessionErrFileIo;
  if (code == kSessionOk && static_cast<uint64_t>(st.st_size) > kMaxFileSize)
    code = kSessionErrFileTooLarge;
  if (code != kSessionOk) {
    if (fd >= 0) ::close(fd);
    // Tell the peer, so it does not wait for data that will not come.
    SendFrame(kMsgStatus, EncodeStatus(static_cast<int32_t>(code), SessionErrorText(code)),
              timeoutSeconds);
    return Result(Fail(code), closed);
  }
  request.fileSize = static_cast<uint64_t>(st.st_size);
  FileRecord record{relative, request.fileSize, static_cast<uint32_t>(st.st_mode & 0777)};
  code = SendFrame(kMsgFilePut, EncodeFileRecord(record), timeoutSeconds);
  if (code == kSessionOk) code = SendFileBody(fd, record.size, timeoutSeconds);
  ::close(fd);
  return Result(code, closed);
}

uint32_t COxNetwork::ReceiveFileBody(const std::string& directory, const std::string& name,
                                     uint32_t mode, uint64_t size, const std::string& acceptText,
                                     int timeoutSeconds) {
  TransferFileWriter writer;
  uint32_t code =
      size > kMaxFileSize ? kSessionErrFileTooLarge : writer.Open(directory, name, mode);
  if (code != kSessionOk) {
    SendFrame(kMsgStatus, EncodeStatus(static_cast<int32_t>(code), SessionErrorText(code)),
              timeoutSeconds);
    return Fail(code);
  }
  code = SendFrame(kMsgStatus, EncodeStatus(0, acceptText), timeoutSeconds);
  if (code != kSessionOk) return code;
  uint64_t received = 0;
  for (;;) {
    uint64_t type = 0;
    std::string data;
    code = ReceiveFrame(&type, &data, timeoutSeconds);
    if (code != kSessionOk) return code;
    if (type == kMsgFileEnd) break;
    if (type != kMsgFileData) return Fail(kSessionErrProtocol);
    received += data.size();
    if (received > size) return Fail(kSessionErrFileTooLarge);
    code = writer.Write(data.data(), data.size());
    if (code != kSessionOk) {
      // Stop here: the rest of the data cannot be skipped in step.
      Fail(code);
      Close();
      return code;
    }
  }
  code = received == size ? writer.Commit() : kSessionErrFileTooLarge;
  uint32_t sent = SendFrame(
      kMsgStatus, EncodeStatus(static_cast<int32_t>(code), SessionErrorText(code)), timeoutSeconds);
  if (code != kSessionOk) return Fail(code);
  return sent;
}

CRyError COxNetwork::PutFileResponse(bool accept, oxsFilexferRequest& request,
                                     const char* clientName, int timeoutSeconds, bool& closed) {
  if (!IsConnected()) return Result(Fail(kSessionErrNotConnected), closed);
  if (!accept) {
    uint32_t code = SendFrame(
        kMsgStatus, EncodeStatus(static_cast<int32_t>(kSessionErrPeerFailed), "file refused"),
        timeoutSeconds);
    return Result(code, closed);
  }
  std::string acceptText = "accepted";
  if (clientName != nullptr && *clientName != '\0') acceptText += std::string(" by ") + clientName;
  std::string name = BoundedText(request.fileName, sizeof(request.fileName));
  uint32_t code = ReceiveFileBody(RegistryFileXferDirectory(), name, request.fileMode,
                                  request.fileSize, acceptText, timeoutSeconds);
  return Result(code, closed);
}

int COxNetwork::clearAntiChatterFlag() { return RegistryClearChatterFlag() ? 1 : 0; }
