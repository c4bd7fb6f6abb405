// The request entry's round trip with a 4.4 KB request against the loopback
// Velmor (over TLS, handshake included, as every session runs), at first
// contact with a Velmor (a full handshake) and resumed (a session the Velmor
// issued before), each next to its floor: the same exchange over bare TLS
// 1.3 with the same certificates verified on both sides and X25519 (contexts
// made once), full and resumed, which is the least an authenticated session
// can cost. A raw TCP connect + send + receive of the same bytes is the
// floor of any session.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchInstance.h"
#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/SessionSettings.h"
#include "requests/transport/ClientSetupTransport.h"
#include "tests/support/LoopbackVelmor.h"
#include "tests/support/TestAuthority.h"

namespace {

const char kAnswer[] =
    "<OXInstallManager_ClientSetup><SimError ErrorCode=\"0\" ErrorString=\"\" "
    "errorLevel=\"0\"/></OXInstallManager_ClientSetup>";
constexpr size_t kFrameHeader = 24;

// The request to the Velmor at `host`.
std::string Request(const std::string& host = "127.0.0.1") {
  std::string xml =
      "<OXInstallManager_ClientSetup RemoteClient=\"1\" requestType=\"2\" operationType=\"35\" "
      "VelmorHostName=\"" +
      host + "\">";
  for (int i = 0; xml.size() < 4300; ++i) {
    const std::string n = std::to_string(i);
    xml +=
        "<clientComposition clientOperationType=\"1\"><clientInfo><client oxdPort=\"8400\">"
        "<clientEntity clientId=\"" +
        n + "\" clientName=\"host" + n + "\" hostName=\"h" + n +
        ".example.net\"/></client></clientInfo><components><packageInfo "
        "packageIdentifier=\"1\" osType=\"Linux\"/></components></clientComposition>";
  }
  return xml + "</OXInstallManager_ClientSetup>";
}

// The instance's TLS files and the request, once per process.
struct EntrySetup {
  bool ready = false;
  std::string home;
  oxmsg::MessagePtr request;
  size_t bytes = 0;

  EntrySetup() {
    home = oxbench::Instance() + "/home";
    const oxtest::TestAuthority& authority = oxtest::TestAuthority::Get();
    ready = OXPlatformInfo().setString("Base", "dBASEHOME", home.c_str(), home.size()) != 0 &&
            oxtest::InstallTlsFiles(home + "/" + oxnet::kTlsFolder, authority.anchorFile,
                                    authority.client);
    std::string text = Request();
    bytes = text.size();
    request = Parsed(text);
  }
  static oxmsg::MessagePtr Parsed(const std::string& text) {
    oxmsg::MessagePtr parsed(new OXInstallManager::ClientSetup());
    std::string error;
    ConvertStringToClientSetup(text, parsed.get(), error);
    return parsed;
  }
  static EntrySetup& Get() {
    static EntrySetup* setup = new EntrySetup();
    return *setup;
  }
};

std::unique_ptr<oxtest::LoopbackVelmor> StartVelmor(
    oxtest::LoopbackFamily family = oxtest::LoopbackFamily::IPv4, int port = 0) {
  oxtest::LoopbackVelmor::Options options;
  options.family = family;
  options.port = port;
  options.idleSeconds = 600;
  options.maxConnections = 1 << 30;
  std::unique_ptr<oxtest::LoopbackVelmor> velmor(new oxtest::LoopbackVelmor(options));
  if (!velmor->Start()) return nullptr;
  velmor->SetAnswerer(
      [](const oxtest::VelmorRequest&) { return oxtest::VelmorReply::AnswerWith(kAnswer); });
  return velmor;
}

bool UseVelmor(const oxtest::LoopbackVelmor& velmor) {
  return OXPlatformInfo().setNumber("Session", "nOXDPORT",
                                    static_cast<unsigned long>(velmor.port())) != 0;
}

void SendRequest(OXInstallManager::ClientSetup* request) {
  oxmsg::MessagePtr answer;
  benchmark::DoNotOptimize(ProcessClientSetupRequest(request, oxmsg::Out(answer)));
}

// The Velmors of the first-contact figure: more (host and port) than
// sessions are kept for, asked in turn, so every request finds none. Each
// port has an instance of its own ("Contact<i>", the same home and so the
// same TLS files) naming it, so the next Velmor is chosen by moving the
// process focus and the host of the request: no registry write between two
// requests. A port serves IPv4 and IPv6 where both exist, which halves the
// instances (their keys stay within what the registry keeps parsed).
struct ContactVelmors {
  std::vector<std::unique_ptr<oxtest::LoopbackVelmor>> velmors;
  std::vector<std::string> instances;
  std::vector<oxmsg::MessagePtr> requests;  // one a host

  bool Start(const EntrySetup& setup) {
    const size_t wanted = oxbench::Brief() ? 2 : oxnet::kKeptSessionVelmors + 2;
    const bool both = oxtest::LoopbackAvailable(oxtest::LoopbackFamily::IPv6);
    requests.push_back(EntrySetup::Parsed(Request("127.0.0.1")));
    if (both) requests.push_back(EntrySetup::Parsed(Request("::1")));
    for (size_t i = 0; i * requests.size() < wanted; ++i) {
      auto v4 = StartVelmor();
      if (v4 == nullptr) return false;
      if (both) {
        auto v6 = StartVelmor(oxtest::LoopbackFamily::IPv6, v4->port());
        if (v6 == nullptr) return false;
        velmors.push_back(std::move(v6));
      }
      const std::string instance = "Contact" + std::to_string(i);
      OXPlatformInfo registry;
      if (registry.setFocus(instance.c_str()) == 0 ||
          registry.setString("Base", "dBASEHOME", setup.home.c_str(), setup.home.size()) == 0 ||
          registry.setNumber("Session", "nOXDPORT", static_cast<unsigned long>(v4->port())) == 0) {
        return false;
      }
      instances.push_back(instance);
      velmors.push_back(std::move(v4));
    }
    return true;
  }
  ~ContactVelmors() {
    for (auto& velmor : velmors) velmor->Stop();
  }
};

// First contact: every request goes to a Velmor this process has no session
// of, so each makes a full handshake and keeps the ticket it is issued.
void RequestEntry(benchmark::State& state) {
  EntrySetup& setup = EntrySetup::Get();
  ContactVelmors contacts;
  if (!setup.ready || !contacts.Start(setup)) {
    state.SkipWithError("no TLS files or no loopback Velmors");
    return;
  }
  const size_t instances = contacts.instances.size();
  size_t next = 0;
  for (auto _ : state) {
    OXPI_Focus::setFocus(contacts.instances[next % instances]);
    SendRequest(contacts.requests[(next / instances) % contacts.requests.size()].get());
    ++next;
  }
  OXPI_Focus::setFocus(oxbench::kInstance);
  state.counters["bytes"] = static_cast<double>(setup.bytes);
}

// Every request after the first to one Velmor: resumed with the ticket the
// one before it was issued.
void RequestEntryResumed(benchmark::State& state) {
  EntrySetup& setup = EntrySetup::Get();
  std::unique_ptr<oxtest::LoopbackVelmor> velmor = StartVelmor();
  if (!setup.ready || velmor == nullptr) {
    state.SkipWithError("no TLS files or no loopback Velmor");
    return;
  }
  if (!UseVelmor(*velmor)) {
    state.SkipWithError("cannot store the Velmor's port");
    return;
  }
  SendRequest(setup.request.get());  // first contact
  for (auto _ : state) SendRequest(setup.request.get());
  state.counters["bytes"] = static_cast<double>(setup.bytes);
  velmor->Stop();
}

// A loopback server for the floors: runs `exchange` on every connection, one
// after another, then closes it.
class FloorServer {
 public:
  // The address is left with port 0, so the system picks a free port and getsockname reads it
  // back. The thread starts last, when the socket is listening and every member it uses is set; a
  // client may connect as soon as the constructor returns.
  explicit FloorServer(std::function<void(int peer)> exchange) : exchange_(std::move(exchange)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FloorServer() {
    // Set before the shutdown, because the shutdown makes the blocked accept4 fail, and the loop
    // must then find the flag true to end. The join keeps exchange_ and the other members alive
    // until the thread has finished.
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  void Serve() {
    while (!stopping_) {
      int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      int one = 1;
      ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // Runs on the server's thread, one connection at a time. The exchange must leave peer open,
      // since it is closed here.
      exchange_(peer);
      ::close(peer);
    }
  }

  std::function<void(int peer)> exchange_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A TCP connection to the floor server at port on loopback, without delay.
int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Turns off Nagle's algorithm, as the server does on its side, so small writes are not held back
  // waiting for an acknowledgement.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// Reads size bytes through read (a read(2) or SSL_read of the same shape);
// false when the stream ends first.
template <class Read>
bool ReadWhole(char* buffer, size_t size, Read read) {
  // A stream may deliver a message in pieces: if 4000 of 4400 bytes arrive first, the next call
  // asks for 400 at offset 4000. End of stream (0) and an error (negative) both end it with false.
  size_t got = 0;
  while (got < size) {
    const long n = read(buffer + got, size - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The sizes of a framed request and its framed answer.
struct ExchangeSizes {
  size_t request = kFrameHeader + Request().size();
  // The 1 taken off is the string's terminating NUL, which is not counted as part of the answer.
  size_t reply = kFrameHeader + sizeof kAnswer - 1;
};

void RequestEntry_FloorTcp(benchmark::State& state) {
  const ExchangeSizes sizes;
  FloorServer server([&](int peer) {
    std::vector<char> buffer(sizes.request);
    ReadWhole(buffer.data(), sizes.request,
              [&](char* at, size_t left) { return ::read(peer, at, left); });
    const std::string reply(sizes.reply, 'a');
    benchmark::DoNotOptimize(::write(peer, reply.data(), reply.size()));
  });
  const std::string payload(sizes.request, 'r');
  std::vector<char> reply(sizes.reply);
  for (auto _ : state) {
    int fd = ConnectLoopback(server.port());
    benchmark::DoNotOptimize(::write(fd, payload.data(), payload.size()));
    ReadWhole(reply.data(), sizes.reply,
              [&](char* at, size_t left) { return ::read(fd, at, left); });
    ::close(fd);
  }
}

// A TLS 1.3 context of one side: its own identity, the test authority as the
// only trust anchor, the peer's certificate required, X25519. With
// `tickets`, the server keeps each session in its memory and issues one
// ticket naming it (the least a resumption can cost it), and the client may
// offer it again.
SSL_CTX* BareTlsContext(bool server, const oxtest::TlsIdentity& identity,
                        const std::string& anchorFile, bool tickets) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set1_groups_list(ctx, "X25519");
  SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  SSL_CTX_set_num_tickets(ctx, tickets ? 1 : 0);
  SSL_CTX_set_session_cache_mode(ctx,
                                 tickets && server ? SSL_SESS_CACHE_SERVER : SSL_SESS_CACHE_OFF);
  if (tickets) {
    static const unsigned char kContext[] = "bench";
    SSL_CTX_set_session_id_context(ctx, kContext, sizeof kContext);
  }
  SSL_CTX_use_certificate_chain_file(ctx, identity.certificateFile.c_str());
  SSL_CTX_use_PrivateKey_file(ctx, identity.privateKeyFile.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_load_verify_locations(ctx, anchorFile.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  return ctx;
}

// SSL_read returns 0 or less on failure or at the end of the stream, which is the result ReadWhole
// stops on. The cast to int holds because the buffers are a few kilobytes.
long ReadTls(SSL* ssl, char* at, size_t left) { return SSL_read(ssl, at, static_cast<int>(left)); }

// The raw floor's exchange over TLS, both certificates verified: handshake,
// request, answer, close_notify. With `resume`, every connection after the
// first offers the session the one before it was issued, and must resume.
void BareTlsExchange(benchmark::State& state, bool resume) {
  const oxtest::TestAuthority& authority = oxtest::TestAuthority::Get();
  SSL_CTX* serverCtx = BareTlsContext(true, authority.velmor, authority.anchorFile, resume);
  SSL_CTX* clientCtx = BareTlsContext(false, authority.client, authority.anchorFile, resume);
  const ExchangeSizes sizes;
  SSL_SESSION* kept = nullptr;
  {
    FloorServer server([&](int peer) {
      std::vector<char> buffer(sizes.request);
      SSL* ssl = SSL_new(serverCtx);
      SSL_set_fd(ssl, peer);
      if (SSL_accept(ssl) == 1 &&
          ReadWhole(buffer.data(), sizes.request,
                    [&](char* at, size_t left) { return ReadTls(ssl, at, left); })) {
        const std::string reply(sizes.reply, 'a');
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
    });
    const std::string payload(sizes.request, 'r');
    std::vector<char> reply(sizes.reply);
    bool first = true;
    for (auto _ : state) {
      int fd = ConnectLoopback(server.port());
      SSL* ssl = SSL_new(clientCtx);
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
      SSL_set_fd(ssl, fd);
      if (kept != nullptr) SSL_set_session(ssl, kept);
      bool ok = SSL_connect(ssl) == 1 && (!resume || first || SSL_session_reused(ssl) == 1);
      if (ok) {
        SSL_write(ssl, payload.data(), static_cast<int>(payload.size()));
        benchmark::DoNotOptimize(ReadWhole(reply.data(), sizes.reply, [&](char* at, size_t left) {
          return ReadTls(ssl, at, left);
        }));
        if (resume) {
          SSL_SESSION_free(kept);
          kept = SSL_get1_session(ssl);
        }
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(fd);
      first = false;
      if (!ok) {
        state.SkipWithError(resume ? "bare TLS session not resumed" : "bare TLS handshake failed");
        break;
      }
    }
  }
  SSL_SESSION_free(kept);
  SSL_CTX_free(clientCtx);
  SSL_CTX_free(serverCtx);
}

void RequestEntry_FloorTlsFull(benchmark::State& state) { BareTlsExchange(state, false); }
void RequestEntryResumed_FloorTlsResumed(benchmark::State& state) { BareTlsExchange(state, true); }

}  // namespace

BENCHMARK(RequestEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntry_FloorTcp)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntry_FloorTlsFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntryResumed)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntryResumed_FloorTlsResumed)->Unit(benchmark::kMicrosecond);
