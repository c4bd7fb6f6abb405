// A Velmor for tests, on the loopback interface only.
//
// LoopbackVelmor listens on 127.0.0.1 or ::1 at a free port and serves the
// session protocol: it answers install requests and SIM queries with
// scripted replies, receives uploaded files, accepts or refuses attaches and
// answers disconnects. Connections are served one after another on one
// thread. It stops by itself after `idleSeconds` without a connection or
// after `maxConnections` connections, and at the latest when destroyed.
//
// VelmorPusher is the other direction: a connection the Velmor opens to this
// machine to push requests, read the replies, disconnect and serve file
// transfers. LoopbackAcceptor gives the accepting side of such a connection.
//
// Both speak TLS 1.3 by default, with the test authority's Velmor identity
// (TestAuthority.h): the Velmor requires a client certificate from the
// authority; the pusher presents its certificate and checks this machine's
// against the authority. PeerSecurity changes that for one test.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/session/SessionFrame.h"
#include "platform/session/SessionTls.h"
#include "platform/session/SocketStream.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TlsPump.h"

namespace oxtest {

// How a test peer secures its connections.
struct PeerSecurity {
  bool plainTcp = false;       // the session without TLS
  bool noCertificate = false;  // TLS, but no certificate presented (pusher)
  std::string anchorFile;      // empty: the test authority's anchor
  TlsIdentity identity;        // empty: the test authority's Velmor identity
  int handshakeTimeoutMs = 10000;
};

enum class LoopbackFamily { IPv4, IPv6 };

// The loopback address of a family: "127.0.0.1" or "::1".
const char* LoopbackAddress(LoopbackFamily family);
// True when this machine can listen on the family's loopback address.
bool LoopbackAvailable(LoopbackFamily family);
// A port on which nothing listens at the moment (connects are refused).
int UnusedLoopbackPort(LoopbackFamily family);

// What the Velmor does with one request.
struct VelmorReply {
  enum class Kind {
    Answer,     // an answer frame carrying `xml`
    Status,     // a status frame with `status` (and `text`)
    NoAnswer,   // close the connection at once
    Delay,      // wait `delayMs`, then answer with `xml`
    Silence,    // answer nothing; keep the connection until the peer leaves
    Truncated,  // announce the answer, send half of it, close
    Oversized,  // announce a payload above the session limit
    BadMagic,   // a header that is not the session's
  };
  Kind kind = Kind::Answer;
  std::string xml;
  int32_t status = 0;
  std::string text;
  int delayMs = 0;

  static VelmorReply AnswerWith(std::string xml) {
    VelmorReply r;
    r.xml = std::move(xml);
    return r;
  }
  static VelmorReply Of(Kind kind) {
    VelmorReply r;
    r.kind = kind;
    return r;
  }
  static VelmorReply StatusOf(int32_t status) {
    VelmorReply r;
    r.kind = Kind::Status;
    r.status = status;
    r.text = "scripted failure";
    return r;
  }
};

struct VelmorRequest {
  uint64_t type = 0;
  std::string xml;
};

struct VelmorFile {
  std::string name;
  std::string content;
  uint32_t mode = 0;
};

class LoopbackVelmor {
 public:
  struct Options {
    LoopbackFamily family = LoopbackFamily::IPv4;
    int idleSeconds = 20;
    int maxConnections = 64;
    // The port to listen on; 0 takes a free one.
    int port = 0;
    PeerSecurity security;
  };

  LoopbackVelmor();
  explicit LoopbackVelmor(Options options);
  ~LoopbackVelmor();
  LoopbackVelmor(const LoopbackVelmor&) = delete;
  LoopbackVelmor& operator=(const LoopbackVelmor&) = delete;

  // Binds the port (a free one unless Options::port names one) and starts
  // serving; false when the family has no loopback address here, the port
  // is taken or the TLS files cannot be loaded; StartError() then says
  // which and why.
  bool Start();
  const std::string& StartError() const { return startError_; }
  // Stops serving and closes every socket (idempotent).
  void Stop();
  // Waits until the Velmor stops by itself (idle time or connection count).
  void Join();
  int port() const { return port_; }
  const char* host() const { return LoopbackAddress(options_.family); }

  // Replies are taken from the queue in order; when it is empty, the
  // answerer decides; without one every request gets a failure status.
  void QueueReply(VelmorReply reply);
  void SetAnswerer(std::function<VelmorReply(const VelmorRequest&)> answerer);
  void SetAttachAccepted(bool accepted);
  void SetFilesAccepted(bool accepted);

  // SIM queries: a query whose RequestType has a scripted reply gets it
  // (every time); the reply queue still comes first, the answerer after.
  void SetQueryReply(int queryType, VelmorReply reply);
  // The RequestType of every SIM query received, in order (-1 when its XML
  // could not be read).
  std::vector<int> QueryTypes() const;

  // The job manager: package requests are recorded and answered with a
  // status, 0 and "accepted" or a refusal with `text`.
  void SetJobRequestsAccepted(bool accepted, std::string text = "refused by the job manager");
  std::vector<std::string> JobRequests() const;

  std::vector<VelmorRequest> Requests() const;
  std::vector<VelmorFile> Files() const;
  std::vector<oxnet::AttachRequest> Attaches() const;
  int Connections() const;
  int Disconnects() const;
  // Connections whose TLS handshake failed (nothing was read from them).
  int HandshakeFailures() const;

 private:
  void Run();
  void Serve(oxnet::ByteStream& stream);
  bool Reply(oxnet::ByteStream& stream, const VelmorReply& reply);
  bool ReceiveFile(oxnet::ByteStream& stream, const std::string& recordPayload);
  bool WaitStopped(int ms);
  // With the lock held: the scripted reply for a SIM query, if any.
  bool ScriptedQueryReply(const std::string& xml, VelmorReply* reply);
  bool ServeJobRequest(oxnet::ByteStream& stream, const std::string& xml);

  Options options_;
  int listenFd_ = -1;
  int activeFd_ = -1;
  int port_ = 0;
  std::string startError_;
  bool stopping_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stopSignal_;
  std::deque<VelmorReply> queue_;
  std::function<VelmorReply(const VelmorRequest&)> answerer_;
  bool attachAccepted_ = true;
  bool filesAccepted_ = true;
  std::vector<VelmorRequest> requests_;
  std::vector<VelmorFile> files_;
  std::vector<oxnet::AttachRequest> attaches_;
  int connections_ = 0;
  int disconnects_ = 0;
  int handshakeFailures_ = 0;
  std::shared_ptr<oxnet::TlsContext> tls_;
  std::map<int, VelmorReply> queryReplies_;
  std::vector<int> queryTypes_;
  bool jobRequestsAccepted_ = true;
  std::string jobRefusalText_;
  std::vector<std::string> jobRequests_;
};

// The Velmor's end of a connection it opened to this machine.
class VelmorPusher {
 public:
  VelmorPusher() = default;
  // Connects to a loopback address (any other host is refused). Over TLS
  // the handshake runs on a thread of its own (TlsPump.h), so this returns
  // once the TCP connection stands.
  bool Connect(LoopbackFamily family, int port, int timeoutMs,
               const PeerSecurity& security = PeerSecurity());

  bool SendFrame(uint64_t type, const std::string& payload);
  // Any bytes, for hostile peers.
  bool SendRaw(const std::string& bytes);
  bool ReadFrame(uint64_t* type, std::string* payload, int timeoutMs);

  // An install request; true when it was sent.
  bool SendRequest(const std::string& xml) { return SendFrame(oxnet::kMsgClientSetup, xml); }
  // The XML of the next answer frame ("" and false for anything else).
  bool ReadAnswer(std::string* xml, int timeoutMs);
  // Sends a disconnect and waits for its answer.
  bool Disconnect(int timeoutMs);
  // Pushes a file to this machine (the receive-file message). The status
  // the machine ended with: 0 success, else its code; -1 when the
  // conversation broke.
  int32_t PushFile(const std::string& name, const std::string& content, int timeoutMs);
  // Asks this machine for a file; its content on 0.
  int32_t RequestFile(const std::string& name, std::string* content, int timeoutMs);
  void Close();
  bool IsOpen() const { return stream_ != nullptr && stream_->IsOpen(); }

 private:
  std::unique_ptr<TlsPump> pump_;
  std::unique_ptr<oxnet::SocketStream> stream_;
};

// Accepts connections on a loopback port (this machine's side of pushes).
class LoopbackAcceptor {
 public:
  ~LoopbackAcceptor();
  bool Start(LoopbackFamily family);
  int port() const { return port_; }
  // A connected descriptor (the caller owns it), -1 after the time-out.
  int Accept(int timeoutMs);

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace oxtest
