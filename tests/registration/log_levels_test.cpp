// The levels at which the install-client object and the registration helpers
// write their lines: errors at -1, milestones at 0, details at 2.
#include <gtest/gtest.h>

#include <string>

#include "message/MessagePtr.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/sys/CRyIPAddr.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/RegistrationState.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

class LogLevelsTest : public oxtest::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    SetText("", "sPhysicalNodeName", "node1");
  }
  void TearDown() override {
    CRyIPAddr::SetLocalHostSource({});
    RegistrationFixture::TearDown();
  }
  void Describe(const char* name) {
    OXInstallClient client;
    const oxmsg::MessagePtr owned(client.GetClientSetup());
    EXPECT_TRUE(client.RetrieveClientConfigFromLocalRegistry(name, false));
  }
  // Every expected line, each with its level, is in the install log.
  void ExpectLines(std::initializer_list<const char*> lines) const {
    const std::string log = InstallLog();
    for (const char* line : lines) EXPECT_NE(log.find(line), std::string::npos) << line;
  }
};

TEST_F(LogLevelsTest, ClientDescriptionWithoutPluginOrOSDescription) {
  // This text is not in the form the password converter accepts, which brings about the conversion
  // error expected below.
  SetText("Session", "pCntInfo", "stored-as-typed");
  ::setenv("OX_DETECT_SCRIPT_PRIMARY", (home + "/no-detect").c_str(), 1);
  Describe(nullptr);
  // Three errors at -1 stand beside the closing success line at 0: none of them ends the
  // description.
  ExpectLines({"] 0 Retrieving client configuration from local registry",
               "] 0 Initializing client object.", "] 0 Successfully initialized client object.",
               "] -1 Failed to convert client password from V8 to V3: [",
               "] -1 Failed to load hOxPatchUpdateClientLib.dll with Error = ",
               "] -1 Failed to get local OS information",
               "] 0 Successfully, retrieved client configuration from local registry"});
  // A stored text the converter rejects is still a password: not in the log.
  EXPECT_EQ(InstallLog().find("stored-as-typed"), std::string::npos);
}

TEST_F(LogLevelsTest, PluginOutcomes) {
  ::setenv(oxplugin::kPluginDirVariable, BuiltPluginDir().c_str(), 1);
  Describe(nullptr);
  ExpectLines({"] 2 Successfully updated OS info in local registry."});

  // The focus is moved for one description and put back at once, so that the rest of the test runs
  // on the fixture's instance again.
  OXPI_Focus::setFocus("Instance002");
  Describe("someclient");
  OXPI_Focus::setFocus(kInstance);
  ExpectLines({"] -1 Failed to update OS info in local registry."});
}

TEST_F(LogLevelsTest, RegistrationHelpers) {
  // The flag works in reverse: 1 means the client is not registered yet, 0 that it is.
  SetNumber("Session", "nChatterFlag", 1);
  EXPECT_FALSE(IsClientRegistered(false));
  SetNumber("Session", "nChatterFlag", 0);
  EXPECT_TRUE(IsClientRegistered(false));
  ExpectLines({"[IsClientRegistered] 2 Client is not registered yet.",
               "[IsClientRegistered] 2 Client is registered"});

  SetNumber("Base", "nPLATTYPE", 4);
  EXPECT_TRUE(IsRemoteClient(false));
  ExpectLines({"] 2 We are running on remote client. No need to load OxInstallManager.dll"});

  // With both names already filled the lookup is skipped and the call still succeeds.
  std::string display = "d";
  std::string host = "h";
  EXPECT_TRUE(GetLocalClientNames(display, host));
  CRyIPAddr::SetLocalHostSource([](CRyString& out) {
    out = "node12.alpha";
    return CRyError::Success();
  });
  display.clear();
  host.clear();
  // With both names empty the source is asked. The host name is kept whole and the display name is
  // the part before the first dot: node12.alpha gives node12.
  EXPECT_TRUE(GetLocalClientNames(display, host));
  CRyIPAddr::SetLocalHostSource(
      [](CRyString&) { return CRyError(CRyIPAddr::kNoLocalHost, "no name here"); });
  display.clear();
  // The host name still holds node12.alpha from the call before; one empty name is enough to start
  // the lookup, which now fails.
  EXPECT_FALSE(GetLocalClientNames(display, host));
  ExpectLines({"] 2 Skip local client names.", "] 2 Get local client names.",
               "] 2 Found local client names: display name = node12, host name = node12.alpha",
               "] -1 Failed to get local host with error code [-2]: no name here"});

  std::string path;
  // No pre-image file name is recorded in the registry, so what counts here is the logged error,
  // not the path.
  getPreimageModeFileFullPath(path);
  char out[8] = {};
  // The buffer is input as well as output: it holds no password to decrypt, so the call fails.
  EXPECT_FALSE(DecryptPassword(out, sizeof out));
  ExpectLines({"] -1 Failed to read preimaged XML file name from Registry: [",
               "] -1 Failed to get input password"});
}

}  // namespace
