#include <list>
#include <string>
#include <vector>

#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "requests/sync/ClientSynchronisation.h"
#include "tests/requests/transport/TransportTestInstance.h"

namespace oxtest {
namespace {

// Pasted into a single-quoted printf format in the detection script, so it must hold no percent
// sign, single quote or backslash.
const char kDetectOutput[] =
    "Linux\nDebian\nUnix\n12.5\n6.1.0-build\nDebian GNU/Linux 12\nx86_64\n";

class ClientSynchronisationTest : public TransportTestInstance {
 protected:
  void SetUp() override {
    TransportTestInstance::SetUp();
    // The script fails for any first argument but -osinfo, so a call of another kind would get no
    // data.
    ASSERT_TRUE(WriteFile(root + "/detect", "[ \"$1\" = -osinfo ] || exit 1\nprintf '" +
                                                std::string(kDetectOutput) + "'\n"));
    ::setenv("OX_DETECT_SCRIPT_PRIMARY", (root + "/detect").c_str(), 1);
    ::setenv("OX_DETECT_SCRIPT_LOCAL", (root + "/none").c_str(), 1);
    SetPlatformType(4);
    SetRegistryString("", "sPhysicalNodeName", "c1");
    SetRegistryString("Machines/c1", "sHOSTNAME", "c1.example");
    SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
    // The two package numbers, 1002 and 20, add up to 1022, the fingerprint that the tests below
    // expect. Another package seeded here would change it.
    SetRegistryNumber("Installer/Subsystems/1002", "nBITS", 64);
    SetRegistryNumber("Installer/Subsystems/20", "nBITS", 64);
    SetRegistryString("Base", "sVERSION", "11.0(BUILD80)");
    ASSERT_TRUE(StartVelmor());
    // reply is read when a request arrives, so a test can change the answer between two calls by
    // assigning the member.
    velmor->SetAnswerer([this](const VelmorRequest&) { return VelmorReply::AnswerWith(reply); });
    oxclock::UseVirtualTime(true);
    // Sleeps counted before this point are dropped, so a test's counts start at zero.
    oxclock::ResetSleepStatistics();
  }
  void TearDown() override {
    // Virtual time and the environment variables belong to the process and would otherwise carry
    // over into later tests.
    oxclock::UseVirtualTime(false);
    ::unsetenv("OX_DETECT_SCRIPT_PRIMARY");
    ::unsetenv("OX_DETECT_SCRIPT_LOCAL");
    TransportTestInstance::TearDown();
  }
  std::string Get(const char* key, const char* name) {
    OXPlatformInfo registry;
    // Stays in place when getString stores nothing, which tells a missing field from an empty one.
    std::string value = "(missing)";
    registry.getString(key, name, &value);
    return value;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }
  std::string reply = kGoodAnswer;
};

TEST_F(ClientSynchronisationTest, PackagesAreSentOnlyWhenTheirFingerprintChanged) {
  struct Case {
    const char* name;
    std::string stored;  // "" = missing
    std::string answer;
    bool sent;
    std::string storedAfter;
  } cases[] = {
      {"missing: forced", "", kGoodAnswer, true, "1022"},
      {"zero: forced", "0", kGoodAnswer, true, "1022"},
      {"not a number: forced", "12abc", kGoodAnswer, true, "1022"},
      {"switched off", "-1", kGoodAnswer, false, "-1"},
      {"unchanged", "1022", kGoodAnswer, false, "1022"},
      {"changed", "1002", kGoodAnswer, true, "1022"},
      {"changed, refused: nothing stored", "1002",
       "<OXInstallManager_ClientSetup><SimError ErrorCode=\"7\"/></OXInstallManager_ClientSetup>",
       true, "1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OXPlatformInfo registry;
    (void)registry.delRegField("Installer/Subsystems", "nPackageSum");  // absent in some cases
    if (!c.stored.empty()) SetRegistryString("Installer/Subsystems", "nPackageSum", c.stored);
    reply = c.answer;
    const std::size_t before = velmor->Requests().size();
    EXPECT_EQ(0, SynchInstalledPackages());
    const auto requests = velmor->Requests();
    ASSERT_EQ(before + (c.sent ? 1 : 0), requests.size());
    if (c.sent) {
      EXPECT_NE(std::string::npos, requests.back().xml.find("operationType=\"16\""));
      EXPECT_NE(std::string::npos, requests.back().xml.find("packageIdentifier=\"1002\""));
    }
    EXPECT_EQ(c.storedAfter, Get("Installer/Subsystems", "nPackageSum"));
  }
}

TEST_F(ClientSynchronisationTest, OnTheVelmorPackagesAreAlwaysSentAndNeverRecorded) {
  SetPlatformType(1);
  // 1022 is also the current sum, with which a client would send nothing (the "unchanged" case
  // above).
  SetRegistryString("Installer/Subsystems", "nPackageSum", "1022");
  EXPECT_EQ(0, SynchInstalledPackages());
  EXPECT_NE(std::string::npos, LogText().find("Sending client/package information to VL"));
  EXPECT_EQ("1022", Get("Installer/Subsystems", "nPackageSum"));
}

TEST_F(ClientSynchronisationTest, PackageReportWaitsForAPendingPreImageRegistration) {
  SetRegistryNumber("Session", "nAutoRegister", 1);
  EXPECT_EQ(0, SynchInstalledPackages());
  // The flag stays 1, so the wait runs to its limit: 19 sleeps of 30 seconds, 570000 ms or nine
  // and a half minutes. The call then goes on with the report and still returns 0.
  EXPECT_EQ(19, oxclock::SleepCount());
  EXPECT_EQ(19 * 30000, oxclock::SleptMilliseconds());
  EXPECT_NE(std::string::npos,
            LogText().find("Continue to package syncup request with nAutoRegister [1]."));

  // The registration finishing during the wait ends it.
  oxclock::ResetSleepStatistics();
  // 0 forces a report again, whatever the first call stored.
  SetRegistryString("Installer/Subsystems", "nPackageSum", "0");
  int sleeps = 0;
  oxclock::SetSleepObserver([&](int64_t) {
    // Clears the flag during the third sleep; the next look at it ends the wait, so the count
    // stops at 3 instead of 19.
    if (++sleeps == 3) SetRegistryNumber("Session", "nAutoRegister", 0);
  });
  EXPECT_EQ(0, SynchInstalledPackages());
  // The observer refers to the local counter sleeps and must be gone before that goes out of
  // scope.
  oxclock::SetSleepObserver({});
  EXPECT_EQ(3, oxclock::SleepCount());
}

TEST_F(ClientSynchronisationTest, ClientInfoIsSentWhenChangedOrOverwritten) {
  EXPECT_EQ(0, SynchClientInfo(false));
  ASSERT_EQ(1u, velmor->Requests().size());
  EXPECT_NE(std::string::npos, velmor->Requests()[0].xml.find("operationType=\"21\""));
  const std::string reported = Get("Base", "sOS_VER");
  EXPECT_NE("(missing)", reported);

  // Reported once: the same state sends nothing.
  EXPECT_EQ(0, SynchClientInfo(false));
  EXPECT_EQ(1u, velmor->Requests().size());

  // Two more clients and overwrite: three compositions, all overwriting.
  SetRegistryString("Machines/c2", "sHOSTNAME", "c2.example");
  // This client has no sHOSTNAME, so its host name falls back to the client name, as checked
  // below.
  SetRegistryString("Machines/c3", "sGUID", "G3");
  EXPECT_EQ(0, SynchClientInfo(true));
  // One more request, not three: all the clients travel together as compositions of a single one.
  ASSERT_EQ(2u, velmor->Requests().size());
  const std::string xml = velmor->Requests()[1].xml;
  EXPECT_EQ(3, Count(xml, "overwriteClientInfo=\"1\"")) << xml;
  EXPECT_NE(std::string::npos, xml.find("clientName=\"c2\" hostName=\"c2.example\"")) << xml;
  EXPECT_NE(std::string::npos, xml.find("clientName=\"c3\" hostName=\"c3\"")) << xml;

  // Without a good answer nothing is recorded.
  SetRegistryString("Base", "sOS_VER", "older");
  // A SimError without an ErrorCode is not taken for success. Unlike the package report, the call
  // then returns -1, and the differing value "older" stays, so the state still counts as changed.
  reply = "<OXInstallManager_ClientSetup><SimError/></OXInstallManager_ClientSetup>";
  EXPECT_EQ(-1, SynchClientInfo(false));
  EXPECT_EQ("older", Get("Base", "sOS_VER"));
}

TEST_F(ClientSynchronisationTest, ClientListFilteredByFamily) {
  reply =
      "<OXInstallManager_ClientSetup><SimError ErrorCode=\"0\"/>"
      "<clientComposition><clientInfo><client><clientEntity clientName=\"w1\"/>"
      "<osInfo Type=\"Windows\"/></client></clientInfo></clientComposition>"
      "<clientComposition><clientInfo><client><clientEntity clientName=\"w2\"/>"
      "<osInfo Type=\"windows\"/></client></clientInfo></clientComposition>"
      "<clientComposition><clientInfo><client><clientEntity clientName=\"u1\"/>"
      "<osInfo Type=\"Unix\"/></client></clientInfo></clientComposition>"
      "<clientComposition><clientInfo><client><clientEntity clientName=\"n1\"/>"
      "</client></clientInfo></clientComposition>"
      "</OXInstallManager_ClientSetup>";
  // Family 0 takes each client that has a type, so only n1, which has no osInfo, is left out.
  // Family 1 compares with exact letter case: w1 with "Windows" matches and w2 with "windows" does
  // not. Nothing in the answer matches family 4.
  struct Case {
    unsigned int family;
    std::list<std::string> names;
  } cases[] = {
      {0, {"kept", "w1", "w2", "u1"}},
      {1, {"kept", "w1"}},
      {2, {"kept", "u1"}},
      {4, {"kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // An entry put in beforehand shows that the call appends to the list and does not clear it.
    std::list<std::string> names = {"kept"};
    EXPECT_EQ(0, GetAllClients(&names, c.family, ""));
    EXPECT_EQ(c.names, names);
  }
  EXPECT_NE(std::string::npos, velmor->Requests().back().xml.find("operationType=\"15\""));
  EXPECT_EQ(1, SyncRebootConditionWithVLDB(42));
}

}  // namespace
}  // namespace oxtest
