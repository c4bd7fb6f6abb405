// The main-job program end to end: a seeded instance, described and sent to
// a loopback Velmor in a child process.
#include <string>
#include <vector>

#include "platform/sys/OxProcess.h"
#include "tests/requests/transport/TransportTestInstance.h"
#include "tests/support/TestAuthority.h"

namespace oxtest {
namespace {

class MainJobTest : public TransportTestInstance {};

TEST_F(MainJobTest, SeededClientIsDescribedSentAndAnswered) {
  const std::string program = std::string(OX_TEST_BINARY_DIR) + "/../examples/send_install_request";
  if (ReadFile(program).empty()) GTEST_SKIP() << "examples not built";
  ASSERT_TRUE(StartVelmor());
  velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
  MakeDirectory(root + "/home");
  MakeDirectory(root + "/home/xfer");
  // The seeded home is home/Base; its session TLS files lie below it.
  MakeDirectory(root + "/home/Base");
  const TestAuthority& authority = TestAuthority::Get();
  ASSERT_TRUE(
      InstallTlsFiles(root + "/home/Base/Certificates", authority.anchorFile, authority.client));
  ::unsetenv("OX_LOG_DIR");  // the program's log folder comes from the seeded registry
  ::setenv("OX_KEY_FILE", (root + "/key/password.key").c_str(), 1);
  std::string output, errors;
  int status = OxProcess::system(
      {program, "--velmor-host", "127.0.0.1", "--velmor-port", std::to_string(velmor->port()),
       "--seed-home", root + "/home", "--seed-log-dir", root + "/log", "--client", "job-client"},
      &output, &errors);
  ::setenv("OX_LOG_DIR", (root + "/log").c_str(), 1);
  ::unsetenv("OX_KEY_FILE");

  EXPECT_EQ(0, status) << output << errors;
  std::vector<VelmorRequest> requests = velmor->Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].xml.find("clientName=\"job-client\""))
      << requests[0].xml;
  EXPECT_NE(std::string::npos, requests[0].xml.find("operationType=\"35\""));
  // The seeded network password travels in its V3 enciphered form only.
  EXPECT_NE(std::string::npos, requests[0].xml.find("clientPassword=\"V3:")) << requests[0].xml;
  EXPECT_NE(std::string::npos, output.find("--- answer")) << output;
  EXPECT_NE(std::string::npos, output.find("Successfully sent/received data")) << output;
}

}  // namespace
}  // namespace oxtest
