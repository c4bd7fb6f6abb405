// TLS 1.3 under the session framing, for both roles.
//
// A TlsContext holds an instance's trust anchor, its own certificate and its
// private key, read from files with their modes checked (LoadTlsContext). A
// TlsStream is a ByteStream over a connected socket:
//   - client role: the peer's certificate must chain to the trust anchor and
//     name the host the connection was opened to (DNS name or IP address);
//   - server role: the peer must present a certificate that chains to the
//     trust anchor and, when a name is given (the Velmor assigned to this
//     machine), names it by the same rules; without a name any certificate
//     from the anchor is accepted.
// Both present their own certificate and offer X25519, P-256 and P-384 (in
// that order) for the key exchange. The client role resumes: it keeps the
// tickets each Velmor (host and port) issued, in memory only, with the
// context, and offers one once to the same Velmor; a resumed session's
// certificate is checked again against the expected name. The server role
// issues one ticket a connection, bound to its expected name. Resumption is
// psk_dhe_ke only, never early data. The handshake runs on Handshake() or,
// when it has not run yet, at the start of the first read or write, bounded
// by that call's deadline. A failed handshake closes the stream and is
// logged once to the install log with its reason (never key material); the
// reason stays readable with FailureReason().
//
// One stream is used by one thread at a time; a context may be shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/session/ByteStream.h"
#include "platform/session/SocketStream.h"
#include "platform/sys/OxExport.h"

namespace oxnet {

// Files larger than this are refused as certificate or key files.
constexpr size_t kMaxTlsFileSize = 256 * 1024;
// The largest certificate chain a peer may send in the handshake.
constexpr long kMaxPeerCertificateList = 64 * 1024;
// The requesting role keeps the sessions of at most this many Velmors (host
// and port) for resumption, the least recently used forgotten first.
constexpr size_t kKeptSessionVelmors = 32;

struct TlsFiles {
  std::string trustAnchor;  // PEM, one or more certificates
  std::string certificate;  // PEM, this side's certificate (then its chain)
  std::string privateKey;   // PEM, the key of the certificate; mode 0600 or narrower
};

class TlsContext;

// Reads the three files and builds a context. Refused (null, `*why` says
// which file and why): a file that is missing, not a regular file, larger
// than kMaxTlsFileSize or not PEM of its kind; a private key file not owned
// by this user or open to its group or others (any of the 077 bits); a trust
// anchor or certificate file owned by another user than this one or root, or
// writable by its group or others; a key that does not belong to the
// certificate.
OX_API std::shared_ptr<TlsContext> LoadTlsContext(const TlsFiles& files, std::string* why);

enum class TlsRole { Client, Server };

class OX_API TlsStream final : public ByteStream {
 public:
  // `expectedName`: client role, the host connected to; server role, the
  // Velmor the peer must be ("" for none: the anchor alone decides).
  // `peerLabel` names the peer in log lines.
  TlsStream(std::unique_ptr<SocketStream> socket, std::shared_ptr<TlsContext> context, TlsRole role,
            const std::string& expectedName, const std::string& peerLabel);
  ~TlsStream() override;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // Runs the handshake to its end before the deadline; true when the peer
  // was verified (at once when it already was).
  bool Handshake(int64_t deadlineMs);

  IoStatus ReadExact(void* buffer, size_t size, int64_t deadlineMs, size_t* done) override;
  IoStatus WriteAll(const void* buffer, size_t size, int64_t deadlineMs) override;
  void Close() override;
  bool IsOpen() const override;

  TlsRole role() const { return role_; }
  // True when the handshake resumed a session instead of a full exchange.
  bool Resumed() const;
  // True when the handshake failed here, or when the peer rejected this
  // side's certificate (an alert at the first read after the handshake).
  bool SecurityFailed() const { return securityFailed_; }
  const std::string& FailureReason() const { return reason_; }

  struct State;

 private:
  // Logs the refusal and closes; with a deadline above 0, after giving the
  // peer until then (at most a moment) to take the alert.
  void FailSecurity(const std::string& reason, int64_t lingerDeadlineMs);

  std::unique_ptr<State> state_;
  TlsRole role_;
  bool handshakeDone_ = false;
  bool securityFailed_ = false;
  bool appDataRead_ = false;
  bool timedOut_ = false;
  std::string reason_;
};

// The text used wherever plain TCP is refused.
OX_API const char* PlainTcpHint();
// Writes the refusal of a session with `peer` to the install log.
void LogTlsRefusal(const std::string& peer, const std::string& reason);

}  // namespace oxnet
