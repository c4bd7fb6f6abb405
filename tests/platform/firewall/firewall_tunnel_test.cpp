// Tunnel targets and the real connect of the firewall layer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/firewall/OxFwTunnel.h"
#include "platform/firewall/OxFwTunnelTestHooks.h"

namespace {

// A listening socket on 127.0.0.1 at a free port.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 4) == 0) {
      socklen_t length = sizeof address;
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
      port_ = ntohs(address.sin_port);
    }
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(FirewallTunnelTest, TargetsCarryNamesAndPortsAndReadBack) {
  EXPECT_EQ("vl.example*vl*8400*8401", MangleHostName("vl.example", "vl", 8400, 8401));
  EXPECT_EQ("**8400*8401", MangleHostName("", "", 8400, 8401));
  EXPECT_EQ("**8400*8401", MangleHostName(nullptr, nullptr, 8400, 8401));

  // Names holding the separator or the escape character survive the trip.
  const std::string target = MangleHostName("a*b%2A", "c%", 1, 65535);
  OxFwTarget parts;
  ASSERT_TRUE(UnmangleHostName(target, &parts)) << target;
  EXPECT_EQ("a*b%2A", parts.hostName);
  EXPECT_EQ("c%", parts.clientName);
  EXPECT_EQ(1, parts.port);
  EXPECT_EQ(65535, parts.secondPort);

  for (const char* bad : {"", "host", "h*c*8400", "h*c*8400*8401*x", "h*c*0*1", "h*c*70000*1",
                          "h*c*84a0*1", "h%zz*c*1*1", "h%2*c*1*1"}) {
    EXPECT_FALSE(UnmangleHostName(bad, &parts)) << bad;
  }
  // No text MangleHostName builds holds a NUL byte, so a name with one is
  // refused rather than cut short.
  using namespace std::string_literals;
  for (const std::string& bad : {"h\0x*c*1*1"s, "h*c\0*1*1"s, "\0*c*1*1"s}) {
    EXPECT_FALSE(UnmangleHostName(bad, &parts)) << bad.size();
  }
}

TEST(FirewallTunnelTest, ConnectsToTheDirectOrTheTunnelPort) {
  Listener listener;
  ASSERT_NE(0, listener.port());
  const std::string target = MangleHostName("127.0.0.1", "vl", 8400, 8401);
  OxFwConnectError error{0, nullptr};

  int direct = oxfw_connect(0, 0, target.c_str(), listener.port(), 1, 30, 1, error);
  ASSERT_GE(direct, 0) << (error.message != nullptr ? error.message : "");
  EXPECT_EQ(0, RYNET_close(direct));
  EXPECT_EQ(-1, ::fcntl(direct, F_GETFD)) << "closed";

  int tunnel = oxfw_connect(AF_INET, 0, target.c_str(), 1, listener.port(), 30, 0, error);
  ASSERT_GE(tunnel, 0);
  EXPECT_EQ(0, RYNET_close(tunnel));

  // No host name: the client name names the server.
  const std::string byClient = MangleHostName("", "127.0.0.1", 8400, 8401);
  int fallback = oxfw_connect(0, 0, byClient.c_str(), listener.port(), 1, 30, 1, error);
  ASSERT_GE(fallback, 0);
  EXPECT_EQ(0, RYNET_close(fallback));
}

TEST(FirewallTunnelTest, FailuresFillTheErrorRecord) {
  int port = 0;
  {
    Listener gone;
    port = gone.port();
  }
  struct Case {
    std::string target;
    int expectedCode;
  };
  const Case cases[] = {
      {MangleHostName("127.0.0.1", "", 8400, 8401), ECONNREFUSED},
      {"not a target", EINVAL},
      {MangleHostName("", "", 8400, 8401), EDESTADDRREQ},
  };
  for (const Case& c : cases) {
    OxFwConnectError error{0, nullptr};
    EXPECT_EQ(-1, oxfw_connect(0, 0, c.target.c_str(), port, port, 30, 1, error)) << c.target;
    EXPECT_EQ(c.expectedCode, error.code) << c.target;
    ASSERT_NE(nullptr, error.message);
    EXPECT_NE('\0', error.message[0]);
  }
  OxFwConnectError error{0, nullptr};
  EXPECT_EQ(-1, oxfw_connect(0, 0, nullptr, port, port, 30, 1, error));
  EXPECT_EQ(-1, RYNET_close(-1));
}

TEST(FirewallTunnelTest, AReplacedConnectorSeesTheCallAndIsRemovedAgain) {
  oxfw::testing::ConnectCall seen{};
  oxfw::testing::SetConnector([&](const oxfw::testing::ConnectCall& call, OxFwConnectError& e) {
    seen = call;
    e.code = 7;
    e.message = "scripted";
    return -1;
  });
  OxFwConnectError error{0, nullptr};
  EXPECT_EQ(-1, oxfw_connect(0, 0, "h*c*8400*8401", 8400, 8400, 0, 1, error));
  oxfw::testing::SetConnector(nullptr);
  EXPECT_EQ("h*c*8400*8401", seen.target);
  EXPECT_EQ(30, seen.timeoutSeconds) << "a bound of 0 means the default";
  EXPECT_EQ(1, seen.bypass);
  EXPECT_EQ(7, error.code);

  // Restored: a malformed target fails in the real connect.
  EXPECT_EQ(-1, oxfw_connect(0, 0, "x", 1, 1, 30, 0, error));
  EXPECT_EQ(EINVAL, error.code);
}

}  // namespace
