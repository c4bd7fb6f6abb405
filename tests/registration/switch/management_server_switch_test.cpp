#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "registration/client/OXInstallClient.h"
#include "registration/switch/ManagementServerSwitch.h"
#include "registration/switch/ManagementServerSwitchCalls.h"
#include "tests/registration/RegistrationFixture.h"
#include "tests/support/KillDriver.h"

namespace oxtest {
namespace {

using OXInstallManager::ClientSetup;

struct Free {
  void operator()(ClientSetup* m) const { FreeMessageObject(m); }
};
using Message = std::unique_ptr<ClientSetup, Free>;

Message Parse(const std::string& xml) {
  Message m(new ClientSetup());
  std::string error;
  EXPECT_EQ(0, ConvertStringToClientSetup(xml, m.get(), error)) << error;
  return m;
}

// A message naming a Velmor, with an optional firewall block and client.
std::string Named(const std::string& client, const std::string& host, const std::string& block = "",
                  const std::string& ownClient = "c1") {
  std::string xml =
      "<OXInstallManager_ClientSetup operationType=\"36\"><VelmorInfo><VelmorHostInfo";
  if (!client.empty()) xml += " clientName=\"" + client + "\"";
  if (!host.empty()) xml += " hostName=\"" + host + "\"";
  xml += "/></VelmorInfo>";
  if (!block.empty()) {
    xml += "<installFlags><firewallInstall firewallConfigBlock=\"" + block + "\"/></installFlags>";
  }
  xml += "<clientComposition><clientInfo><client><clientEntity clientName=\"" + ownClient +
         "\"/></client></clientInfo></clientComposition></OXInstallManager_ClientSetup>";
  return xml;
}

class ManagementServerSwitchTest : public RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    saved = oxswitch::Calls();
    ASSERT_EQ(0, ::mkdir((home + "/temp").c_str(), 0755));
    preImage = home + "/temp/PreImageModeFile.xml";
    auto& calls = oxswitch::Calls();
    calls.sendAsyncRequest = [this](long long type, bool reregister) {
      sends.emplace_back(type, reregister);
      return sendResult;
    };
    calls.changeClientNameInFiles = [this](const std::string& from, const std::string& to) {
      renames.push_back(from + "->" + to);
    };
    calls.updateFirewallConfigFiles = [this](const std::string& block) {
      blocks.push_back(block);
      return firewallResult;
    };
    calls.getFirewallConfigFile = [this](bool remove) {
      lookups.push_back(remove);
      return true;
    };
    calls.updateConsoleServerName = [](const std::string&, const std::string&) { return 1; };
  }
  void TearDown() override {
    oxswitch::Calls() = saved;
    RegistrationFixture::TearDown();
  }
  void StoreVelmor(const std::string& client, const std::string& host) {
    SetText("Velmor", "sVLCLIENTNAME", client);
    SetText("Velmor", "sVLHOSTNAME", host);
  }
  // The firewall daemon's name change and the firewall updater for real, on
  // files that name Velmor vl1, and a pre-image request naming it too.
  void UseRealFirewallFiles() {
    oxswitch::Calls().changeClientNameInFiles = saved.changeClientNameInFiles;
    oxswitch::Calls().updateFirewallConfigFiles = saved.updateFirewallConfigFiles;
    SetText("Base", "dBASEHOME", home);
    StoreVelmor("vl1", "vl1.example");
    ASSERT_TRUE(WriteFile(home + "/FwConfig.txt", "vl1 8400\nvl1.example 8401\n"));
    ASSERT_TRUE(WriteFile(home + "/FwConfigInstall.txt", "vl1.example install\n"));
    ASSERT_TRUE(WriteFile(preImage, "<OXInstallManager_ClientSetup hostName=\"vl1.example\"/>"));
  }
  // A switch with a message that names no Velmor: it changes nothing itself,
  // but finishes or undoes what a killed one left.
  void SwitchToNoVelmor() {
    Message m = Parse(Named("", ""));
    (void)NeedToRegisterToDifferentVL(m.get(), NEED_REGISTER_FIREWALL_ONLY);
  }
  // Everything a switch or a move may change, and their records.
  std::map<std::string, std::string> State() const {
    struct stat info {};
    const bool appended = ::stat((home + "/FWConfig.txt").c_str(), &info) == 0;
    std::string record;
    const bool pending =
        OXPlatformInfo(kInstance).getString("Velmor", "sVLSwitchPending", &record) == 1;
    return {{"client", GetText("Velmor", "sVLCLIENTNAME")},
            {"host", GetText("Velmor", "sVLHOSTNAME")},
            {"pre-image", ReadFile(preImage)},
            {"FwConfig.txt", ReadFile(home + "/FwConfig.txt")},
            {"FwConfigInstall.txt", ReadFile(home + "/FwConfigInstall.txt")},
            {"FWConfig.txt", appended ? ReadFile(home + "/FWConfig.txt") : "none"},
            {"undo record",
             ::stat((home + "/temp/ServerSwitchUndo").c_str(), &info) == 0 ? "exists" : "none"},
            {"switch record", pending ? "exists" : "none"}};
  }

  oxswitch::SwitchCalls saved;
  std::string preImage;
  std::vector<std::pair<long long, bool>> sends;
  std::vector<std::string> renames, blocks;
  std::vector<bool> lookups;
  int sendResult = 0;
  bool firewallResult = true;
  std::map<std::string, std::string> before;
};

TEST_F(ManagementServerSwitchTest, NoMoveCases) {
  struct Case {
    const char* name;
    std::string storedClient, storedHost, client, host;
    int result;
    std::vector<std::string> renames;
  } cases[] = {
      {"first assignment",
       "@@VELMOR@@",
       "@@VELMOR@@",
       "vl2",
       "vl2.example",
       1,
       {"@@VELMOR@@->vl2", "@@VELMOR@@->vl2.example"}},
      {"host in another letter case", "vl1", "VL1.Example", "vl1", "vl1.example", 1, {}},
      {"no names in the message", "vl1", "vl1.example", "", "", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renames.clear();
    StoreVelmor(c.storedClient, c.storedHost);
    Message m = Parse(Named(c.client, c.host));
    EXPECT_EQ(c.result, NeedToRegisterToDifferentVL(m.get(), NEED_REGISTER_SEND_REQUEST));
    EXPECT_EQ(c.renames, renames);
    EXPECT_TRUE(ReadFile(preImage).empty()) << "no pre-image request for a non-move";
    EXPECT_TRUE(sends.empty());
  }
  // The first assignment stored the new names.
  StoreVelmor("@@VELMOR@@", "@@VELMOR@@");
  Message m = Parse(Named("vl2", "vl2.example"));
  NeedToRegisterToDifferentVL(m.get(), 0);
  EXPECT_EQ("vl2", GetText("Velmor", "sVLCLIENTNAME"));
  EXPECT_EQ("vl2.example", GetText("Velmor", "sVLHOSTNAME"));
}

TEST_F(ManagementServerSwitchTest, MoveSavesThePreImageRequestOwnerOnlyAndSendsIt) {
  StoreVelmor("vl1", "vl1.example");
  SetText("JavaGUI", "dHOME", home);
  Message m = Parse(Named("vl2", "vl2.example", "in #ClientName# out #ClientName#", "node7"));
  EXPECT_EQ(0, NeedToRegisterToDifferentVL(m.get(), NEED_REGISTER_SEND_REQUEST));

  EXPECT_EQ((std::vector<std::pair<long long, bool>>{{1, false}}), sends);
  EXPECT_EQ((std::vector<std::string>{"vl1->vl2", "vl1.example->vl2.example"}), renames);
  EXPECT_EQ((std::vector<std::string>{"in node7 out node7"}), blocks);
  struct stat st {};
  ASSERT_EQ(0, ::stat(preImage.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  Message saved = Parse(ReadFile(preImage));
  EXPECT_EQ(0, oxmsg::GetInt(*saved, ClientSetup::operationType));
  EXPECT_NE(std::string::npos, ReadFile(preImage).find("vl2.example"));
  EXPECT_NE(std::string::npos,
            InstallLog().find("Console server name is updated to [vl2.example]"));
}

TEST_F(ManagementServerSwitchTest, MoveOutcomesByFlagsAndCollaborators) {
  struct Case {
    const char* name;
    unsigned long flags;
    int sendResult;
    bool firewallResult;
    int result;
    std::vector<std::pair<long long, bool>> sends;
  } cases[] = {
      {"no send bit: saved only", 0, 0, true, 0, {}},
      {"re-register sends without bit 1", NEED_REGISTER_REREGISTER, 0, true, 0, {{1, true}}},
      {"a failed send", NEED_REGISTER_SEND_REQUEST, -1, true, -1, {{1, false}}},
      {"firewall files not written: nothing sent", NEED_REGISTER_SEND_REQUEST, 0, false, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sends.clear();
    sendResult = c.sendResult;
    firewallResult = c.firewallResult;
    StoreVelmor("vl1", "vl1.example");
    Message m = Parse(Named("vl2", "vl2.example", "block"));
    EXPECT_EQ(c.result, NeedToRegisterToDifferentVL(m.get(), c.flags));
    EXPECT_EQ(c.sends, sends);
    EXPECT_FALSE(ReadFile(preImage).empty());
  }
}

TEST_F(ManagementServerSwitchTest, FirewallOnlyMode) {
  struct Case {
    const char* name;
    std::string host, block;
    bool firewallResult;
    int result;
  } cases[] = {
      {"block, host unchanged", "vl1.example", "b1 #ClientName#", true, 2},
      {"block that cannot be reloaded", "vl1.example", "b2", false, -20},
      {"no block, host unchanged", "vl1.example", "", true, 0},
      {"no block, host moved", "vl2.example", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    blocks.clear();
    firewallResult = c.firewallResult;
    StoreVelmor("vl1", "vl1.example");
    Message m = Parse(Named("vl1", c.host, c.block));
    EXPECT_EQ(c.result, NeedToRegisterToDifferentVL(m.get(), NEED_REGISTER_FIREWALL_ONLY));
    // The block goes to the firewall unchanged, and nothing is sent or saved.
    EXPECT_EQ(c.block.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.block},
              blocks);
    EXPECT_TRUE(sends.empty());
    EXPECT_TRUE(ReadFile(preImage).empty());
  }
}

TEST_F(ManagementServerSwitchTest, ClearEmptiesTheNamesAndRemovesTheFirewallFile) {
  StoreVelmor("vl1", "vl1.example");
  EXPECT_TRUE(ClearVLConnectionInfo());
  OXPlatformInfo registry(kInstance);
  std::string client = "x", host = "x";
  EXPECT_EQ(1, registry.getString("Velmor", "sVLCLIENTNAME", &client));
  EXPECT_EQ(1, registry.getString("Velmor", "sVLHOSTNAME", &host));
  EXPECT_EQ("", client);
  EXPECT_EQ("", host);
  EXPECT_EQ(std::vector<bool>{true}, lookups);
}

class RegisterToNewVelmorTest : public ManagementServerSwitchTest {
 protected:
  void SetUp() override {
    ManagementServerSwitchTest::SetUp();
    SetText("", "sPhysicalNodeName", "c1");
    SetText("Machines/c1", "sHOSTNAME", "c1.example");
    SetNumber("Installer/Subsystems/1002", "nBITS", 64);
    SetNumber("Base", "nPLATTYPE", 4);
    SetText("Base", "sVERSION", "11.0(BUILD80)");
  }
  // The reply's error code and text.
  static std::pair<long long, std::string> Reply(OXInstallClient& client) {
    auto& error = oxmsg::Object<OXInstallManager::SIMError>(*client.GetClientSetup(),
                                                            ClientSetup::SimError, false);
    return {oxmsg::GetInt(error, OXInstallManager::SIMError::ErrorCode),
            oxmsg::GetText(error, OXInstallManager::SIMError::ErrorString)};
  }
  struct Run {
    bool result;
    std::pair<long long, std::string> reply;
  };
  Run Move(const std::string& xml) {
    Message request = Parse(xml);
    OXInstallClient client;
    Run run{client.RegisterClientToNewHV(request.get()), Reply(client)};
    FreeMessageObject(client.GetClientSetup());
    return run;
  }
};

TEST_F(RegisterToNewVelmorTest, Outcomes) {
  struct Case {
    const char* name;
    unsigned long platformType;
    std::string storedHost;
    int sendResult;
    std::string xml;
    bool result;
    long long code;
    std::string reason;
    std::string hostAfter;
    unsigned long autoRegister;
  } cases[] = {
      {"moved", 4, "vl1.example", 0, Named("vl2", "vl2.example"), true, 0, "", "vl2.example", 2},
      {"on the Velmor itself", 5, "vl1.example", 0, Named("vl2", "vl2.example"), false, -1,
       "It's not a valid request to register VL to anopther VL", "vl1.example", 1},
      {"no client in the request", 4, "vl1.example", 0,
       "<OXInstallManager_ClientSetup operationType=\"39\"/>", false, -1,
       "Client is missing in the request", "vl1.example", 1},
      {"names still unassigned", 4, "@@VELMOR@@", 0, Named("vl2", "vl2.example"), false, 1,
       "No different VL name is provided as destination", "vl2.example", 1},
      {"the send failed: names rolled back", 4, "vl1.example", -1, Named("vl2", "vl2.example"),
       false, -1, "Failed to register to destination VL", "vl1.example", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sends.clear();
    sendResult = c.sendResult;
    SetNumber("Base", "nPLATTYPE", c.platformType);
    SetNumber("Session", "nAutoRegister", 1);
    StoreVelmor(c.storedHost == "@@VELMOR@@" ? "@@VELMOR@@" : "vl1", c.storedHost);
    Run run = Move(c.xml);
    EXPECT_EQ(c.result, run.result);
    EXPECT_EQ(c.code, run.reply.first);
    EXPECT_EQ(c.reason, run.reply.second);
    EXPECT_EQ(c.hostAfter, GetText("Velmor", "sVLHOSTNAME"));
    EXPECT_EQ(std::to_string(c.autoRegister), GetText("Session", "nAutoRegister"));
  }
}

TEST_F(RegisterToNewVelmorTest, TheSentRequestCarriesPackagesAndTheBuiltInCertificateFlag) {
  StoreVelmor("vl1", "vl1.example");
  ASSERT_TRUE(Move(Named("vl2", "vl2.example")).result);
  ASSERT_EQ((std::vector<std::pair<long long, bool>>{{1, true}}), sends);
  Message saved = Parse(ReadFile(preImage));
  EXPECT_EQ(1, oxmsg::GetInt(*saved, ClientSetup::requestType));
  EXPECT_NE(0, oxmsg::GetInt(*saved, ClientSetup::requestFlags) & 0x1000);
  EXPECT_NE(std::string::npos, ReadFile(preImage).find("packageIdentifier=\"1002\""))
      << ReadFile(preImage);
}

// The switch of the answer path (no roll-back) with the real firewall
// files: a kill at any of its writes leaves the Velmor it came from, or is
// finished by the next call to the new one, the block appended once.
class AnswerSwitchKillTest : public ManagementServerSwitchTest {
 protected:
  void SetUp() override {
    ManagementServerSwitchTest::SetUp();
    UseRealFirewallFiles();
    before = State();
  }
  int Switch() {
    Message m = Parse(Named("vl2", "vl2.example", "vl2.example 8400 #ClientName#"));
    return NeedToRegisterToDifferentVL(m.get(), NEED_REGISTER_SEND_REQUEST);
  }
  // The next call, by turns the switch itself with a message that names no
  // Velmor, or the next answer (none: the helper wrote no file); neither
  // changes anything itself.
  void Next(int n) {
    if (n % 2 == 1) {
      SwitchToNoVelmor();
      return;
    }
    SetText("", "sPhysicalNodeName", "c1");
    OXInstallClient client;
    bool restart = false;
    EXPECT_FALSE(client.ProcessClientInstallResponse(nullptr, false, false, restart));
    FreeMessageObject(client.GetClientSetup());
  }
};

TEST_F(AnswerSwitchKillTest, AKillAtAnyWriteLeavesOneVelmorAfterTheNextCall) {
  if (!KillDriverSupported()) GTEST_SKIP() << "no kill driver on this machine";
  ASSERT_EQ(0, Switch());
  const std::map<std::string, std::string> after = State();
  EXPECT_EQ("\n\nvl2.example 8400 c1", after.at("FWConfig.txt"));
  EXPECT_EQ("none", after.at("switch record"));
  const int mostKills = 200;
  int n = 1;
  for (; n <= mostKills; ++n) {
    TearDown();
    SetUp();
    SCOPED_TRACE("killed before change " + std::to_string(n));
    const KillOutcome outcome = RunAndKillBeforeChange(n, [this] { (void)Switch(); });
    ASSERT_NE(KillOutcome::kFailed, outcome);
    Next(n);
    const std::map<std::string, std::string> state = State();
    EXPECT_TRUE(state == before || state == after)
        << "client " << state.at("client") << ", host " << state.at("host") << ", FwConfig.txt "
        << state.at("FwConfig.txt") << ", FWConfig.txt " << state.at("FWConfig.txt");
    if (outcome == KillOutcome::kFinished) break;
  }
  EXPECT_LE(n, mostKills) << "the switch never finished";
  EXPECT_GT(n, 5) << "the driver stopped too few writes";
}

// A move to a Velmor that refuses, with the real firewall files: whatever
// it changed is put back, also after a kill at any of its writes.
class RefusedMoveTest : public RegisterToNewVelmorTest {
 protected:
  void SetUp() override {
    RegisterToNewVelmorTest::SetUp();
    sendResult = -1;
    UseRealFirewallFiles();
    before = State();
  }

  bool MoveAway() {
    return Move(Named("vl2", "vl2.example", "vl2.example 8400 #ClientName#")).result;
  }
};

TEST_F(RefusedMoveTest, RestoresNamesPreImageRequestAndFirewallFiles) {
  EXPECT_FALSE(MoveAway());
  EXPECT_EQ(before, State());
}

TEST_F(RefusedMoveTest, AKillAtAnyWriteIsUndoneByTheNextMove) {
  if (!KillDriverSupported()) GTEST_SKIP() << "no kill driver on this machine";
  // More writes than a move makes: the loop ends when one runs to its end.
  const int mostKills = 200;
  int n = 1;
  for (; n <= mostKills; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    const KillOutcome outcome = RunAndKillBeforeChange(n, [this] { (void)MoveAway(); });
    ASSERT_NE(KillOutcome::kFailed, outcome);
    if (outcome == KillOutcome::kFinished) {
      EXPECT_EQ(before, State());
      break;
    }
    // Every other time a switch of the answer path comes first: it must undo
    // the killed move, not finish the switch inside it.
    if (n % 2 == 0) {
      SwitchToNoVelmor();
      EXPECT_EQ(before, State());
    }
    // The next move starts from the state found before the killed one and,
    // refused too, leaves it.
    EXPECT_FALSE(MoveAway());
    EXPECT_EQ(before, State());
    TearDown();
    SetUp();
  }
  EXPECT_LE(n, mostKills) << "the move never finished";
  EXPECT_GT(n, 5) << "the driver stopped too few writes";
}

}  // namespace
}  // namespace oxtest
