#include "platform/session/SessionTls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/log/OXSimLog.h"
#include "platform/session/DescriptorWait.h"
#include "platform/sys/FileIdentity.h"

namespace oxnet {

namespace {

// How long a session may be resumed after its full handshake: the lifetime
// of the tickets this side issues and the longest a session it was issued
// is kept. A resumed session skips the certificate checks, so this bounds
// how long a peer's certificate, once verified, counts without a new check.
constexpr long kSessionLifetimeSeconds = 3600;
// The Velmors (host and port) whose sessions are kept, and the sessions
// kept for each (a ticket is used once; parallel requests each need one).
constexpr size_t kKeptVelmors = kKeptSessionVelmors;
constexpr size_t kSessionsPerVelmor = 4;
// The sessions the serving role keeps for its peers to resume.
constexpr long kServedSessions = 64;

}  // namespace

// The sessions the Velmors issued to the requesting role, for resumption:
// in this process's memory only, each used at most once, per Velmor host
// and port, the least recently used Velmor forgotten first.
class KeptSessions {
 public:
  KeptSessions() = default;
  KeptSessions(const KeptSessions&) = delete;
  KeptSessions& operator=(const KeptSessions&) = delete;
  ~KeptSessions() {
    for (Velmor& velmor : velmors_) FreeAll(velmor);
  }

  // A live session of this Velmor, taken out (the caller frees it); null
  // when there is none.
  SSL_SESSION* Take(const std::string& velmor) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = Find(velmor);
    if (it == velmors_.end()) return nullptr;
    const int64_t now = SteadyMilliseconds();
    SSL_SESSION* taken = nullptr;
    while (taken == nullptr && !it->sessions.empty()) {
      Held held = it->sessions.back();  // the newest first
      it->sessions.pop_back();
      if (held.expiresMs > now) {
        taken = held.session;
      } else {
        SSL_SESSION_free(held.session);
      }
    }
    if (it->sessions.empty()) velmors_.erase(it);
    return taken;
  }

  // Keeps a session the Velmor issued (owned from here) until `expiresMs`.
  void Keep(const std::string& velmor, SSL_SESSION* session, int64_t expiresMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = Find(velmor);
    if (it == velmors_.end()) {
      if (velmors_.size() == kKeptVelmors) {
        FreeAll(velmors_.front());
        velmors_.erase(velmors_.begin());
      }
      velmors_.push_back(Velmor{velmor, {}});
    } else {
      std::rotate(it, it + 1, velmors_.end());
    }
    std::vector<Held>& sessions = velmors_.back().sessions;
    if (sessions.size() == kSessionsPerVelmor) {
      SSL_SESSION_free(sessions.front().session);  // the oldest
      sessions.erase(sessions.begin());
    }
    sessions.push_back(Held{session, expiresMs});
  }

 private:
  struct Held {
    SSL_SESSION* session;
    int64_t expiresMs;  // steady clock
  };
  struct Velmor {
    std::string name;            // host and port
    std::vector<Held> sessions;  // the newest last
  };

  std::vector<Velmor>::iterator Find(const std::string& name) {
    return std::find_if(velmors_.begin(), velmors_.end(),
                        [&](const Velmor& velmor) { return velmor.name == name; });
  }
  static void FreeAll(Velmor& velmor) {
    for (Held& held : velmor.sessions) SSL_SESSION_free(held.session);
    velmor.sessions.clear();
  }

  std::mutex mutex_;
  std::vector<Velmor> velmors_;  // the most recently used last
};

class TlsContext {
 public:
  explicit TlsContext(SSL_CTX* ctx) : ctx(ctx) {}
  ~TlsContext() { SSL_CTX_free(ctx); }
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  SSL_CTX* const ctx;
  // A new context (new files) starts without sessions: the trust anchor
  // that verified a kept session may no longer be the one in force.
  KeptSessions sessions;
};

const char* PlainTcpHint() {
  return "plain TCP sessions are refused unless \"Session\"/\"nAllowPlainTcp\" is 1";
}

namespace {

constexpr char kLogModule[] = "OxInstallClient";
constexpr char kLogLabel[] = "SessionTls";
constexpr int kMaxVerifyDepth = 8;
// After a failed handshake: how long the peer is given to take the alert
// and close, so that closing here does not reset the connection (and the
// alert with it) while the peer's bytes are still unread.
constexpr int64_t kLingerMs = 500;

// A file read whole into memory, wiped when it goes.
struct FileBytes {
  std::vector<char> data;
  ~FileBytes() {
    if (!data.empty()) OPENSSL_cleanse(data.data(), data.size());
  }
};

enum class FileKind { Public, Secret };

using oxfile::FileIdentity;

bool ReadCheckedFile(const std::string& path, const char* what, FileKind kind, FileBytes* out,
                     FileIdentity* identity, std::string* why) {
  auto fail = [&](const std::string& text) {
    *why = std::string(what) + " " + (path.empty() ? std::string("(no path)") : path) + ": " + text;
    return false;
  };
  if (path.empty()) return fail("no file named");
  // Never blocks (a FIFO would wait for a writer); the checks below run on
  // what was opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st;
  std::string refusal;
  if (::fstat(fd, &st) != 0) {
    refusal = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    refusal = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxTlsFileSize) {
    refusal = "larger than " + std::to_string(kMaxTlsFileSize) + " bytes";
  } else if (kind == FileKind::Secret && st.st_uid != ::geteuid()) {
    refusal = "not owned by this user";
  } else if (kind == FileKind::Secret && (st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    refusal = std::string("mode ") + mode + " is open to others (0600 or narrower is required)";
  } else if (kind == FileKind::Public && st.st_uid != ::geteuid() && st.st_uid != 0) {
    refusal = "not owned by this user or root";
  } else if (kind == FileKind::Public && (st.st_mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    refusal = std::string("mode ") + mode + " lets others write it";
  }
  if (refusal.empty()) {
    *identity = FileIdentity::Of(st);
    out->data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out->data.size()) {
      ssize_t n = ::read(fd, out->data.data() + got, out->data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        refusal = n < 0 ? std::strerror(errno) : "shorter than its size";
        break;
      }
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return refusal.empty() || fail(refusal);
}

// Never asks for a pass phrase: an enciphered key is refused.
int NoPassphrase(char*, int, int, void*) { return -1; }

std::vector<X509*> ReadCertificates(const FileBytes& bytes) {
  std::vector<X509*> certificates;
  BIO* bio = BIO_new_mem_buf(bytes.data.data(), static_cast<int>(bytes.data.size()));
  if (bio == nullptr) return certificates;
  while (X509* x = PEM_read_bio_X509(bio, nullptr, NoPassphrase, nullptr))
    certificates.push_back(x);
  BIO_free(bio);
  ERR_clear_error();  // the end of the input reads as an error
  return certificates;
}

void FreeAll(std::vector<X509*>& certificates) {
  for (X509* x : certificates) X509_free(x);
  certificates.clear();
}

// --- the socket under the TLS engine -------------------------------------
// Sends with MSG_NOSIGNAL (a closed peer never raises SIGPIPE) and notes the
// first bytes the peer sent, so a peer that speaks the plain session can be
// told apart in the refusal.

struct BioState {
  int fd = -1;
  bool eof = false;
  unsigned char first[4] = {0, 0, 0, 0};
  size_t firstCount = 0;
};

int BioWrite(BIO* bio, const char* in, size_t size, size_t* written) {
  auto* state = static_cast<BioState*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  for (;;) {
    ssize_t n = ::send(state->fd, in, size, MSG_NOSIGNAL);
    if (n >= 0) {
      *written = static_cast<size_t>(n);
      return 1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return 0;
  }
}

int BioRead(BIO* bio, char* out, size_t size, size_t* got) {
  auto* state = static_cast<BioState*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  for (;;) {
    ssize_t n = ::recv(state->fd, out, size, 0);
    if (n > 0) {
      for (ssize_t i = 0; i < n && state->firstCount < sizeof state->first; ++i)
        state->first[state->firstCount++] = static_cast<unsigned char>(out[i]);
      *got = static_cast<size_t>(n);
      return 1;
    }
    if (n == 0) {
      state->eof = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
    return 0;
  }
}

long BioCtrl(BIO* bio, int command, long, void*) {
  auto* state = static_cast<BioState*>(BIO_get_data(bio));
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return state != nullptr && state->eof ? 1 : 0;
    default:
      return 0;
  }
}

int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

int BioDestroy(BIO*) { return 1; }

BIO_METHOD* SocketBioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "session socket");
    if (m != nullptr) {
      BIO_meth_set_write_ex(m, BioWrite);
      BIO_meth_set_read_ex(m, BioRead);
      BIO_meth_set_ctrl(m, BioCtrl);
      BIO_meth_set_create(m, BioCreate);
      BIO_meth_set_destroy(m, BioDestroy);
    }
    return m;
  }();
  return method;
}

// What a TLS call that could not go on waits for: POLLIN, POLLOUT, or 0
// when `error` is no wait but a failure or the end.
short WantedEvents(int error) {
  if (error == SSL_ERROR_WANT_READ) return POLLIN;
  if (error == SSL_ERROR_WANT_WRITE) return POLLOUT;
  return 0;
}

// Ends the connection after the alert: no more writes, the peer's bytes
// read and dropped (never decrypted) until it closes, the linger time is up
// or the call's deadline has come.
void LingerClose(int fd, int64_t deadlineMs) {
  ::shutdown(fd, SHUT_WR);
  int64_t until = std::min(deadlineMs, SteadyMilliseconds() + kLingerMs);
  char buffer[4096];
  while (WaitForDescriptor(fd, POLLIN, until) == 1) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
  }
}

bool IsIpAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// An alert by which the peer says it does not accept this side's certificate.
bool IsCertificateRefusal(int reason) {
  switch (reason) {
    case SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED:
    case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
    case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
    case SSL_R_TLSV1_ALERT_ACCESS_DENIED:
    case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
      return true;
    default:
      return false;
  }
}

std::string ErrorText(unsigned long error) {
  const char* reason = ERR_reason_error_string(error);
  if (reason != nullptr) return reason;
  char buffer[256];
  ERR_error_string_n(error, buffer, sizeof buffer);
  return buffer;
}

std::string VerifyReason(long verify, TlsRole role, const std::string& expectedName) {
  switch (verify) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "expired: the peer's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "not yet valid: the peer's certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      if (role == TlsRole::Server) return "peer is not the Velmor " + expectedName;
      return "wrong name: the peer's certificate does not name " + expectedName;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return "unknown authority: the peer's certificate is not issued by the trust anchor";
    default:
      return std::string("the peer's certificate is not accepted: ") +
             X509_verify_cert_error_string(verify);
  }
}

}  // namespace

void LogTlsRefusal(const std::string& peer, const std::string& reason) {
  OXSimLog log(kLogModule);
  log.LogMessageV(kLogLabel, -1, "TLS session with %s refused: %s", peer.c_str(), reason.c_str());
}

namespace {

// The contexts built last, each with what its files were when they were read.
// Every session of a process uses the same files, and building a context
// (reading and decoding the certificates and the key) costs more than the
// handshake itself; a context is used again while one stat of each of its
// files shows the very files it was built from (same file, size, owner, mode,
// modification and change times) and the process runs as the same user, so
// any change to a file, its owner or its mode is read and checked again.
struct KeptContext {
  TlsFiles files;
  uid_t user = 0;
  FileIdentity identities[3];
  std::shared_ptr<TlsContext> context;
};

constexpr size_t kKeptContexts = 4;

struct KeptContexts {
  std::mutex mutex;
  std::vector<KeptContext> entries;  // the most recently used last
};

// Never destroyed: a context freed at exit would reach the TLS library
// after its own clean-up has run.
KeptContexts& Kept() {
  static KeptContexts* kept = new KeptContexts();
  return *kept;
}

bool SameFiles(const TlsFiles& a, const TlsFiles& b) {
  return a.trustAnchor == b.trustAnchor && a.certificate == b.certificate &&
         a.privateKey == b.privateKey;
}

// True when a file changed after start would show another change time: its
// last change came before start (a whole second before, where the file
// system keeps whole seconds). A file changed in the same moment it was read
// may be changed again within that moment, and on a file system whose times
// are that coarse (its inode number used again) it would look the same.
bool ChangedBefore(const FileIdentity& identity, const timespec& start) {
  const timespec& changed = identity.changed;
  if (changed.tv_nsec == 0) return changed.tv_sec < start.tv_sec;
  return changed.tv_sec < start.tv_sec ||
         (changed.tv_sec == start.tv_sec && changed.tv_nsec < start.tv_nsec);
}

bool StillTheSame(const KeptContext& entry) {
  const std::string* paths[3] = {&entry.files.trustAnchor, &entry.files.certificate,
                                 &entry.files.privateKey};
  for (size_t i = 0; i < 3; ++i) {
    struct stat st;
    if (::stat(paths[i]->c_str(), &st) != 0 || FileIdentity::Of(st) != entry.identities[i])
      return false;
  }
  return true;
}

// The kept entry of these files for this user, or the end.
std::vector<KeptContext>::iterator FindKept(std::vector<KeptContext>& kept, const TlsFiles& files,
                                            uid_t user) {
  return std::find_if(kept.begin(), kept.end(), [&](const KeptContext& entry) {
    return SameFiles(entry.files, files) && entry.user == user;
  });
}

std::shared_ptr<TlsContext> KeptContextFor(const TlsFiles& files) {
  KeptContexts& store = Kept();
  std::lock_guard<std::mutex> lock(store.mutex);
  std::vector<KeptContext>& kept = store.entries;
  auto it = FindKept(kept, files, ::geteuid());
  if (it == kept.end()) return nullptr;
  if (!StillTheSame(*it)) {
    kept.erase(it);
    return nullptr;
  }
  std::rotate(it, it + 1, kept.end());
  return kept.back().context;
}

void KeepContext(KeptContext entry) {
  KeptContexts& store = Kept();
  std::lock_guard<std::mutex> lock(store.mutex);
  std::vector<KeptContext>& kept = store.entries;
  auto it = FindKept(kept, entry.files, entry.user);
  if (it != kept.end()) {
    kept.erase(it);
  } else if (kept.size() == kKeptContexts) {
    kept.erase(kept.begin());
  }
  kept.push_back(std::move(entry));
}

// The three files, each read and checked; their identities go to `entry`.
struct ContextFiles {
  FileBytes anchor, certificate, key;
};

bool ReadContextFiles(const TlsFiles& files, KeptContext* entry, ContextFiles* out,
                      std::string* why) {
  return ReadCheckedFile(files.trustAnchor, "trust anchor", FileKind::Public, &out->anchor,
                         &entry->identities[0], why) &&
         ReadCheckedFile(files.certificate, "certificate", FileKind::Public, &out->certificate,
                         &entry->identities[1], why) &&
         ReadCheckedFile(files.privateKey, "private key", FileKind::Secret, &out->key,
                         &entry->identities[2], why);
}

// The groups both roles offer and accept, whatever the machine's OpenSSL
// settings say: X25519 first (the quickest by far), then the NIST curves
// any standard peer has.
constexpr char kKeyExchangeGroups[] = "X25519:P-256:P-384";

// The TLS settings of both roles. Sessions: the requesting role keeps the
// newest ticket the Velmor issued (KeepNewSession) and offers it once; the
// serving role issues one ticket a connection, a reference to the session
// kept in this process's memory (at most kServedSessions; no ticket key to
// leak, and sealing and opening self-contained tickets made a resumed
// exchange some 1.6 times slower). Only psk_dhe_ke
// (a resumed session still makes a fresh key exchange), never early data.
bool ConfigureContext(SSL_CTX* ctx, std::string* why) {
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
  SSL_CTX_clear_options(ctx, SSL_OP_ALLOW_NO_DHE_KEX);
  SSL_CTX_set_max_early_data(ctx, 0);
  SSL_CTX_set_recv_max_early_data(ctx, 0);
  SSL_CTX_set_num_tickets(ctx, 1);
  SSL_CTX_set_timeout(ctx, kSessionLifetimeSeconds);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
  SSL_CTX_sess_set_cache_size(ctx, kServedSessions);
  SSL_CTX_set_max_cert_list(ctx, kMaxPeerCertificateList);
  SSL_CTX_set_verify_depth(ctx, kMaxVerifyDepth);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  if (SSL_CTX_set1_groups_list(ctx, kKeyExchangeGroups) == 1) return true;
  *why = "no TLS key exchange groups: " + ErrorText(ERR_get_error());
  return false;
}

bool AddTrustAnchors(SSL_CTX* ctx, const FileBytes& bytes, const TlsFiles& files,
                     std::string* why) {
  std::vector<X509*> anchors = ReadCertificates(bytes);
  if (anchors.empty()) {
    *why = "trust anchor " + files.trustAnchor + ": no PEM certificate in it";
    return false;
  }
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  for (X509* anchor : anchors) X509_STORE_add_cert(store, anchor);
  FreeAll(anchors);
  return true;
}

// This side's certificate (then its chain) and the key that belongs to it.
bool UseIdentity(SSL_CTX* ctx, const ContextFiles& bytes, const TlsFiles& files, std::string* why) {
  std::vector<X509*> chain = ReadCertificates(bytes.certificate);
  if (chain.empty()) {
    *why = "certificate " + files.certificate + ": no PEM certificate in it";
    return false;
  }
  bool used = SSL_CTX_use_certificate(ctx, chain[0]) == 1;
  for (size_t i = 1; used && i < chain.size(); ++i) used = SSL_CTX_add1_chain_cert(ctx, chain[i]);
  FreeAll(chain);
  if (!used) {
    *why = "certificate " + files.certificate + ": " + ErrorText(ERR_get_error());
    return false;
  }
  const FileBytes& keyBytes = bytes.key;
  BIO* keyBio = BIO_new_mem_buf(keyBytes.data.data(), static_cast<int>(keyBytes.data.size()));
  EVP_PKEY* key =
      keyBio != nullptr ? PEM_read_bio_PrivateKey(keyBio, nullptr, NoPassphrase, nullptr) : nullptr;
  BIO_free(keyBio);
  if (key == nullptr) {
    ERR_clear_error();
    *why = "private key " + files.privateKey + ": no unenciphered PEM private key in it";
    return false;
  }
  bool keyUsed = SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
  EVP_PKEY_free(key);
  if (!keyUsed) {
    ERR_clear_error();
    *why = "private key " + files.privateKey + ": does not belong to the certificate " +
           files.certificate;
    return false;
  }
  return true;
}

std::shared_ptr<TlsContext> BuildTlsContext(const TlsFiles& files, std::string* why) {
  KeptContext entry;
  entry.files = files;
  entry.user = ::geteuid();
  // The clock the file system stamps changes with, read before the files.
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
  ContextFiles bytes;
  if (!ReadContextFiles(files, &entry, &bytes, why)) return nullptr;

  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  if (ctx == nullptr) {
    *why = "no TLS context: " + ErrorText(ERR_get_error());
    return nullptr;
  }
  auto context = std::make_shared<TlsContext>(ctx);
  if (!ConfigureContext(ctx, why) || !AddTrustAnchors(ctx, bytes.anchor, files, why) ||
      !UseIdentity(ctx, bytes, files, why))
    return nullptr;
  entry.context = context;
  if (std::all_of(std::begin(entry.identities), std::end(entry.identities),
                  [&](const FileIdentity& identity) { return ChangedBefore(identity, start); }))
    KeepContext(std::move(entry));
  return context;
}

}  // namespace

std::shared_ptr<TlsContext> LoadTlsContext(const TlsFiles& files, std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  if (std::shared_ptr<TlsContext> context = KeptContextFor(files)) return context;
  return BuildTlsContext(files, why);
}

struct TlsStream::State {
  std::unique_ptr<SocketStream> socket;
  std::shared_ptr<TlsContext> context;
  SSL* ssl = nullptr;
  BioState bio;
  std::string expectedName;
  std::string peer;
  // Requesting role: the Velmor's host and port, under which its sessions
  // are kept, and the session of this connection last looked at (the one
  // offered, at first), never kept again; held, so that no later session
  // can take its address.
  std::string velmor;
  SSL_SESSION* seen = nullptr;
  bool shutdownSent = false;

  ~State() {
    SSL_SESSION_free(seen);
    SSL_free(ssl);
  }

  void See(SSL_SESSION* session) {
    SSL_SESSION_up_ref(session);
    SSL_SESSION_free(seen);
    seen = session;
  }
};

namespace {

// The host and port a requesting connection was opened to.
std::string VelmorOf(const std::string& host, int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int port = 0;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    if (address.ss_family == AF_INET)
      port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    else if (address.ss_family == AF_INET6)
      port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return host + " port " + std::to_string(port);
}

// When a session may be offered last (steady clock): its lifetime, at most
// kSessionLifetimeSeconds, and never past the end of the peer's certificate.
// 0 when it may not be kept at all.
int64_t SessionExpiry(SSL_SESSION* session) {
  int64_t seconds = std::min<int64_t>(SSL_SESSION_get_timeout(session), kSessionLifetimeSeconds);
  X509* peer = SSL_SESSION_get0_peer(session);
  int days = 0, rest = 0;
  if (peer == nullptr || ASN1_TIME_diff(&days, &rest, nullptr, X509_get0_notAfter(peer)) != 1)
    return 0;
  seconds = std::min<int64_t>(seconds, int64_t{days} * 86400 + rest);
  return seconds > 0 ? SteadyMilliseconds() + seconds * 1000 : 0;
}

// Requesting role, once the Velmor has answered (so a peer that refused or
// failed leaves nothing behind): keeps the newest ticket it issued, if one
// came since the last look.
void KeepNewSession(TlsStream::State& state) {
  SSL_SESSION* session = SSL_get0_session(state.ssl);
  if (session == nullptr || session == state.seen) return;
  state.See(session);
  if (SSL_SESSION_is_resumable(session) != 1 || SSL_SESSION_has_ticket(session) != 1) return;
  int64_t expires = SessionExpiry(session);
  if (expires == 0 || SSL_SESSION_up_ref(session) != 1) return;
  state.context->sessions.Keep(state.velmor, session, expires);
}

// The peer ended the session cleanly: answered in kind (best effort), so
// the session stays resumable; one that ends any other way is forgotten as
// a failed one.
void AnswerCleanClose(TlsStream::State& state) {
  if (state.shutdownSent) return;
  state.shutdownSent = true;
  SSL_shutdown(state.ssl);
}

// A resumed session skips the certificate checks: the certificate it was
// made with must still name the peer this connection expects, by the rules
// (and flags) of the full handshake.
bool ResumedPeerNamed(SSL* ssl, const std::string& expectedName) {
  if (SSL_session_reused(ssl) != 1 || expectedName.empty()) return true;
  X509* peer = SSL_get0_peer_certificate(ssl);
  if (peer == nullptr) return false;
  unsigned int flags = X509_VERIFY_PARAM_get_hostflags(SSL_get0_param(ssl));
  if (IsIpAddress(expectedName)) return X509_check_ip_asc(peer, expectedName.c_str(), flags) == 1;
  return X509_check_host(peer, expectedName.c_str(), expectedName.size(), flags, nullptr) == 1;
}

// Serving role: a ticket is accepted only where it was issued for the same
// assigned Velmor (or none), so a change of the Velmor makes the next
// connection a full handshake that checks the new name.
bool BindServedSessions(SSL* ssl, const std::string& expectedName) {
  const std::string binding = "served for Velmor " + expectedName;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(binding.data()), binding.size(), digest);
  return SSL_set_session_id_context(ssl, digest, sizeof digest) == 1;
}

// Requesting role: offers a kept session of this Velmor, used this once.
void OfferKeptSession(TlsStream::State& state) {
  SSL_SESSION* session = state.context->sessions.Take(state.velmor);
  if (session == nullptr) return;
  SSL_set_session(state.ssl, session);
  state.See(session);
  SSL_SESSION_free(session);
}

}  // namespace

TlsStream::TlsStream(std::unique_ptr<SocketStream> socket, std::shared_ptr<TlsContext> context,
                     TlsRole role, const std::string& expectedName, const std::string& peerLabel)
    : state_(new State()), role_(role) {
  state_->socket = std::move(socket);
  state_->context = std::move(context);
  state_->expectedName = expectedName;
  state_->peer = peerLabel;
  if (state_->socket == nullptr || !state_->socket->IsOpen() || state_->context == nullptr) {
    FailSecurity("no connection or no TLS context", 0);
    return;
  }
  state_->bio.fd = state_->socket->fd();
  SSL* ssl = SSL_new(state_->context->ctx);
  BIO* bio = ssl != nullptr ? BIO_new(SocketBioMethod()) : nullptr;
  if (bio == nullptr) {
    SSL_free(ssl);
    FailSecurity("no TLS session object: " + ErrorText(ERR_get_error()), 0);
    return;
  }
  BIO_set_data(bio, &state_->bio);
  SSL_set_bio(ssl, bio, bio);
  state_->ssl = ssl;
  if (role == TlsRole::Server) {
    SSL_set_accept_state(ssl);
    if (!BindServedSessions(ssl, expectedName)) {
      FailSecurity("no TLS session binding: " + ErrorText(ERR_get_error()), 0);
      return;
    }
    // Without a name (no Velmor assigned yet) the anchor alone decides.
    if (expectedName.empty()) return;
  } else {
    SSL_set_connect_state(ssl);
  }
  // The name joins the chain's verification in the handshake (a DNS name
  // as X509_check_host matches it, an address as X509_check_ip_asc does),
  // so a peer that does not carry it is refused before any data is read.
  // Only the subject alternative names count: a common name that reads as
  // the host is no name of it.
  SSL_set_hostflags(ssl,
                    X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  bool named = false;
  if (IsIpAddress(expectedName)) {
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), expectedName.c_str()) == 1;
  } else if (!expectedName.empty()) {
    named = SSL_set1_host(ssl, expectedName.c_str()) == 1 &&
            (role == TlsRole::Server || SSL_set_tlsext_host_name(ssl, expectedName.c_str()) == 1);
  }
  if (!named) {
    FailSecurity("no usable name to verify the peer against: \"" + expectedName + "\"", 0);
    return;
  }
  if (role == TlsRole::Client) {
    state_->velmor = VelmorOf(expectedName, state_->bio.fd);
    OfferKeptSession(*state_);
  }
}

TlsStream::~TlsStream() { Close(); }

bool TlsStream::IsOpen() const {
  return !securityFailed_ && state_->socket != nullptr && state_->socket->IsOpen();
}

void TlsStream::FailSecurity(const std::string& reason, int64_t lingerDeadlineMs) {
  if (!securityFailed_) {
    securityFailed_ = true;
    reason_ = reason;
    LogTlsRefusal(state_->peer, reason);
  }
  if (state_->socket == nullptr) return;
  if (lingerDeadlineMs > 0 && state_->socket->IsOpen())
    LingerClose(state_->socket->fd(), lingerDeadlineMs);
  state_->socket->Close();
}

void TlsStream::Close() {
  if (state_->ssl != nullptr && handshakeDone_ && !state_->shutdownSent && IsOpen()) {
    state_->shutdownSent = true;
    ERR_clear_error();
    SSL_shutdown(state_->ssl);  // close_notify, best effort: nothing is waited for
    ERR_clear_error();
  }
  if (state_->socket != nullptr) state_->socket->Close();
}

namespace {

// Why a handshake that ended in `error` failed, in the words of the log.
std::string HandshakeFailure(SSL* ssl, int error, int savedErrno, const BioState& bio, TlsRole role,
                             const std::string& expectedName) {
  unsigned long failure = ERR_peek_last_error();
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) return VerifyReason(verify, role, expectedName);
  if (bio.firstCount == sizeof bio.first && std::memcmp(bio.first, "OXSN", 4) == 0)
    return std::string("the peer speaks the session without TLS; ") + PlainTcpHint();
  if (failure != 0 && ERR_GET_REASON(failure) == SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE)
    return "the peer sent no certificate";
  if (failure != 0 && IsCertificateRefusal(ERR_GET_REASON(failure)))
    return "the peer refused this side's certificate (" + ErrorText(failure) + ")";
  if (bio.eof || error == SSL_ERROR_ZERO_RETURN ||
      (failure != 0 && ERR_GET_REASON(failure) == SSL_R_UNEXPECTED_EOF_WHILE_READING))
    return std::string(
               "the peer closed the connection in the TLS handshake (a peer "
               "without TLS?); ") +
           PlainTcpHint();
  if (failure != 0) return "TLS handshake failed: " + ErrorText(failure);
  if (savedErrno == ECONNRESET || savedErrno == EPIPE)
    return std::string(
               "the peer reset the connection in the TLS handshake (a peer "
               "without TLS?); ") +
           PlainTcpHint();
  return std::string("TLS handshake failed: ") + std::strerror(savedErrno);
}

}  // namespace

bool TlsStream::Handshake(int64_t deadlineMs) {
  if (handshakeDone_) return IsOpen();
  if (!IsOpen()) return false;
  SSL* ssl = state_->ssl;
  for (;;) {
    ERR_clear_error();
    int rc = SSL_do_handshake(ssl);
    if (rc == 1) break;
    int error = SSL_get_error(ssl, rc);
    short events = WantedEvents(error);
    if (events == 0) {
      int savedErrno = errno;
      FailSecurity(
          HandshakeFailure(ssl, error, savedErrno, state_->bio, role_, state_->expectedName),
          deadlineMs);
      return false;
    }
    int wait = WaitForDescriptor(state_->bio.fd, events, deadlineMs);
    if (wait == 0) {
      timedOut_ = true;
      FailSecurity("the TLS handshake timed out", 0);
      return false;
    }
    if (wait < 0) {
      FailSecurity(std::string("TLS handshake failed: ") + std::strerror(errno), 0);
      return false;
    }
  }
  if (!ResumedPeerNamed(ssl, state_->expectedName)) {
    FailSecurity(VerifyReason(X509_V_ERR_HOSTNAME_MISMATCH, role_, state_->expectedName),
                 deadlineMs);
    return false;
  }
  handshakeDone_ = true;
  return true;
}

bool TlsStream::Resumed() const {
  return handshakeDone_ && state_->ssl != nullptr && SSL_session_reused(state_->ssl) == 1;
}

IoStatus TlsStream::ReadExact(void* buffer, size_t size, int64_t deadlineMs, size_t* done) {
  if (done != nullptr) *done = 0;
  if (!handshakeDone_ && !securityFailed_ && IsOpen() && !Handshake(deadlineMs))
    return timedOut_ ? IoStatus::TimedOut : IoStatus::Failed;
  size_t got = 0;
  IoStatus status = IoStatus::Ok;
  auto* out = static_cast<unsigned char*>(buffer);
  while (got < size) {
    if (!IsOpen()) {
      status = securityFailed_ ? IoStatus::Failed : IoStatus::Closed;
      break;
    }
    ERR_clear_error();
    size_t want = std::min<size_t>(size - got, INT_MAX);
    int rc = SSL_read(state_->ssl, out + got, static_cast<int>(want));
    if (rc > 0) {
      got += static_cast<size_t>(rc);
      appDataRead_ = true;
      if (role_ == TlsRole::Client) KeepNewSession(*state_);
      continue;
    }
    int error = SSL_get_error(state_->ssl, rc);
    short events = WantedEvents(error);
    int wait = 0;
    if (events != 0) {
      wait = WaitForDescriptor(state_->bio.fd, events, deadlineMs);
    } else {
      unsigned long failure = ERR_peek_last_error();
      int reason = failure != 0 ? ERR_GET_REASON(failure) : 0;
      if (!appDataRead_ && failure != 0 && IsCertificateRefusal(reason)) {
        // In TLS 1.3 the server judges the client's certificate after the
        // client has finished its handshake: its refusal comes here.
        FailSecurity("the peer refused this side's certificate (" + ErrorText(failure) + ")", 0);
        status = IoStatus::Failed;
      } else if (error == SSL_ERROR_ZERO_RETURN || state_->bio.eof ||
                 reason == SSL_R_UNEXPECTED_EOF_WHILE_READING ||
                 (error == SSL_ERROR_SYSCALL && errno == ECONNRESET)) {
        status = IoStatus::Closed;
      } else {
        status = IoStatus::Failed;
      }
      if (error == SSL_ERROR_ZERO_RETURN) AnswerCleanClose(*state_);
      ERR_clear_error();
      state_->socket->Close();
      break;
    }
    if (wait == 0) {
      status = IoStatus::TimedOut;
      break;
    }
    if (wait < 0) {
      status = IoStatus::Failed;
      break;
    }
  }
  if (done != nullptr) *done = got;
  return status;
}

IoStatus TlsStream::WriteAll(const void* buffer, size_t size, int64_t deadlineMs) {
  if (!handshakeDone_ && !securityFailed_ && IsOpen() && !Handshake(deadlineMs))
    return timedOut_ ? IoStatus::TimedOut : IoStatus::Failed;
  size_t sent = 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (sent < size) {
    if (!IsOpen()) return securityFailed_ ? IoStatus::Failed : IoStatus::Closed;
    ERR_clear_error();
    size_t want = std::min<size_t>(size - sent, INT_MAX);
    int rc = SSL_write(state_->ssl, in + sent, static_cast<int>(want));
    if (rc > 0) {
      sent += static_cast<size_t>(rc);
      continue;
    }
    int error = SSL_get_error(state_->ssl, rc);
    short events = WantedEvents(error);
    int wait = 0;
    if (events != 0) {
      wait = WaitForDescriptor(state_->bio.fd, events, deadlineMs);
    } else {
      bool closed = error == SSL_ERROR_ZERO_RETURN ||
                    (error == SSL_ERROR_SYSCALL && (errno == EPIPE || errno == ECONNRESET));
      ERR_clear_error();
      state_->socket->Close();
      return closed ? IoStatus::Closed : IoStatus::Failed;
    }
    if (wait == 0) return IoStatus::TimedOut;
    if (wait < 0) return IoStatus::Failed;
  }
  return IoStatus::Ok;
}

}  // namespace oxnet
