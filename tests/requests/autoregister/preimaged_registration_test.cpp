// A pre-imaged client registers itself against the loopback Velmor: the
// task ticks, the driver runs the real registration helper program, the
// helper sends the pre-image request and the answer is applied.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "message/xmlutils/XmlUtils.h"
#include "platform/sys/OxProcess.h"
#include "tests/requests/autoregister/AutoRegistrationFixture.h"
#include "tests/support/TestAuthority.h"

namespace oxtest {
namespace {

class PreImagedRegistrationTest : public AutoRegistrationFixture {};

TEST_F(PreImagedRegistrationTest, TaskRegistersTheClientAndEnds) {
  const std::string helper = std::string(OX_TEST_BINARY_DIR) + "/registration_helper";
  ASSERT_FALSE(ReadFile(helper).empty()) << "the helper program is not built";
  // The driver starts the helper by this name from the home folder, so the real program is copied
  // there with execute permission.
  ASSERT_TRUE(WriteFile(home + "/SIMCallWrapper", ReadFile(helper), 0755));
  ASSERT_TRUE(StartVelmor());
  velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
  SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  SetRegistryNumber("Session", "nAutoRegister", 1);
  Registered(false);
  // Carries client names, unlike the default pre-image, so the request that arrives can be matched
  // to this file.
  WritePreImage(
      "<OXInstallManager_ClientSetup operationType=\"0\" requestType=\"1\" Focus=\"Instance001\">"
      "<clientComposition><clientInfo><client><clientEntity clientName=\"c1\" "
      "hostName=\"c1.example\"/></client></clientInfo></clientComposition>"
      "</OXInstallManager_ClientSetup>");

  // The registry state written by the first tick drives the second: once nAutoRegister is 0,
  // nothing is pending and the task ends.
  const std::string ticks = InChild([] {
    OxPeriodicTaskStatus status(300);
    const int first = ProcessInstallRequest_OnTimer(&status);
    const int second = ProcessInstallRequest_OnTimer(&status);
    return std::to_string(first) + std::to_string(second);
  });
  // "0" is the tick that registers and asks for another, "1" the tick that finds nothing left to
  // do.
  EXPECT_EQ("01", ticks) << LogText();

  const auto requests = velmor->Requests();
  // Only one answer was queued, and the second tick must not send again.
  ASSERT_EQ(1u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].xml.find("clientName=\"c1\"")) << requests[0].xml;
  OXPlatformInfo registry;
  // 9 is neither expected nor written anywhere here, so both zeros below must come from the
  // registry.
  unsigned long state = 9, chatter = 9;
  registry.getNumber("Session", "nAutoRegister", &state);
  registry.getNumber("Session", "nChatterFlag", &chatter);
  EXPECT_EQ(0u, state);
  EXPECT_EQ(0u, chatter);
  // The applied answer uses up the pre-image request, so its file must be gone.
  EXPECT_TRUE(ReadFile(preImage).empty());
  EXPECT_NE(std::string::npos, LogText().find("Successfully processed SIM request"));
}

TEST_F(PreImagedRegistrationTest, HelperSendsTheRequestWithTheGivenNamesAndWritesTheAnswer) {
  const std::string helper = std::string(OX_TEST_BINARY_DIR) + "/registration_helper";
  ASSERT_TRUE(WriteFile(home + "/SIMCallWrapper", ReadFile(helper), 0755));
  ASSERT_TRUE(StartVelmor());
  velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
  SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  // The default pre-image holds no client names, so the names found in the sent request can only
  // come from the options.
  WritePreImage();
  const std::string answerFile = root + "/answer-out.xml";
  std::string output, errors;
  // Runs the helper without the driver. The arguments go as a list, so "new name" stays one
  // argument despite its space.
  EXPECT_EQ(0, OxProcess::system({home + "/SIMCallWrapper", "-input", preImage, "-output",
                                  answerFile, "-ClientName", "new name", "-ClientHostName",
                                  "new.example", "-AsyncRequest", "1"},
                                 &output, &errors))
      << errors;
  const auto requests = velmor->Requests();
  ASSERT_EQ(1u, requests.size());
  SetupPtr sent = Request(requests[0].xml);
  // "-AsyncRequest 1" has to arrive as bit 0x80000 of the request flags; other bits may be set as
  // well.
  EXPECT_NE(0, XmlUtils::GetRequestFlags(sent.get()) & 0x80000) << requests[0].xml;
  std::string name, host;
  EXPECT_EQ(0, XmlUtils::GetClientName(sent.get(), 0, name));
  EXPECT_EQ(0, XmlUtils::GetClientHostName(sent.get(), 0, host));
  EXPECT_EQ("new name", name);
  EXPECT_EQ("new.example", host);
  struct stat st {};
  ASSERT_EQ(0, ::stat(answerFile.c_str(), &st));
  // st_mode also holds the file type, which the mask 0777 drops. 0600 lets only the owner read and
  // write the answer.
  EXPECT_EQ(0600u, st.st_mode & 0777);
  SetupPtr written = Request(ReadFile(answerFile));
  EXPECT_EQ(0, AnswerCode(*written));

  // A request that cannot be loaded: nothing is sent or written, and the exit
  // status says so.
  ::unlink(answerFile.c_str());
  EXPECT_NE(0, OxProcess::system({home + "/SIMCallWrapper", "-input", home + "/missing.xml",
                                  "-output", answerFile},
                                 &output, &errors));
  // Still the one request from the first run. The answer file was removed before this run, so an
  // empty read shows that nothing was written.
  EXPECT_EQ(1u, velmor->Requests().size());
  EXPECT_TRUE(ReadFile(answerFile).empty());
}

TEST_F(PreImagedRegistrationTest, MainJobProgramShowsTheRegistration) {
  const std::string program =
      std::string(OX_TEST_BINARY_DIR) + "/../examples/register_preimaged_client";
  if (ReadFile(program).empty()) GTEST_SKIP() << "examples not built";
  // The program's tunnel probe looks for the Velmor at the session port 8400
  // of the Velmor's host (whose certificate names 127.0.0.1).
  LoopbackVelmor::Options options;
  options.port = 8400;
  options.idleSeconds = 20;
  velmor = std::make_unique<LoopbackVelmor>(options);
  // The port is fixed, so another process may hold it; that is no failure of the registration.
  if (!velmor->Start()) GTEST_SKIP() << "127.0.0.1:8400 is taken";
  velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
  // A freshly imaged machine: an instance of its own, empty until seeded,
  // with the session's TLS files below its future home (job/Base).
  MakeDirectory(root + "/job");
  MakeDirectory(root + "/job/Base");
  const TestAuthority& authority = TestAuthority::Get();
  ASSERT_TRUE(
      InstallTlsFiles(root + "/job/Base/Certificates", authority.anchorFile, authority.client));
  MakeDirectory(root + "/job-registry");
  // Copied into a string because the setenv below may invalidate the pointer from getenv. The
  // variable must be set at this point, since a string cannot be built from null.
  const std::string registryRoot = ::getenv("OX_REGISTRY_ROOT");
  ::setenv("OX_REGISTRY_ROOT", (root + "/job-registry").c_str(), 1);
  ::unsetenv("OX_LOG_DIR");  // the program's log folder comes from the seeded registry
  std::string output, errors;
  // The program inherits the environment, so both variables have to be changed before this call.
  const int status =
      OxProcess::system({program, "--velmor-host", velmor->host(), "--velmor-port", "8400",
                         "--seed-home", root + "/job", "--seed-log-dir", root + "/log", "--helper",
                         std::string(OX_TEST_BINARY_DIR) + "/registration_helper"},
                        &output, &errors);
  ::setenv("OX_LOG_DIR", (root + "/log").c_str(), 1);
  ::setenv("OX_REGISTRY_ROOT", registryRoot.c_str(), 1);

  // The checks come after the environment is restored, because a failed ASSERT leaves the test at
  // once and would skip the restoring.
  EXPECT_EQ(0, status) << output << errors;
  ASSERT_EQ(1u, velmor->Requests().size());
  // Each text is searched for on its own, so their order in the output is not checked. The two
  // state blocks span several lines and must match as a whole, from nAutoRegister and nChatterFlag
  // both 1 to both 0.
  for (const char* line :
       {"--- registration state before\nSession/nAutoRegister = 1\nSession/nChatterFlag = 1 "
        "(client not registered)",
        "--- tick 1: result 0 (again)", "--- tick 2: result 1 (task done)",
        "--- registration state after\nSession/nAutoRegister = 0\nSession/nChatterFlag = 0 "
        "(client registered)",
        "-AsyncRequest 0", "--- the pre-imaged client is registered"}) {
    EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
  }
}

}  // namespace
}  // namespace oxtest
