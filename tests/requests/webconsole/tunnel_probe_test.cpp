// The tunnel probe: the web-console route first when asked, then the tunnel
// in pairs of attempts, on a temporary instance with a scripted connector.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/firewall/OxFwTunnel.h"
#include "platform/firewall/OxFwTunnelTestHooks.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "requests/webconsole/TunnelProbe.h"
#include "requests/webconsole/WebConsoleRoute.h"
#include "requests/webconsole/WebConsoleRouteTestHooks.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {
namespace {

class TunnelProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = std::make_unique<TestInstance>();
    oxwebconsole::testing::ForgetWebRouteSwitch();
    oxclock::ResetSleepStatistics();
  }
  void TearDown() override {
    oxfw::testing::SetConnector(nullptr);
    oxwebconsole::testing::ForgetWebRouteSwitch();
    instance.reset();
  }

  bool Logged(const std::string& text) const {
    return instance->InstallLog().find(text) != std::string::npos;
  }
  size_t TimesLogged(const std::string& text) const {
    const std::string log = instance->InstallLog();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  // Lines the web-console route logs with its answer: one per question.
  size_t RouteAnswers() const {
    return TimesLogged("] 2 Use URL [") +
           TimesLogged("] -1 Use OxSession with no XML request provided") +
           TimesLogged("] 2 This is a registered client");
  }

  std::unique_ptr<TestInstance> instance;
};

// A connector that fails until attempt `opensAt` (counted from 0), then gives
// a real socket; it records every call.
struct ScriptedServer {
  int opensAt = -1;  // never
  std::vector<oxfw::testing::ConnectCall> calls;
  int socket = -1;

  void Install() {
    oxfw::testing::SetConnector(
        [this](const oxfw::testing::ConnectCall& call, OxFwConnectError& error) {
          calls.push_back(call);
          if (static_cast<int>(calls.size()) - 1 == opensAt) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
            ::close(pair[1]);
            socket = pair[0];
            return socket;
          }
          error.code = 111;
          error.message = calls.size() % 2 == 0 ? "refused with bypass" : nullptr;
          return -1;
        });
  }
};

TEST_F(TunnelProbeTest, TheTunnelOpeningOnTheSecondAttemptIsReportedAndClosedWithoutAPause) {
  instance->SetText("Velmor", "sVLCLIENTNAME", "vlclient");
  instance->SetText("Velmor", "sVLHOSTNAME", "vl.example");
  ScriptedServer server;
  server.opensAt = 1;
  server.Install();

  EXPECT_TRUE(CheckTunnelToConnect("/no/such/request.xml", false));
  ASSERT_EQ(2u, server.calls.size());
  EXPECT_EQ(0, server.calls[0].bypass);
  EXPECT_EQ(1, server.calls[1].bypass);
  for (const auto& call : server.calls) {
    EXPECT_EQ(MangleHostName("vl.example", "vlclient", 8400, 8401), call.target);
    EXPECT_EQ(0, call.addressFamily);
    EXPECT_EQ(8400, call.directPort);
    EXPECT_EQ(8400, call.tunnelPort);
    EXPECT_EQ(30, call.timeoutSeconds);
  }
  EXPECT_EQ(0, oxclock::SleepCount());
  EXPECT_TRUE(
      Logged("] 0 The tunnel to VL is up with socket [" + std::to_string(server.socket) + "]."));
  EXPECT_EQ(-1, ::fcntl(server.socket, F_GETFD)) << "the socket is closed";
}

TEST_F(TunnelProbeTest, ATunnelThatNeverOpensIsTriedThirtyTimesWithFourteenPauses) {
  ScriptedServer server;
  server.Install();
  EXPECT_FALSE(CheckTunnelToConnect("/no/such/request.xml", false));
  ASSERT_EQ(30u, server.calls.size());
  for (size_t i = 0; i < server.calls.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i % 2), server.calls[i].bypass) << i;
  }
  EXPECT_EQ(14, oxclock::SleepCount());
  EXPECT_EQ(14 * 30000, oxclock::SleptMilliseconds());
  EXPECT_TRUE(
      Logged("] -1 The tunnel to VL with bypassFW flag [Yes] is not ready with error code "
             "[111]: refused with bypass"));
}

TEST_F(TunnelProbeTest, TheTargetIsBuiltFromTheStoredNamesEvenWhenNoneAreStored) {
  struct Case {
    const char* client;  // nullptr: not stored
    const char* host;
    std::string target;
  };
  const Case cases[] = {
      {nullptr, nullptr, MangleHostName("", "", 8400, 8401)},
      {"", "vl.example", MangleHostName("vl.example", "vl.example", 8400, 8401)},
      {"vlclient", nullptr, MangleHostName("", "vlclient", 8400, 8401)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    instance->Delete("Velmor", "sVLCLIENTNAME");
    instance->Delete("Velmor", "sVLHOSTNAME");
    if (c.client != nullptr) instance->SetText("Velmor", "sVLCLIENTNAME", c.client);
    if (c.host != nullptr) instance->SetText("Velmor", "sVLHOSTNAME", c.host);
    ScriptedServer server;
    server.opensAt = 0;
    server.Install();
    EXPECT_TRUE(CheckTunnelToConnect("", false));
    ASSERT_EQ(1u, server.calls.size());
    EXPECT_EQ(c.target, server.calls[0].target);
  }
}

TEST_F(TunnelProbeTest, TheWebConsoleRouteIsAskedFirstOnlyWhenTried) {
  // The web route applies to a client that is not registered and whose
  // request names a web-console URL.
  const std::string file = instance->base + "/request.xml";
  ASSERT_TRUE(WriteFile(file,
                        "<OXInstallManager_ClientSetup operationType=\"0\" requestType=\"1\">"
                        "<VelmorInfo connectionURL=\"https://vl.example/webconsole/\"/>"
                        "</OXInstallManager_ClientSetup>"));
  struct Case {
    const char* name;
    bool registered;
    bool tryWeb;
    const char* xmlFile;  // nullptr: no file
    size_t connects;
    const char* asked;  // a line the route logs when it was asked (nullptr: not asked)
  };
  const Case cases[] = {
      {"web route applies", false, true, file.c_str(), 0, "] 2 Use URL ["},
      {"null file counts as empty", false, true, nullptr, 1,
       "] -1 Use OxSession with no XML request provided"},
      {"web route does not apply", true, true, file.c_str(), 1, "] 2 This is a registered client"},
      {"not tried", false, false, file.c_str(), 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    instance->SetNumber("Session", "nChatterFlag", c.registered ? 0 : 1);
    ScriptedServer server;
    server.opensAt = 0;
    server.Install();
    const size_t skipped = TimesLogged("] 0 Skip OxSession.");
    const size_t answers = RouteAnswers();
    EXPECT_TRUE(CheckTunnelToConnect(c.xmlFile, c.tryWeb));
    EXPECT_EQ(c.connects, server.calls.size());
    if (c.asked != nullptr) {
      EXPECT_TRUE(Logged(c.asked));
    }
    EXPECT_EQ(answers + (c.asked != nullptr ? 1 : 0), RouteAnswers());
    EXPECT_EQ(skipped + (c.connects == 0 ? 1 : 0), TimesLogged("] 0 Skip OxSession."));
  }
}

}  // namespace
}  // namespace oxtest
