// The request entry's round trip with a 4.4 KB request against the loopback
// Velmor (over TLS, handshake included, as every session runs), next to two
// floors on loopback with the same number of bytes: a raw TCP connect + send
// + receive, and the same exchange over bare TLS 1.3 with the same
// certificates verified on both sides (contexts made once), which is the
// least an authenticated session can cost.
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
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchInstance.h"
#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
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

std::string Request() {
  std::string xml =
      "<OXInstallManager_ClientSetup RemoteClient=\"1\" requestType=\"2\" operationType=\"35\" "
      "VelmorHostName=\"127.0.0.1\">";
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

void RequestEntry(benchmark::State& state) {
  const std::string home = oxbench::Instance() + "/home";
  if (OXPlatformInfo().setString("Base", "dBASEHOME", home.c_str(), home.size()) == 0) {
    state.SkipWithError("cannot store the home folder");
    return;
  }
  const oxtest::TestAuthority& authority = oxtest::TestAuthority::Get();
  if (!oxtest::InstallTlsFiles(home + "/" + oxnet::kTlsFolder, authority.anchorFile,
                               authority.client)) {
    state.SkipWithError("no TLS files");
    return;
  }
  oxtest::LoopbackVelmor::Options options;
  options.idleSeconds = 600;
  options.maxConnections = 1 << 30;
  oxtest::LoopbackVelmor velmor(options);
  if (!velmor.Start()) {
    state.SkipWithError("no loopback Velmor");
    return;
  }
  velmor.SetAnswerer(
      [](const oxtest::VelmorRequest&) { return oxtest::VelmorReply::AnswerWith(kAnswer); });
  if (OXPlatformInfo().setNumber("Session", "nOXDPORT",
                                 static_cast<unsigned long>(velmor.port())) == 0) {
    state.SkipWithError("cannot store the Velmor's port");
    return;
  }
  std::string text = Request();
  const oxmsg::MessagePtr request(new OXInstallManager::ClientSetup());
  std::string error;
  ConvertStringToClientSetup(text, request.get(), error);
  for (auto _ : state) {
    oxmsg::MessagePtr answer;
    benchmark::DoNotOptimize(ProcessClientSetupRequest(request.get(), oxmsg::Out(answer)));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  velmor.Stop();
}

// A loopback server for the floors: runs `exchange` on every connection, one
// after another, then closes it.
class FloorServer {
 public:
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
  size_t reply = kFrameHeader + sizeof kAnswer - 1;
};

void RequestEntry_Floor(benchmark::State& state) {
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
// only trust anchor, the peer's certificate required.
SSL_CTX* BareTlsContext(bool server, const oxtest::TlsIdentity& identity,
                        const std::string& anchorFile) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
  SSL_CTX_set_num_tickets(ctx, 0);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_use_certificate_chain_file(ctx, identity.certificateFile.c_str());
  SSL_CTX_use_PrivateKey_file(ctx, identity.privateKeyFile.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_load_verify_locations(ctx, anchorFile.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  return ctx;
}

long ReadTls(SSL* ssl, char* at, size_t left) { return SSL_read(ssl, at, static_cast<int>(left)); }

// The raw floor's exchange over TLS, both certificates verified: handshake,
// request, answer, close_notify.
void RequestEntry_FloorTls(benchmark::State& state) {
  const oxtest::TestAuthority& authority = oxtest::TestAuthority::Get();
  SSL_CTX* serverCtx = BareTlsContext(true, authority.velmor, authority.anchorFile);
  SSL_CTX* clientCtx = BareTlsContext(false, authority.client, authority.anchorFile);
  const ExchangeSizes sizes;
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
    for (auto _ : state) {
      int fd = ConnectLoopback(server.port());
      SSL* ssl = SSL_new(clientCtx);
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
      SSL_set_fd(ssl, fd);
      if (SSL_connect(ssl) != 1) {
        state.SkipWithError("bare TLS handshake failed");
        SSL_free(ssl);
        ::close(fd);
        break;
      }
      SSL_write(ssl, payload.data(), static_cast<int>(payload.size()));
      benchmark::DoNotOptimize(ReadWhole(reply.data(), sizes.reply, [&](char* at, size_t left) {
        return ReadTls(ssl, at, left);
      }));
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ::close(fd);
    }
  }
  SSL_CTX_free(clientCtx);
  SSL_CTX_free(serverCtx);
}

}  // namespace

BENCHMARK(RequestEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntry_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntry_FloorTls)->Unit(benchmark::kMicrosecond);
