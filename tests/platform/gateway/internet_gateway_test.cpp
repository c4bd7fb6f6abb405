// The HTTP gateway against loopback web servers, plain and over TLS with
// good and bad test certificates.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gateway/OxInternetGateway.h"
#include "platform/log/EvDebug.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {
namespace {

using LIBCURL::OxInternetGateway;

const std::vector<OxCURL::commandInfo> kXmlHeader = {
    {"Content-Type", "application/xml; charset=utf-8"}};

class InternetGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = std::make_unique<TestInstance>();
    // The loopback servers are reached directly, whatever proxy the machine names.
    instance->SetEnv("no_proxy", "127.0.0.1");
    instance->SetEnv("NO_PROXY", "127.0.0.1");
    gateway = std::make_unique<OxInternetGateway>(debug);
  }

  // initialize, setSecured, setURL and connect; the first failing result.
  int Open(const std::string& url, bool secured = false) {
    int result =
        gateway->initialize(OxInternetGateway::kProtocolHttp, OxInternetGateway::kJobRequest);
    if (result != 0) return result;
    gateway->setSecured(secured);
    gateway->setURL(url);
    return gateway->connect();
  }

  int Post(const std::string& url, const std::string& body) {
    return gateway->doPostOperation(url, body, response, kXmlHeader);
  }

  // Certificates made for this test in the instance's folder.
  bool MakeCertificates() {
    return MakeTestCertificate(instance->base, "good", "IP:127.0.0.1", &good) &&
           MakeTestCertificate(instance->base, "otherhost", "DNS:other.example", &otherHost);
  }

  std::unique_ptr<TestInstance> instance;
  EvDebug debug;
  std::unique_ptr<OxInternetGateway> gateway;
  std::string response;
  TestCertificate good;
  TestCertificate otherHost;
};

TEST_F(InternetGatewayTest, PostsTheBodyWithTheHeaderAndReturnsTheResponse) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({200, "<answer/>"});
  const std::string url = server.BaseUrl() + "/webconsole/api/RegisterClient";
  ASSERT_EQ(0, Open(url));
  // Larger than libcurl's threshold for waiting on "100 Continue".
  const std::string body = "<request>" + std::string(5000, 'x') + "</request>";

  ASSERT_EQ(0, Post(url, body)) << gateway->getErrorMsg();
  EXPECT_EQ("<answer/>", response);
  EXPECT_EQ("", gateway->getErrorMsg());
  std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  EXPECT_EQ("/webconsole/api/RegisterClient", requests[0].path);
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Content-Type"));
  EXPECT_EQ(1, requests[0].HeaderCount("Content-Type"));
  EXPECT_EQ(body, requests[0].body);
  EXPECT_EQ(0, gateway->disConnet());
  // The body is never written to the debug log.
  EXPECT_EQ(std::string::npos, ReadFile(debug.LogFilePath()).find("xxxxxxxx"));
}

TEST_F(InternetGatewayTest, AnErrorStatusFailsThePostAndKeepsTheResponse) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({500, "<error/>"});
  ASSERT_EQ(0, Open(server.BaseUrl() + "/x"));
  EXPECT_EQ(OxInternetGateway::kErrorHttpStatus, Post(server.BaseUrl() + "/x", "<r/>"));
  EXPECT_EQ("<error/>", response);
  EXPECT_NE(std::string::npos, gateway->getErrorMsg().find("500"));
}

TEST_F(InternetGatewayTest, AResponseAboveTheBoundFailsThePost) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({200, std::string(OxInternetGateway::kMaxResponseBytes + 1, 'r')});
  ASSERT_EQ(0, Open(server.BaseUrl() + "/x"));
  EXPECT_EQ(OxInternetGateway::kErrorTooLarge, Post(server.BaseUrl() + "/x", "<r/>"));
  EXPECT_LE(response.size(), OxInternetGateway::kMaxResponseBytes);
}

// A server that answers slowly, on the platform's virtual clock: each piece
// of the body goes out a few real milliseconds and one virtual second after
// the last.
class SlowServerTest : public InternetGatewayTest {
 protected:
  void SetUp() override {
    InternetGatewayTest::SetUp();
    oxclock::UseVirtualTime(true);
  }
  void TearDown() override { oxclock::UseVirtualTime(false); }

  static HttpReply SlowReply(size_t pieces, size_t pieceBytes) {
    HttpReply reply{200, std::string(pieces * pieceBytes, 'd')};
    reply.pieceBytes = pieceBytes;
    reply.beforePiece = [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      oxclock::AdvanceVirtualTime(1000);
    };
    return reply;
  }
};

TEST_F(SlowServerTest, AServerDrippingBytesFailsThePostAfterTheLowSpeedTime) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  // A byte a second for two minutes, unless the post gives up.
  server.SetReply(SlowReply(120, 1));
  ASSERT_EQ(0, Open(server.BaseUrl() + "/x"));
  const int64_t start = oxclock::MonotonicMilliseconds();
  EXPECT_EQ(OxInternetGateway::kErrorTransport, Post(server.BaseUrl() + "/x", "<r/>"));
  const int64_t took = oxclock::MonotonicMilliseconds() - start;
  EXPECT_GE(took, OxInternetGateway::kLowSpeedSeconds * 1000);
  EXPECT_LE(took, (OxInternetGateway::kLowSpeedSeconds + 5) * 1000);
  EXPECT_NE(std::string::npos, gateway->getErrorMsg().find("bytes a second"))
      << gateway->getErrorMsg();
}

TEST_F(SlowServerTest, ASlowServerAboveTheLowSpeedLimitIsWaitedFor) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  // Twice the limit, for longer than the low-speed time.
  const size_t perSecond = 2 * static_cast<size_t>(OxInternetGateway::kLowSpeedBytesPerSecond);
  const size_t seconds = static_cast<size_t>(OxInternetGateway::kLowSpeedSeconds) + 10;
  server.SetReply(SlowReply(seconds, perSecond));
  ASSERT_EQ(0, Open(server.BaseUrl() + "/x"));
  ASSERT_EQ(0, Post(server.BaseUrl() + "/x", "<r/>")) << gateway->getErrorMsg();
  EXPECT_EQ(response.size(), seconds * perSecond);
}

TEST_F(InternetGatewayTest, ASecuredGatewayRefusesPlainHttpWithoutConnecting) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(OxInternetGateway::kErrorRefused, Open(server.BaseUrl() + "/x", true));
  EXPECT_NE(std::string::npos, gateway->getErrorMsg().find("Plain http is refused"));
  EXPECT_EQ(0, server.Connections());
}

TEST_F(InternetGatewayTest, HttpsWithATrustedCertificateForTheHostPosts) {
  ASSERT_TRUE(MakeCertificates()) << "the openssl program is needed";
  LoopbackHttpServer server(&good);
  ASSERT_TRUE(server.Start());
  server.SetReply({200, "<secure/>"});
  instance->SetText("Session", "sWebConsoleCAFile", good.certFile);
  const std::string url = server.BaseUrl() + "/webconsole/api/RegisterClient";
  // setSecured(false) does not switch verification off: the CA file does the trust.
  ASSERT_EQ(0, Open(url, false));
  ASSERT_EQ(0, Post(url, "<r/>")) << gateway->getErrorMsg();
  EXPECT_EQ("<secure/>", response);
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ("<r/>", server.Requests()[0].body);
}

// Every certificate the client must not trust: the post fails before the
// request is sent, whatever setSecured says.
struct BadCertificateCase {
  const char* name;
  bool serveOtherHost;  // else the good certificate, not trusted
  bool trustServedCertificate;
  bool secured;
};

class BadCertificateTest : public InternetGatewayTest,
                           public ::testing::WithParamInterface<BadCertificateCase> {};

TEST_P(BadCertificateTest, IsRefused) {
  ASSERT_TRUE(MakeCertificates()) << "the openssl program is needed";
  const BadCertificateCase& c = GetParam();
  const TestCertificate& served = c.serveOtherHost ? otherHost : good;
  LoopbackHttpServer server(&served);
  ASSERT_TRUE(server.Start());
  if (c.trustServedCertificate) instance->SetText("Session", "sWebConsoleCAFile", served.certFile);
  const std::string url = server.BaseUrl() + "/x";
  ASSERT_EQ(0, Open(url, c.secured));
  EXPECT_EQ(OxInternetGateway::kErrorTransport, Post(url, "<r/>"));
  EXPECT_FALSE(gateway->getErrorMsg().empty());
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(1, server.Connections());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, BadCertificateTest,
    ::testing::Values(BadCertificateCase{"UntrustedUnsecured", false, false, false},
                      BadCertificateCase{"UntrustedSecured", false, false, true},
                      BadCertificateCase{"TrustedButForAnotherHost", true, true, false}),
    [](const ::testing::TestParamInfo<BadCertificateCase>& info) { return info.param.name; });

TEST_F(InternetGatewayTest, ARefusedConnectionFailsThePost) {
  int port = 0;
  {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start());
    port = server.port();
  }  // nothing listens there now
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  ASSERT_EQ(0, Open(url));
  EXPECT_EQ(OxInternetGateway::kErrorTransport, Post(url, "<r/>"));
  EXPECT_NE(std::string::npos, gateway->getErrorMsg().find("failed"));
}

TEST_F(InternetGatewayTest, OperationsOutOfOrderOrWithBadArgumentsFail) {
  EXPECT_EQ(OxInternetGateway::kErrorArgument, gateway->initialize(1, 0));
  EXPECT_EQ(OxInternetGateway::kErrorArgument,
            gateway->initialize(OxInternetGateway::kProtocolHttp, 7));
  gateway->setURL("http://127.0.0.1:1/x");
  EXPECT_EQ(OxInternetGateway::kErrorState, gateway->connect()) << "not initialised";
  EXPECT_EQ(OxInternetGateway::kErrorState, Post("http://127.0.0.1:1/x", "<r/>"));
  EXPECT_EQ(OxInternetGateway::kErrorState, gateway->disConnet());

  for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    OxInternetGateway fresh(debug);
    ASSERT_EQ(0, fresh.initialize(OxInternetGateway::kProtocolHttp, 0));
    fresh.setURL(url);
    EXPECT_EQ(OxInternetGateway::kErrorArgument, fresh.connect()) << url;
  }

  ASSERT_EQ(0, Open("http://127.0.0.1:1/x"));
  EXPECT_EQ(OxInternetGateway::kErrorState, gateway->connect()) << "already connected";
  EXPECT_EQ(OxInternetGateway::kErrorArgument,
            gateway->doPostOperation("http://127.0.0.1:1/x", "<r/>", response,
                                     {{"X-Injected", "a\r\nHost: elsewhere"}}));
  EXPECT_EQ(0, gateway->disConnet());
}

}  // namespace
}  // namespace oxtest
