// The request entry's round trip with a 4.4 KB request against the loopback
// Velmor (over TLS, handshake included, as every session runs), next to a
// raw TCP connect + send + receive of the same number of bytes on loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchInstance.h"
#include "message/MessageFiles.h"
#include "platform/net/SessionSettings.h"
#include "platform/registry/OXPlatformInfo.h"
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
  OXPlatformInfo().setString("Base", "dBASEHOME", home.c_str(), home.size());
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
  OXPlatformInfo().setNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor.port()));
  std::string text = Request();
  auto* request = new OXInstallManager::ClientSetup();
  std::string error;
  ConvertStringToClientSetup(text, request, error);
  for (auto _ : state) {
    OXInstallManager::ClientSetup* answer = nullptr;
    benchmark::DoNotOptimize(ProcessClientSetupRequest(request, &answer));
    FreeMessageObject(answer);
  }
  FreeMessageObject(request);
  state.counters["bytes"] = static_cast<double>(text.size());
  velmor.Stop();
}

// A loopback server that reads a request of known size and answers with a
// reply of known size, one connection after another.
class RawServer {
 public:
  RawServer(size_t requestBytes, size_t replyBytes) : request_(requestBytes), reply_(replyBytes) {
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
  ~RawServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  void Serve() {
    std::vector<char> buffer(request_);
    const std::string reply(reply_, 'a');
    while (!stopping_) {
      int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      size_t got = 0;
      while (got < request_) {
        ssize_t n = ::read(peer, buffer.data() + got, request_ - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      ssize_t sent = ::write(peer, reply.data(), reply.size());
      (void)sent;
      ::close(peer);
    }
  }

  size_t request_;
  size_t reply_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void RequestEntry_Floor(benchmark::State& state) {
  const std::string request = Request();
  const size_t requestBytes = kFrameHeader + request.size();
  const size_t replyBytes = kFrameHeader + sizeof kAnswer - 1;
  RawServer server(requestBytes, replyBytes);
  const std::string payload(requestBytes, 'r');
  std::vector<char> reply(replyBytes);
  for (auto _ : state) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    benchmark::DoNotOptimize(::write(fd, payload.data(), payload.size()));
    size_t got = 0;
    while (got < replyBytes) {
      ssize_t n = ::read(fd, reply.data() + got, replyBytes - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
  }
}

}  // namespace

BENCHMARK(RequestEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(RequestEntry_Floor)->Unit(benchmark::kMicrosecond);
