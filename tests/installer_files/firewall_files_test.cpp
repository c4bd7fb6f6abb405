// The firewall configuration updater, the file finder and the tunnel probe,
// on a temporary instance with a fake firewall daemon and a scripted
// connector.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "installer_files/FirewallConfigFiles.h"
#include "installer_files/WebConsoleRouteHook.h"
#include "platform/firewall/OxFwTunnel.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/OxClock.h"
#include "tests/installer_files/FakeFirewallDaemon.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {
namespace {

class FirewallFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = std::make_unique<TestInstance>();
    home = instance->home;
    savedRoute = oxfwfiles::GetWebConsoleRouteQuery();
    oxclock::ResetSleepStatistics();
  }
  void TearDown() override {
    oxfw::testing::SetConnector(nullptr);
    oxfwfiles::SetWebConsoleRouteQuery(savedRoute);
    instance.reset();
  }

  bool Exists(const std::string& name) const {
    struct stat info;
    return ::stat((home + "/" + name).c_str(), &info) == 0;
  }
  void Make(const std::string& name, const std::string& text = "line\n") const {
    ASSERT_TRUE(WriteFile(home + "/" + name, text));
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

  std::unique_ptr<TestInstance> instance;
  std::string home;
  oxfwfiles::WebConsoleRouteQuery savedRoute = nullptr;
};

// ---- The updater.

TEST_F(FirewallFilesTest, AppendsTheBlockToFWConfigWithOrWithoutATrailingSlash) {
  FakeFirewallDaemon daemon(home, "OK");
  ASSERT_TRUE(daemon.listening());
  for (const std::string& base : {home, home + "/"}) {
    SCOPED_TRACE(base);
    ::unlink((home + "/FWConfig.txt").c_str());
    instance->SetText("Base", "dBASEHOME", base);
    ASSERT_TRUE(UpdateFirewallConfigFiles("[tunnel]\nhost vl"));
    EXPECT_EQ("\n\n[tunnel]\nhost vl", ReadFile(home + "/FWConfig.txt"));
    EXPECT_TRUE(Logged("] 2 Updating file [" + home + "/FWConfig.txt] with [[tunnel]\n\thost vl]"));
  }
  // The file the finder looks for is another one.
  EXPECT_FALSE(Exists("FwConfig.txt"));
  EXPECT_EQ(2u, daemon.Received().size());
  EXPECT_EQ("RELOAD\n", daemon.Received()[0]);
  EXPECT_TRUE(Logged("] 0 Reloaded FW config files"));
}

TEST_F(FirewallFilesTest, EachAppendStartsWithItsOwnTwoLineFeedsAndKeepsTheFileMode) {
  FakeFirewallDaemon daemon(home, "OK");
  Make("FWConfig.txt", "old");
  ASSERT_EQ(0, ::chmod((home + "/FWConfig.txt").c_str(), 0600));
  ASSERT_TRUE(UpdateFirewallConfigFiles("first\n"));
  ASSERT_TRUE(UpdateFirewallConfigFiles("second"));
  EXPECT_EQ("old\n\nfirst\n\n\nsecond", ReadFile(home + "/FWConfig.txt"));
  struct stat info;
  ASSERT_EQ(0, ::stat((home + "/FWConfig.txt").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(FirewallFilesTest, AFailedReloadIsLoggedAndTheBlockStays) {
  struct Case {
    const char* answer;  // nullptr: no daemon at all
    const char* logged;
  };
  const Case cases[] = {
      {nullptr, "Failed to reload FW config files: The firewall daemon is not running"},
      {"busy reading rules", "could not reload its configuration: busy reading rules"},
      {"", "closed the connection without an answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    std::unique_ptr<FakeFirewallDaemon> daemon;
    if (c.answer != nullptr) daemon = std::make_unique<FakeFirewallDaemon>(home, c.answer);
    ASSERT_TRUE(UpdateFirewallConfigFiles("block"));
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Logged("] -1 Failed to reload FW config files: "));
  }
  EXPECT_EQ("\n\nblock\n\nblock\n\nblock", ReadFile(home + "/FWConfig.txt"));
}

TEST_F(FirewallFilesTest, NoBaseDirectoryOrAnUnwritableFileGivesFalse) {
  instance->Delete("Base", "dBASEHOME");
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to get base directory: ["));

  instance->SetText("Base", "dBASEHOME", "");
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to open file []"));

  // A folder that does not exist: the file cannot be opened for appending.
  instance->SetText("Base", "dBASEHOME", home + "/missing");
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to open file [" + home + "/missing/FWConfig.txt]"));
  EXPECT_FALSE(Logged("Failed to write file")) << "nothing was opened, so nothing was written";

  instance->SetText("Base", "dBASEHOME", home);
  ASSERT_EQ(0, ::mkdir((home + "/FWConfig.txt").c_str(), 0700));
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to open file [" + home + "/FWConfig.txt]"));
}

ssize_t RealWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int RealFsync(int fd) { return ::fsync(fd); }
int FailingRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

TEST_F(FirewallFilesTest, AWriteThatFailsLeavesTheOldFileWholeAndGivesFalse) {
  Make("FWConfig.txt", "\n\nfirst");
  const oxfile::testing::Calls failing = {RealWrite, RealFsync, FailingRename};
  oxfile::testing::SetCalls(&failing);
  const bool result = UpdateFirewallConfigFiles("second");
  oxfile::testing::SetCalls(nullptr);
  EXPECT_FALSE(result);
  EXPECT_EQ("\n\nfirst", ReadFile(home + "/FWConfig.txt"));
  EXPECT_TRUE(Logged("] -1 Failed to write file ["));
  EXPECT_FALSE(Logged("Reloaded FW config files"));
}

// ---- The finder.

TEST_F(FirewallFilesTest, TheFinderLooksAtTheTableInOrderAndDeletesOnlyTheFirst) {
  EXPECT_STREQ("FwConfig.txt", FW_FILES[0]);
  EXPECT_STREQ("FwConfigInstall.txt", FW_FILES[1]);
  EXPECT_STREQ("", FW_FILES[2]);

  struct Case {
    const char* name;
    std::vector<std::string> present;
    bool remove;
    bool result;
    std::vector<std::string> remaining;
    const char* logged;
  };
  const Case cases[] = {
      {"none", {}, true, false, {}, "] 2 No FW file is found"},
      {"updater's file only",
       {"FWConfig.txt"},
       true,
       false,
       {"FWConfig.txt"},
       "] 2 No FW file is found"},
      {"install file only",
       {"FwConfigInstall.txt"},
       true,
       true,
       {},
       "] 2 Deleted FW file [HOME/FwConfigInstall.txt]"},
      {"both",
       {"FwConfig.txt", "FwConfigInstall.txt"},
       true,
       true,
       {"FwConfigInstall.txt"},
       "] 2 Deleted FW file [HOME/FwConfig.txt]"},
      {"both, no removal",
       {"FwConfig.txt", "FwConfigInstall.txt"},
       false,
       true,
       {"FwConfig.txt", "FwConfigInstall.txt"},
       "] 2 Found FW file [HOME/FwConfig.txt]"},
      {"install file, no removal",
       {"FwConfigInstall.txt"},
       false,
       true,
       {"FwConfigInstall.txt"},
       "] 2 Found FW file [HOME/FwConfigInstall.txt]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"FwConfig.txt", "FwConfigInstall.txt", "FWConfig.txt"}) {
      ::unlink((home + "/" + name).c_str());
    }
    for (const std::string& name : c.present) Make(name);
    EXPECT_EQ(c.result, GetFWConfigFile(c.remove));
    std::vector<std::string> remaining;
    for (const char* name : {"FwConfig.txt", "FwConfigInstall.txt", "FWConfig.txt"}) {
      if (Exists(name)) remaining.push_back(name);
    }
    EXPECT_EQ(c.remaining, remaining);
    std::string logged = c.logged;
    const size_t at = logged.find("HOME");
    if (at != std::string::npos) logged.replace(at, 4, home);
    EXPECT_TRUE(Logged(logged)) << logged;
  }
  // A look without removal changes nothing.
  Make("FwConfig.txt", "keep");
  EXPECT_TRUE(GetFWConfigFile(false));
  EXPECT_EQ("keep", ReadFile(home + "/FwConfig.txt"));
}

TEST_F(FirewallFilesTest, TheFinderNeedsABaseDirectory) {
  Make("FwConfig.txt");
  instance->SetText("Base", "dBASEHOME", "");
  EXPECT_FALSE(GetFWConfigFile(true));
  EXPECT_TRUE(Logged("] -1 Failed to get base directory: ["));
  instance->Delete("Base", "dBASEHOME");
  EXPECT_FALSE(GetFWConfigFile(false));
  EXPECT_TRUE(Exists("FwConfig.txt"));

  instance->SetText("Base", "dBASEHOME", home + "/");
  EXPECT_TRUE(GetFWConfigFile(false));
  EXPECT_TRUE(Logged("] 2 Found FW file [" + home + "/FwConfig.txt]"));
}

TEST_F(FirewallFilesTest, AFailedDeletionIsLoggedAndStillTrue) {
  // A folder of that name cannot be unlinked, whoever runs the test.
  ASSERT_EQ(0, ::mkdir((home + "/FwConfig.txt").c_str(), 0700));
  EXPECT_TRUE(GetFWConfigFile(true));
  EXPECT_TRUE(
      Logged("] -1 Failed to delete file [" + home + "/FwConfig.txt]: " + std::to_string(EISDIR)));
  EXPECT_TRUE(Exists("FwConfig.txt"));
}

// ---- The tunnel probe.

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

TEST_F(FirewallFilesTest, TheTunnelOpeningOnTheSecondAttemptIsReportedAndClosedWithoutAPause) {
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

TEST_F(FirewallFilesTest, ATunnelThatNeverOpensIsTriedThirtyTimesWithFourteenPauses) {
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

TEST_F(FirewallFilesTest, TheTargetIsBuiltFromTheStoredNamesEvenWhenNoneAreStored) {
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

std::vector<std::string> askedFiles;
bool WebRouteApplies(const std::string& xmlFile) {
  askedFiles.push_back(xmlFile);
  return true;
}
bool WebRouteDoesNotApply(const std::string& xmlFile) {
  askedFiles.push_back(xmlFile);
  return false;
}

TEST_F(FirewallFilesTest, TheWebConsoleRouteIsAskedFirstOnlyWhenTriedAndSet) {
  struct Case {
    const char* name;
    oxfwfiles::WebConsoleRouteQuery hook;
    bool tryWeb;
    const char* xmlFile;
    size_t connects;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"web route applies", WebRouteApplies, true, "/r.xml", 0, {"/r.xml"}},
      {"null file counts as empty", WebRouteApplies, true, nullptr, 0, {""}},
      {"web route does not apply", WebRouteDoesNotApply, true, "/r.xml", 1, {"/r.xml"}},
      {"not tried", WebRouteApplies, false, "/r.xml", 1, {}},
      {"no hook set", nullptr, true, "/r.xml", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    askedFiles.clear();
    oxfwfiles::SetWebConsoleRouteQuery(c.hook);
    ScriptedServer server;
    server.opensAt = 0;
    server.Install();
    const size_t skipped = TimesLogged("] 0 Skip OxSession.");
    EXPECT_TRUE(CheckTunnelToConnect(c.xmlFile, c.tryWeb));
    EXPECT_EQ(c.connects, server.calls.size());
    EXPECT_EQ(c.asked, askedFiles);
    EXPECT_EQ(skipped + (c.connects == 0 ? 1 : 0), TimesLogged("] 0 Skip OxSession."));
  }
}

TEST_F(FirewallFilesTest, TheRequestLayerSetsTheHookWhenTheLibraryLoads) {
  EXPECT_NE(nullptr, savedRoute);
}

}  // namespace
}  // namespace oxtest
