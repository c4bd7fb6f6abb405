#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "message/CredentialHelpers.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/sys/CRyIPAddr.h"
#include "platform/sys/OxClockTestHooks.h"
#include "registration/state/RegistrationState.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

class RegistrationStateTest : public oxtest::RegistrationFixture {
 protected:
  void TearDown() override {
    CRyIPAddr::SetLocalHostSource({});
    RegistrationFixture::TearDown();
  }
  static void LocalHostIs(const std::string& name) {
    CRyIPAddr::SetLocalHostSource([name](CRyString& out) {
      out = name;
      return CRyError::Success();
    });
  }
};

TEST_F(RegistrationStateTest, PlatformStubs) {
  OXInstallManager::ClientSetup request;
  auto* untouched = reinterpret_cast<OXInstallManager::ClientSetup*>(0x1);
  OXInstallManager::ClientSetup* response = untouched;
  EXPECT_EQ(InvokeProcessClientSetupRequestOnServer(&request, &response), -1);
  EXPECT_EQ(response, untouched);
  EXPECT_FALSE(IsActiveNodeOfVelmor());
}

TEST_F(RegistrationStateTest, RemoteClientUnlessThisIsTheVelmor) {
  struct Case {
    const char* focus;
    unsigned long platformType;
    bool remote;
    const char* line;
  };
  for (const Case& c :
       {Case{"", 1, true, "Focus is not set. Assume that we are running on a remote client."},
        Case{kInstance, 4, true,
             "We are running on remote client. No need to load OxInstallManager.dll"},
        Case{kInstance, 1 | 4, false,
             "We are running on Velmor. we need to load OxInstallManager.dll"}}) {
    SetNumber("Base", "nPLATTYPE", c.platformType);
    OXPI_Focus::setFocus(c.focus);
    EXPECT_EQ(IsRemoteClient(false), c.remote) << c.line;
    EXPECT_NE(InstallLog().find(c.line), std::string::npos) << c.line;
    OXPI_Focus::setFocus(kInstance);
  }
}

struct RegisteredCase {
  int chatterFlag;  // -1: missing
  bool wait;
  int clearAfterSleeps;  // 0: never cleared
  bool registered;
  int sleeps;
};

class IsClientRegisteredTest : public RegistrationStateTest,
                               public ::testing::WithParamInterface<RegisteredCase> {};

TEST_P(IsClientRegisteredTest, LooksAtTheChatterFlag) {
  const RegisteredCase& c = GetParam();
  if (c.chatterFlag >= 0) SetNumber("Session", "nChatterFlag", c.chatterFlag);
  if (c.clearAfterSleeps > 0) {
    oxclock::SetSleepObserver([this, &c](int64_t) {
      if (oxclock::SleepCount() == c.clearAfterSleeps) SetNumber("Session", "nChatterFlag", 0);
    });
  }
  EXPECT_EQ(IsClientRegistered(c.wait), c.registered);
  EXPECT_EQ(oxclock::SleepCount(), c.sleeps);
  EXPECT_EQ(oxclock::SleptMilliseconds(), 30000LL * c.sleeps);
  const std::string log = InstallLog();
  EXPECT_NE(log.find("IsClientRegistered"), std::string::npos);
  EXPECT_NE(log.find(c.registered ? "Client is registered" : "Client is not registered yet."),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsClientRegisteredTest,
                         ::testing::Values(RegisteredCase{-1, false, 0, true, 0},
                                           RegisteredCase{0, true, 0, true, 0},
                                           RegisteredCase{1, false, 0, false, 0},
                                           RegisteredCase{1, true, 0, false, 19},
                                           RegisteredCase{1, true, 3, true, 3}));

struct NamesCase {
  const char* localHost;
  const char* displayIn;
  const char* hostIn;
  const char* displayOut;
  const char* hostOut;
};

class LocalClientNamesTest : public RegistrationStateTest,
                             public ::testing::WithParamInterface<NamesCase> {};

TEST_P(LocalClientNamesTest, FillsTheEmptyNames) {
  const NamesCase& c = GetParam();
  LocalHostIs(c.localHost);
  std::string display = c.displayIn;
  std::string host = c.hostIn;
  EXPECT_TRUE(GetLocalClientNames(display, host));
  EXPECT_EQ(display, c.displayOut);
  EXPECT_EQ(host, c.hostOut);
  EXPECT_NE(InstallLog().find("Found local client names: display name = " + display +
                              ", host name = " + host),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LocalClientNamesTest,
    ::testing::Values(NamesCase{"node12.alpha", "", "", "node12", "node12.alpha"},
                      NamesCase{"10.1.2.3", "", "", "10.1.2.3", "10.1.2.3"},
                      NamesCase{"123.alpha", "", "", "123.alpha", "123.alpha"},
                      NamesCase{"1234.alpha", "", "", "1234", "1234.alpha"},
                      NamesCase{"node12", "", "", "node12", "node12"},
                      NamesCase{".alpha", "", "", ".alpha", ".alpha"},
                      NamesCase{"node12.alpha", "mine", "", "mine", "node12.alpha"},
                      NamesCase{"node12.alpha", "", "given.host", "node12", "given.host"}));

TEST_F(RegistrationStateTest, BothNamesGivenSkipTheLookup) {
  bool asked = false;
  CRyIPAddr::SetLocalHostSource([&asked](CRyString&) {
    asked = true;
    return CRyError(-1, "should not be asked");
  });
  std::string display = "d";
  std::string host = "h";
  EXPECT_TRUE(GetLocalClientNames(display, host));
  EXPECT_FALSE(asked);
  EXPECT_EQ(display, "d");
  EXPECT_EQ(host, "h");
  EXPECT_NE(InstallLog().find("Skip local client names."), std::string::npos);
}

TEST_F(RegistrationStateTest, UnknownLocalHostFailsAndLeavesBothNames) {
  CRyIPAddr::SetLocalHostSource(
      [](CRyString&) { return CRyError(CRyIPAddr::kNoLocalHost, "no name here"); });
  std::string display;
  std::string host = "";
  EXPECT_FALSE(GetLocalClientNames(display, host));
  EXPECT_EQ(display, "");
  EXPECT_EQ(host, "");
  EXPECT_NE(InstallLog().find("Failed to get local host with error code [-2]: no name here"),
            std::string::npos);
}

TEST_F(RegistrationStateTest, SystemLocalHostNameIsNotEmpty) {
  CRyString name;
  ASSERT_FALSE(CRyIPAddr::GetLocalHost(name).IsError());
  EXPECT_FALSE(name.IsEmpty());
}

TEST_F(RegistrationStateTest, PreImageFileFromTheRegistryElseBelowHome) {
  std::string path;
  getPreimageModeFileFullPath(path);
  EXPECT_EQ(path, home + "/temp/PreImageModeFile.xml");
  EXPECT_NE(InstallLog().find("Failed to read preimaged XML file name from Registry: ["),
            std::string::npos);

  SetText("Session", "sPreImageFile", "/data/pre.xml");
  getPreimageModeFileFullPath(path);
  EXPECT_EQ(path, "/data/pre.xml");
}

class DecryptPasswordTest : public RegistrationStateTest {
 protected:
  void Hand(const std::string& plain) {
    std::string encrypted;
    ASSERT_EQ(UtilEncrypt(plain.c_str(), encrypted), 0);
    ::setenv("OX_DB_ACCESS", encrypted.c_str(), 1);
    handed = encrypted;
  }
  std::string handed;
};

TEST_F(DecryptPasswordTest, CopiesTheWholeOrATruncatedTerminatedText) {
  Hand("db-secret");
  struct Case {
    unsigned long length;
    const char* expected;
  };
  for (const Case& c :
       {Case{64, "db-secret"}, Case{10, "db-secret"}, Case{4, "db-"}, Case{1, ""}}) {
    char out[64];
    std::memset(out, 'X', sizeof out);
    EXPECT_TRUE(DecryptPassword(out, c.length)) << c.length;
    EXPECT_STREQ(out, c.expected) << c.length;
  }
  char untouched[4] = "abc";
  EXPECT_TRUE(DecryptPassword(untouched, 0));
  EXPECT_STREQ(untouched, "abc");

  const std::string log = InstallLog();
  EXPECT_NE(log.find("Decrypted string of [********] has size [9]"), std::string::npos);
  EXPECT_NE(log.find("Password decryption completed."), std::string::npos);
  EXPECT_EQ(log.find("db-secret"), std::string::npos);
  EXPECT_EQ(log.find(handed), std::string::npos);
}

TEST_F(DecryptPasswordTest, NoPasswordOrAnUndecryptableOneLeavesOutUntouched) {
  char out[16] = "keep";
  EXPECT_FALSE(DecryptPassword(out, sizeof out));
  EXPECT_STREQ(out, "keep");
  EXPECT_NE(InstallLog().find("Failed to get input password"), std::string::npos);

  ::setenv("OX_DB_ACCESS", "garbage", 1);
  EXPECT_FALSE(DecryptPassword(out, sizeof out));
  EXPECT_STREQ(out, "keep");
  EXPECT_NE(InstallLog().find("Password decryption failed."), std::string::npos);
}

TEST_F(DecryptPasswordTest, TheNamedInstanceBecomesCurrent) {
  Hand("db-secret");
  ::setenv("PEMBRO_INST", "Instance007", 1);
  char out[16] = {};
  EXPECT_TRUE(DecryptPassword(out, sizeof out));
  EXPECT_STREQ(OXPI_Focus::getFocus(), "Instance007");
}

}  // namespace
