#include "tests/support/LoopbackVelmor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "message/messages/FieldAccess.h"
#include "message/messages/OXInstallManagerMessages.h"
#include "platform/session/SessionErrors.h"

namespace oxtest {

using namespace oxnet;

namespace {

// The largest file the test Velmor keeps in memory.
constexpr uint64_t kMaxKeptFile = 64u * 1024 * 1024;
// How long the Velmor waits for the next frame of a connection.
constexpr int kFrameWaitMs = 10000;

// Turns a wait into a point on the steady clock. Callers compute it anew for each frame, so
// kFrameWaitMs limits one frame and not a whole conversation.
int64_t Deadline(int ms) { return SteadyMilliseconds() + ms; }

// A socket bound to the family's loopback address; -1 when impossible.
int BindLoopback(LoopbackFamily family, int port, bool listen, int* boundPort) {
  int domain = family == LoopbackFamily::IPv4 ? AF_INET : AF_INET6;
  int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == LoopbackFamily::IPv4) {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    a->sin6_addr = in6addr_loopback;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof(one));
    length = sizeof(*a);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      (listen && ::listen(fd, 16) != 0)) {
    const int error = errno;  // for the caller's report
    ::close(fd);
    errno = error;
    return -1;
  }
  socklen_t got = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &got);
  *boundPort = family == LoopbackFamily::IPv4
                   ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port)
                   : ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return fd;
}

// Gives -1 on timeout and on error alike; a descriptor returned here belongs to the caller.
int AcceptWithin(int listenFd, int timeoutMs) {
  pollfd p{listenFd, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return -1;
  return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// True means that the frame was sent, whatever code it carries.
bool SendStatus(ByteStream& stream, int32_t code, const std::string& text) {
  return WriteFrame(stream, kMsgStatus, EncodeStatus(code, text), Deadline(kFrameWaitMs)) ==
         kSessionOk;
}

// Reads data frames up to the end frame; false when the stream broke.
bool ReadFileData(ByteStream& stream, uint64_t limit, std::string* content, bool* tooLarge) {
  *tooLarge = false;
  for (;;) {
    FrameHeader header;
    std::string data;
    if (ReadFrame(stream, &header, &data, Deadline(kFrameWaitMs)) != kSessionOk) return false;
    if (header.type == kMsgFileEnd) return true;
    // Between the file record and the end frame nothing but data frames is accepted.
    if (header.type != kMsgFileData) return false;
    // Checked before appending, so content never grows beyond limit: with a limit of 10 and 8
    // bytes held, a frame of 3 is refused. tooLarge tells this case from a broken stream.
    if (content->size() + data.size() > limit) {
      *tooLarge = true;
      return false;
    }
    content->append(data);
  }
}

}  // namespace

const char* LoopbackAddress(LoopbackFamily family) {
  return family == LoopbackFamily::IPv4 ? "127.0.0.1" : "::1";
}

// Tries a real bind and listen, so it also gives false on a machine without an IPv6 loopback
// address.
bool LoopbackAvailable(LoopbackFamily family) {
  int port = 0;
  int fd = BindLoopback(family, 0, true, &port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Returns 0 on failure. Nothing reserves the port after the return, so it is unused only at the
// time of the call.
int UnusedLoopbackPort(LoopbackFamily family) {
  int port = 0;
  int fd = BindLoopback(family, 0, false, &port);
  if (fd < 0) return 0;
  ::close(fd);  // bound but never listening, and now released
  return port;
}

LoopbackVelmor::LoopbackVelmor() : LoopbackVelmor(Options()) {}

LoopbackVelmor::LoopbackVelmor(Options options) : options_(options) {}

LoopbackVelmor::~LoopbackVelmor() { Stop(); }

bool LoopbackVelmor::Start() {
  if (listenFd_ >= 0) return true;
  if (!options_.security.plainTcp) {
    const TestAuthority& authority = TestAuthority::Get();
    const PeerSecurity& security = options_.security;
    oxnet::TlsFiles files;
    files.trustAnchor = security.anchorFile.empty() ? authority.anchorFile : security.anchorFile;
    bool own = !security.identity.certificateFile.empty();
    files.certificate = own ? security.identity.certificateFile : authority.velmor.certificateFile;
    files.privateKey = own ? security.identity.privateKeyFile : authority.velmor.privateKeyFile;
    std::string why;
    tls_ = oxnet::LoadTlsContext(files, &why);
    if (tls_ == nullptr) {
      startError_ = "cannot load the TLS files: " + why +
                    "; give readable PEM files (the key "
                    "readable by its owner only)";
      return false;
    }
  }
  listenFd_ = BindLoopback(options_.family, options_.port, true, &port_);
  if (listenFd_ < 0) {
    const int error = errno;
    startError_ = std::string("cannot listen on ") + LoopbackAddress(options_.family) + " port " +
                  std::to_string(options_.port) + ": " + std::strerror(error) +
                  (error == EADDRINUSE ? "; another program holds the port: stop it or give "
                                         "another port"
                                       : "");
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Start does not clear stopping_, so after this call the object serves no further connections.
void LoopbackVelmor::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Shutting down instead of closing makes a blocked read return, while the number stays
    // reserved for the stream that is still using it. The lock pairs this with Run, which sets
    // activeFd_ under it.
    if (activeFd_ >= 0) ::shutdown(activeFd_, SHUT_RDWR);
  }
  stopSignal_.notify_all();
  // The listening socket is closed only after the join, because Run polls it until it ends.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
}

// Waits until Run ends by itself, at the connection limit or the idle limit, and then lets Stop
// close the listener.
void LoopbackVelmor::Join() {
  if (thread_.joinable()) thread_.join();
  Stop();
}

// A sleep that Stop can cut short: true means stopping, false means that the time passed. With 0
// it only asks.
bool LoopbackVelmor::WaitStopped(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// Queued replies are used once each, in order, and come before the other scripted answers.
void LoopbackVelmor::QueueReply(VelmorReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(reply));
}

// The function is called on the server's thread without the lock, so it must protect whatever it
// shares with the test.
void LoopbackVelmor::SetAnswerer(std::function<VelmorReply(const VelmorRequest&)> answerer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answerer_ = std::move(answerer);
}

void LoopbackVelmor::SetAttachAccepted(bool accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  attachAccepted_ = accepted;
}

void LoopbackVelmor::SetFilesAccepted(bool accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  filesAccepted_ = accepted;
}

std::vector<VelmorRequest> LoopbackVelmor::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<VelmorFile> LoopbackVelmor::Files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_;
}

std::vector<AttachRequest> LoopbackVelmor::Attaches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return attaches_;
}

int LoopbackVelmor::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

int LoopbackVelmor::Disconnects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disconnects_;
}

int LoopbackVelmor::HandshakeFailures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handshakeFailures_;
}

void LoopbackVelmor::Run() {
  // The idle limit is given in seconds: 2 allows 2000 ms without a new connection.
  int64_t idleUntil = Deadline(options_.idleSeconds * 1000);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || connections_ >= options_.maxConnections) return;
    }
    if (SteadyMilliseconds() >= idleUntil) return;
    // Waits in slices of 50 ms, so that a stop or the idle limit is noticed soon.
    int fd = AcceptWithin(listenFd_, 50);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
      activeFd_ = fd;
      // Stop may have run between the accept and this lock, when activeFd_ did not name this
      // connection yet. Its shutdown is made up for here, or the join would wait for the client.
      if (stopping_) ::shutdown(fd, SHUT_RDWR);
    }
    if (tls_ == nullptr) {
      SocketStream stream(fd);
      Serve(stream);
    } else {
      oxnet::TlsStream stream(std::unique_ptr<SocketStream>(new SocketStream(fd)), tls_,
                              oxnet::TlsRole::Server, "", "the loopback Velmor's client");
      // A failed handshake is counted and the loop goes on; the connection still counts towards
      // maxConnections.
      if (stream.Handshake(Deadline(options_.security.handshakeTimeoutMs))) {
        Serve(stream);
      } else {
        std::lock_guard<std::mutex> lock(mutex_);
        ++handshakeFailures_;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      activeFd_ = -1;
    }
    // The idle time starts again once a connection has ended, so time spent serving is not
    // counted.
    idleUntil = Deadline(options_.idleSeconds * 1000);
  }
}

// Handles frames until the peer disconnects, the stream fails or a reply asks for the connection
// to end. Returning is how the connection is given up.
void LoopbackVelmor::Serve(ByteStream& stream) {
  while (stream.IsOpen()) {
    FrameHeader header;
    std::string payload;
    if (ReadFrame(stream, &header, &payload, Deadline(kFrameWaitMs)) != kSessionOk) return;
    switch (header.type) {
      case kMsgAttach: {
        AttachRequest attach;
        bool accepted = false;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Only an attach that decodes is recorded; the answer depends on attachAccepted_ alone.
          if (DecodeAttach(payload, &attach)) attaches_.push_back(attach);
          accepted = attachAccepted_;
        }
        if (accepted) {
          SendStatus(stream, 0, "attached");
        } else {
          SendStatus(stream, static_cast<int32_t>(kSessionErrAttachRefused), "attach refused");
        }
        break;
      }
      case kMsgDisconnect: {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++disconnects_;
        }
        WriteFrame(stream, kMsgDisconnectReply, std::string(), Deadline(kFrameWaitMs));
        return;
      }
      case kMsgFilePut:
        if (!ReceiveFile(stream, payload)) return;
        break;
      case kMsgClientSetup:
      case kMsgSimLicenseRequest: {
        VelmorRequest request{header.type, payload};
        // The answer when nothing is scripted: no queued reply, no reply for the query type and no
        // answerer.
        VelmorReply reply = VelmorReply::StatusOf(static_cast<int32_t>(kSessionErrPeerFailed));
        std::function<VelmorReply(const VelmorRequest&)> answerer;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(request);
          VelmorReply scriptedReply;
          // Evaluated before the queue is looked at, so the query type is recorded even when a
          // queued reply wins.
          bool scripted =
              header.type == kMsgSimLicenseRequest && ScriptedQueryReply(payload, &scriptedReply);
          if (!queue_.empty()) {
            reply = queue_.front();
            queue_.pop_front();
          } else if (scripted) {
            reply = scriptedReply;
          } else {
            answerer = answerer_;
          }
        }
        // Called after the lock is released, so a slow answerer does not block Stop and may itself
        // call the locking methods.
        if (answerer) reply = answerer(request);
        if (!Reply(stream, reply)) return;
        break;
      }
      case kMsgClientPackageRequest:
        if (!ServeJobRequest(stream, payload)) return;
        break;
      default:
        // An unknown frame type gets a protocol error, and then the connection ends.
        SendStatus(stream, static_cast<int32_t>(kSessionErrProtocol), "unexpected frame");
        return;
    }
  }
}

// Unlike a queued reply, this one stays in place for each query of that type. Type -1 matches
// queries whose type cannot be read.
void LoopbackVelmor::SetQueryReply(int queryType, VelmorReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queryReplies_[queryType] = std::move(reply);
}

std::vector<int> LoopbackVelmor::QueryTypes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queryTypes_;
}

// The text is sent only with a refusal; accepted requests are answered with "accepted".
void LoopbackVelmor::SetJobRequestsAccepted(bool accepted, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobRequestsAccepted_ = accepted;
  jobRefusalText_ = std::move(text);
}

std::vector<std::string> LoopbackVelmor::JobRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobRequests_;
}

// The caller must hold mutex_, as Serve does: the method uses shared members without locking, and
// taking the lock again here would deadlock. False means that no reply is set for this type.
bool LoopbackVelmor::ScriptedQueryReply(const std::string& xml, VelmorReply* reply) {
  OXInstallManager::SimLicenseRequest query;
  std::string copy = xml;
  int type = -1;
  if (query.unserialize(copy) == 0 &&
      oxmsg::IsSet(query, OXInstallManager::SimLicenseRequest::RequestType))
    type = static_cast<int>(oxmsg::GetInt(query, OXInstallManager::SimLicenseRequest::RequestType));
  // Recorded whether or not a reply is found; -1 stands for a query that did not parse or had no
  // type set.
  queryTypes_.push_back(type);
  auto found = queryReplies_.find(type);
  if (found == queryReplies_.end()) return false;
  *reply = found->second;
  return true;
}

bool LoopbackVelmor::ServeJobRequest(ByteStream& stream, const std::string& xml) {
  bool accepted = false;
  std::string refusal;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The XML is kept as received and is not parsed, so even a malformed request is recorded.
    jobRequests_.push_back(xml);
    accepted = jobRequestsAccepted_;
    refusal = jobRefusalText_;
  }
  return accepted ? SendStatus(stream, 0, "accepted")
                  : SendStatus(stream, static_cast<int32_t>(kSessionErrPeerFailed), refusal);
}

// True keeps the connection for more frames, false makes Serve drop it. The faulty kinds return
// false on purpose after sending their part.
bool LoopbackVelmor::Reply(ByteStream& stream, const VelmorReply& reply) {
  unsigned char header[kFrameHeaderSize];
  switch (reply.kind) {
    case VelmorReply::Kind::Answer:
      return WriteFrame(stream, kMsgAnswer, reply.xml, Deadline(kFrameWaitMs)) == kSessionOk;
    case VelmorReply::Kind::Status:
      return SendStatus(stream, reply.status, reply.text);
    case VelmorReply::Kind::NoAnswer:
      return false;
    case VelmorReply::Kind::Delay:
      // If Stop comes during the delay, nothing is sent.
      if (WaitStopped(reply.delayMs)) return false;
      return WriteFrame(stream, kMsgAnswer, reply.xml, Deadline(kFrameWaitMs)) == kSessionOk;
    case VelmorReply::Kind::Silence: {
      // Hold the connection open without a word until the peer gives up.
      char byte = 0;
      size_t done = 0;
      // A timeout means the peer is still connected and quiet, so the wait goes on in slices of
      // 100 ms. A byte, a closed stream or Stop ends it.
      while (!WaitStopped(0) &&
             stream.ReadExact(&byte, 1, Deadline(100), &done) == IoStatus::TimedOut) {
      }
      return false;
    }
    case VelmorReply::Kind::Truncated: {
      // The header announces the full length but half the payload follows: with the default text
      // 64 bytes are announced and 32 sent.
      std::string xml = reply.xml.empty() ? std::string(64, 'x') : reply.xml;
      EncodeFrameHeader(kMsgAnswer, xml.size(), header);
      stream.WriteAll(header, sizeof(header), Deadline(kFrameWaitMs));
      stream.WriteAll(xml.data(), xml.size() / 2, Deadline(kFrameWaitMs));
      return false;
    }
    case VelmorReply::Kind::Oversized:
      // Announces one byte more than the limit and sends no payload, so the peer has to decide
      // from the header alone.
      EncodeFrameHeader(kMsgAnswer, kMaxFramePayload + 1, header);
      stream.WriteAll(header, sizeof(header), Deadline(kFrameWaitMs));
      // Holds the connection open briefly, so that the peer reacts to the header and not to the
      // close.
      WaitStopped(200);
      return false;
    case VelmorReply::Kind::BadMagic: {
      std::string junk = "HTTP/1.1 400 Bad Request\r\n\r\n";
      // Padded or cut to the exact header size, so the peer reads a complete header and fails on
      // its content, not on its length.
      junk.resize(kFrameHeaderSize, ' ');
      stream.WriteAll(junk.data(), junk.size(), Deadline(kFrameWaitMs));
      WaitStopped(200);
      return false;
    }
  }
  return false;
}

bool LoopbackVelmor::ReceiveFile(ByteStream& stream, const std::string& recordPayload) {
  FileRecord record;
  if (!DecodeFileRecord(recordPayload, &record)) return false;
  std::string content;
  bool tooLarge = false;
  // The limit is the announced size, or 64 MiB if that is smaller. A sender that exceeds it loses
  // the connection without a status.
  if (!ReadFileData(stream, std::min<uint64_t>(record.size, kMaxKeptFile), &content, &tooLarge))
    return false;
  bool accepted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A file that ends early is not kept: 90 bytes after an announced 100 get the status "not
    // stored".
    accepted = filesAccepted_ && content.size() == record.size;
    if (accepted) files_.push_back(VelmorFile{record.name, content, record.mode});
  }
  return accepted ? SendStatus(stream, 0, "stored")
                  : SendStatus(stream, static_cast<int32_t>(kSessionErrPeerFailed), "not stored");
}

bool VelmorPusher::Connect(LoopbackFamily family, int port, int timeoutMs,
                           const PeerSecurity& security) {
  // An earlier connection is dropped first, the stream before the pump that carries it.
  stream_.reset();
  pump_.reset();
  auto tcp = ConnectTcp(LoopbackAddress(family), port, Deadline(timeoutMs), nullptr, nullptr);
  // A failed connect also takes this path: stream_ becomes null and the result is false.
  if (tcp == nullptr || security.plainTcp) {
    stream_ = std::move(tcp);
    return stream_ != nullptr;
  }
  const TestAuthority& authority = TestAuthority::Get();
  TlsPump::Settings settings;
  settings.anchorFile = security.anchorFile.empty() ? authority.anchorFile : security.anchorFile;
  // With noCertificate both paths stay unset, so this side has no certificate to present.
  if (!security.noCertificate) {
    bool own = !security.identity.certificateFile.empty();
    settings.certificateFile =
        own ? security.identity.certificateFile : authority.velmor.certificateFile;
    settings.privateKeyFile =
        own ? security.identity.privateKeyFile : authority.velmor.privateKeyFile;
  }
  settings.handshakeTimeoutMs = security.handshakeTimeoutMs;
  // The pump takes a bare descriptor, while tcp owns its own. The duplicate stays open when tcp is
  // released on the next line.
  int tcpFd = ::fcntl(tcp->fd(), F_DUPFD_CLOEXEC, 0);
  tcp.reset();
  if (tcpFd < 0) return false;
  int localFd = -1;
  pump_ = TlsPump::Start(tcpFd, settings, &localFd);
  if (pump_ == nullptr) return false;
  // Frames pass unencrypted over this local descriptor; the pump does the TLS towards the peer.
  stream_.reset(new SocketStream(localFd));
  return true;
}

bool VelmorPusher::SendFrame(uint64_t type, const std::string& payload) {
  return IsOpen() && WriteFrame(*stream_, type, payload, Deadline(kFrameWaitMs)) == kSessionOk;
}

// Sends the bytes as they are, without a frame header, so that malformed input can be produced.
bool VelmorPusher::SendRaw(const std::string& bytes) {
  return IsOpen() &&
         stream_->WriteAll(bytes.data(), bytes.size(), Deadline(kFrameWaitMs)) == IoStatus::Ok;
}

bool VelmorPusher::ReadFrame(uint64_t* type, std::string* payload, int timeoutMs) {
  if (!IsOpen()) return false;
  FrameHeader header;
  // The qualified name is needed because the member of the same name hides the free function.
  if (oxnet::ReadFrame(*stream_, &header, payload, Deadline(timeoutMs)) != kSessionOk) return false;
  *type = header.type;
  return true;
}

bool VelmorPusher::ReadAnswer(std::string* xml, int timeoutMs) {
  uint64_t type = 0;
  std::string payload;
  // A frame of another type is consumed too, so it cannot be read again after the false.
  if (!ReadFrame(&type, &payload, timeoutMs) || type != kMsgAnswer) return false;
  *xml = payload;
  return true;
}

bool VelmorPusher::Disconnect(int timeoutMs) {
  uint64_t type = 0;
  std::string payload;
  bool answered = SendFrame(kMsgDisconnect, std::string()) &&
                  ReadFrame(&type, &payload, timeoutMs) && type == kMsgDisconnectReply;
  // Closes in either case, even when the peer did not answer.
  Close();
  return answered;
}

// Returns -1 when the exchange breaks down, otherwise the peer's status, with 0 for a stored file.
int32_t VelmorPusher::PushFile(const std::string& name, const std::string& content, int timeoutMs) {
  FileRecord record{name, content.size(), 0640};
  if (!SendFrame(kMsgReceiveFileFromClient, EncodeFileRecord(record))) return -1;
  uint64_t type = 0;
  std::string payload;
  int32_t status = 0;
  std::string text;
  // The first status is the peer's consent to the announced file; data follows only if it is 0.
  if (!ReadFrame(&type, &payload, timeoutMs) || type != kMsgStatus ||
      !DecodeStatus(payload, &status, &text))
    return -1;
  if (status != 0) return status;
  // One byte more than kFileChunkSize makes two data frames. Empty content makes none, and the end
  // frame follows at once.
  for (size_t at = 0; at < content.size(); at += kFileChunkSize) {
    if (!SendFrame(kMsgFileData, content.substr(at, kFileChunkSize))) return -1;
  }
  if (!SendFrame(kMsgFileEnd, std::string())) return -1;
  // The second status tells whether the peer kept the complete file.
  if (!ReadFrame(&type, &payload, timeoutMs) || type != kMsgStatus ||
      !DecodeStatus(payload, &status, &text))
    return -1;
  return status;
}

int32_t VelmorPusher::RequestFile(const std::string& name, std::string* content, int timeoutMs) {
  // Only the name matters in the request; record is overwritten below by the one the peer sends.
  FileRecord record{name, 0, 0};
  if (!SendFrame(kMsgSendFileFromClient, EncodeFileRecord(record))) return -1;
  uint64_t type = 0;
  std::string payload;
  if (!ReadFrame(&type, &payload, timeoutMs)) return -1;
  int32_t status = 0;
  std::string text;
  // A status in place of a file record ends the request with the peer's code, or -1 if it cannot
  // be decoded.
  if (type == kMsgStatus) return DecodeStatus(payload, &status, &text) ? status : -1;
  if (type != kMsgFilePut || !DecodeFileRecord(payload, &record)) return -1;
  std::string data;
  bool tooLarge = false;
  if (!ReadFileData(*stream_, std::min<uint64_t>(record.size, kMaxKeptFile), &data, &tooLarge))
    return -1;
  // Longer data was already stopped by the limit, so a mismatch here means the file ended early.
  bool complete = data.size() == record.size;
  // The peer learns the outcome before this method returns, and content is filled only for a
  // complete file.
  if (!SendFrame(kMsgStatus,
                 EncodeStatus(complete ? 0 : static_cast<int32_t>(kSessionErrPeerFailed),
                              complete ? "stored" : "incomplete")))
    return -1;
  if (!complete) return static_cast<int32_t>(kSessionErrPeerFailed);
  *content = data;
  return 0;
}

// May be called without a connection. The stream object and the pump are kept until the next
// Connect or destruction.
void VelmorPusher::Close() {
  if (stream_ != nullptr) stream_->Close();
}

LoopbackAcceptor::~LoopbackAcceptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool LoopbackAcceptor::Start(LoopbackFamily family) {
  fd_ = BindLoopback(family, 0, true, &port_);
  return fd_ >= 0;
}

// The accepted descriptor is the caller's to close; -1 means not started, timed out or failed.
int LoopbackAcceptor::Accept(int timeoutMs) { return fd_ >= 0 ? AcceptWithin(fd_, timeoutMs) : -1; }

}  // namespace oxtest
