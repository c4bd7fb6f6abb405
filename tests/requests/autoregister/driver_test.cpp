#include <string>

#include "registration/state/RegistrationState.h"
#include "tests/requests/autoregister/AutoRegistrationFixture.h"

namespace oxtest {
namespace {

class DriverTest : public AutoRegistrationFixture {};

TEST_F(DriverTest, FirstCallLatchesTheTypeForTheProcess) {
  WriteRecordingHelper();
  Registered(false);
  struct Case {
    const char* name;
    bool preImage;
    long long first, second;
    std::string trace;
  } cases[] = {
      {"type 2 with a pre-image file: registration, then still registration", true, 2, 5,
       "tunnel;tunnel;"},
      {"type 2 without a pre-image file: version update", false, 2, 1,
       "version async;version async;"},
      {"type 5 latched: a later type 1 stays a version update", true, 5, 1,
       "version async;version async;"},
      {"type 1 latched: a later type 5 stays a registration", true, 1, 5, "tunnel;tunnel;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(preImage.c_str());
    if (c.preImage) WritePreImage();
    // The probe reads this member when it is called, and the child gets its copy at the fork, so
    // it has to be set before InChild.
    tunnelOpen = false;  // the registration stops before the helper
    // Both calls share one child because the latch must last from the first to the second; a new
    // child for each row starts unlatched. The trace is read inside the child, as the parent's own
    // stays empty.
    EXPECT_EQ(c.trace, InChild([&] {
                SendAsyncRequestToVL(c.first, false);
                SendAsyncRequestToVL(c.second, false);
                return CallTrace();
              }));
  }
}

TEST_F(DriverTest, ReRegistrationOverwritesTheLatch) {
  WritePreImage();
  WriteRecordingHelper();
  Registered(true);
  // With the flag false, type 1 after type 5 stays a version update, as the table above shows.
  // Passing true makes the same pair end in a tunnel probe.
  EXPECT_EQ("version async;tunnel;", InChild([&] {
              SendAsyncRequestToVL(5, false);
              ::unlink(preImage.c_str());  // the version update keeps no dangling file
              // The version update of a registered client removes the pre-image file, and the
              // registration that follows needs one.
              WritePreImage();
              SendAsyncRequestToVL(1, true);
              return CallTrace();
            }));
}

TEST_F(DriverTest, AsyncRequestOptionByRegistrationState) {
  WritePreImage();
  WriteRecordingHelper();
  struct Case {
    const char* name;
    bool registered;
    std::string guid;
    bool reregister;
    std::string asyncArgs;  // what follows "-output <file>"
    // True where the driver reads and applies the answer itself; false where the request is only
    // submitted, which here goes with "-AsyncRequest 1".
    bool answerRead;
  } cases[] = {
      {"not registered", false, "", false, "-AsyncRequest\n0\n", true},
      {"registered with a GUID", true, "G-1", false, "-AsyncRequest\n1\n", false},
      {"registered without a GUID", true, "", false, "", true},
      {"re-registration of a registered client", true, "G-1", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Registered(c.registered);
    SetRegistryString("Machines/c1", "sGUID", c.guid);
    ::unlink(argsFile.c_str());
    // The log grows over all rows, so its length before the call marks where this row's text
    // begins.
    const std::string before = LogText();
    const std::string result =
        InChild([&] { return std::to_string(SendAsyncRequestToVL(1, c.reregister)); });
    const std::string args = HelperArgs();
    // Position 0 means that input and output come first, in this order. The name is compared only
    // up to "output_", since a clock value follows.
    ASSERT_EQ(0u, args.find("-input\n" + preImage + "\n-output\n" + root + "/log/output_")) << args;
    // Newline, "-output", newline are 1 + 7 + 1 = 9 characters, so the inner search plus 9 is the
    // start of the file name and the outer one finds its end. With one-letter names the match is
    // at 8, the name at 17, its newline at 18 and the rest at 19. If nothing follows, the index
    // equals the length and substr gives an empty string.
    const std::size_t afterOutput = args.find("\n", args.find("\n-output\n") + 9) + 1;
    EXPECT_EQ(c.asyncArgs, args.substr(afterOutput));
    const std::string log = LogText().substr(before.size());
    EXPECT_EQ(c.answerRead, log.find("Successfully got data from [") != std::string::npos) << log;
    EXPECT_EQ("0", result);
    EXPECT_NE(std::string::npos, log.find(c.answerRead ? "Successfully processed SIM request"
                                                       : "Successfully submitted async request"));
  }
  // Every answer file was removed after use.
  EXPECT_EQ(std::string::npos, LogText().find("Failed to delete temporary output file"));
}

TEST_F(DriverTest, LocalNamesArePassedWhenTheRegistryAsksForThem) {
  std::string display, host;
  // The expected arguments are built from this machine's own names, so the test is skipped where
  // there are none.
  if (!GetLocalClientNames(display, host)) GTEST_SKIP() << "no local host name";
  WritePreImage();
  WriteRecordingHelper();
  Registered(false);
  SetRegistryNumber("Session", "nUseLocalHostName", 1);
  EXPECT_EQ("0", InChild([] { return std::to_string(SendAsyncRequestToVL(1, false)); }));
  const std::string args = HelperArgs();
  EXPECT_NE(std::string::npos, args.find("\n-ClientName\n" + display + "\n-ClientHostName\n" +
                                         host + "\n-AsyncRequest\n0\n"))
      << args;
}

TEST_F(DriverTest, FailuresOfTheRegistrationRoad) {
  WritePreImage();
  Registered(false);
  struct Case {
    const char* name;
    bool tunnel;
    std::string helper;  // "" none
    // Left empty, the log is not searched for this row.
    std::string logged;
  } cases[] = {
      {"tunnel closed: nothing run", false, "record", ""},
      {"helper missing", true, "", "Couldn't start"},
      {"answer file not written", true, "exit 0", "Failed to get data from ["},
      {"answer refused", true, "refuse", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tunnelOpen = c.tunnel;
    ::unlink((home + "/SIMCallWrapper").c_str());
    ::unlink(argsFile.c_str());
    // The closed-tunnel row has a working helper too, so its empty argument record shows that the
    // probe stopped the run.
    if (c.helper == "record") WriteRecordingHelper();
    if (c.helper == "exit 0") {
      // This script ends with status 0 but writes no answer, so the failure has to be noticed from
      // the absent file.
      ASSERT_TRUE(WriteFile(home + "/SIMCallWrapper", "#!/bin/sh\n", 0755));
    }
    if (c.helper == "refuse") {
      // The answer file exists and is readable here; the error code inside it is what turns the
      // result into -1.
      WriteRecordingHelper(
          "<OXInstallManager_ClientSetup><SimError ErrorCode=\"5\" ErrorString=\"no licence\"/>"
          "</OXInstallManager_ClientSetup>");
    }
    const std::string before = LogText();
    EXPECT_EQ("-1", InChild([] { return std::to_string(SendAsyncRequestToVL(1, false)); }));
    const std::string log = LogText().substr(before.size());
    if (!c.tunnel) {
      EXPECT_TRUE(HelperArgs().empty());
    }
    if (!c.logged.empty()) {
      EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    }
  }
}

TEST_F(DriverTest, OnTheVelmorTheRequestGoesToTheServerEntry) {
  // Replaces the client value 4 from SetUp; with 1 the driver takes this machine for the Velmor.
  SetRegistryNumber("Base", "nPLATTYPE", 1);
  SetRegistryNumber("Session", "nAutoRegister", 1);
  struct Case {
    bool preImage;
    const char* logged;
  } cases[] = {
      {false, "Failed to get preImageMode XML for VL."},
      // This platform has no in-process server entry: the request fails.
      {true, "Failed to process XML request for VL : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    ::unlink(preImage.c_str());
    if (c.preImage) WritePreImage();
    const std::string before = LogText();
    // No tunnel probe and no helper on the Velmor.
    EXPECT_EQ("-1|", InChild([] {
                return std::to_string(SendAsyncRequestToVL(1, false)) + "|" + CallTrace();
              }));
    EXPECT_NE(std::string::npos, LogText().substr(before.size()).find(c.logged));
  }
  OXPlatformInfo registry;
  // Starts at a value other than the expected 1, so a read that leaves it untouched fails the
  // check. The failed requests must keep the pending work in the registry.
  unsigned long state = 0;
  registry.getNumber("Session", "nAutoRegister", &state);
  EXPECT_EQ(1u, state);
}

TEST_F(DriverTest, VersionUpdateByHost) {
  struct Case {
    const char* name;
    bool velmor, registered;
    std::string trace;
    bool preImageKept;
    unsigned long autoRegisterAfter;
  } cases[] = {
      // Only the Velmor turns its own pending work off; its update is synchronous.
      {"on the Velmor", true, true, "0|version;", true, 0},
      // A registered client drops the pre-image request it no longer needs.
      {"registered client", false, true, "0|version async;", false, 5},
      {"unregistered client", false, false, "0|version async;", true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegistryNumber("Base", "nPLATTYPE", c.velmor ? 1 : 4);
    // Written for each row because the Velmor row sets it to 0.
    SetRegistryNumber("Session", "nAutoRegister", 5);
    Registered(c.registered);
    WritePreImage();
    EXPECT_EQ(c.trace, InChild([] {
                return std::to_string(SendAsyncRequestToVL(5, false)) + "|" + CallTrace();
              }));
    EXPECT_EQ(c.preImageKept, ::access(preImage.c_str(), F_OK) == 0);
    OXPlatformInfo registry;
    unsigned long state = 9;
    registry.getNumber("Session", "nAutoRegister", &state);
    EXPECT_EQ(c.autoRegisterAfter, state);
  }
}

TEST_F(DriverTest, AValueWithAQuoteIsNeverSplitIntoOptions) {
  const std::string odd = home + "/temp/pre\" -ClientName \"evil.xml";
  SetRegistryString("Session", "sPreImageFile", odd);
  // The file exists under its odd name, so the -1 below is not due to a missing pre-image.
  ASSERT_TRUE(WriteFile(odd, "<OXInstallManager_ClientSetup/>"));
  WriteRecordingHelper();
  Registered(false);
  EXPECT_EQ("-1", InChild([] { return std::to_string(SendAsyncRequestToVL(1, false)); }));
  // The script records its arguments before anything else, so an empty record means it was not
  // started.
  EXPECT_TRUE(HelperArgs().empty()) << HelperArgs();
}

TEST_F(DriverTest, ResponseFileNameFollowsTheLogFolder) {
  std::string name;
  GetResponseXMLFileName(name);
  EXPECT_EQ(root + "/log/output_" + std::to_string(oxclock::WallSeconds()) + ".xml", name);
  SetRegistryString("EventManager", "dEVLOGDIR", "");
  // The string still holds the first name, so the call must replace the content and not append to
  // it.
  GetResponseXMLFileName(name);
  EXPECT_EQ("/tmp/output_" + std::to_string(oxclock::WallSeconds()) + ".xml", name);
}

}  // namespace
}  // namespace oxtest
