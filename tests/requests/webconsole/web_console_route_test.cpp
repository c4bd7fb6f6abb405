// The web-console route: when it applies, and the registration post to a
// loopback web server (plain and https).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "message/messages/TMMsgMessages.h"
#include "platform/firewall/OxFwTunnel.h"
#include "platform/firewall/OxFwTunnelTestHooks.h"
#include "requests/webconsole/TunnelProbe.h"
#include "requests/webconsole/WebConsoleRoute.h"
#include "requests/webconsole/WebConsoleRouteTestHooks.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

using OXInstallManager::ClientSetup;

namespace oxtest {
namespace {

using SetupPtr = oxmsg::MessagePtr;

// Travels in the Focus attribute of each request, so a test can look for it in the posted body and
// check that the log does not contain it.
const char kMarker[] = "body-marker-4711";

// A registration request; url: its connection URL (nullptr: none).
std::string RequestXml(const char* url) {
  // requestFlags starts at 4, so bits added by the post show up on top of it, as in 4 | 0x2000000.
  std::string xml =
      "<OXInstallManager_ClientSetup operationType=\"0\" requestType=\"1\" "
      "requestFlags=\"4\" Focus=\"" +
      std::string(kMarker) + "\">";
  // nullptr leaves out the whole element, while "" writes it with an empty connectionURL; the
  // route treats the two differently. The URL is inserted unescaped, so it must not hold quotes or
  // an ampersand.
  if (url != nullptr) xml += "<VelmorInfo connectionURL=\"" + std::string(url) + "\"/>";
  return xml + "</OXInstallManager_ClientSetup>";
}

// Uses EXPECT because a gtest ASSERT cannot return from a function that has a value. On a parse
// error the test is marked failed but still gets an object.
SetupPtr Request(const char* url) {
  SetupPtr request(new ClientSetup());
  std::string error;
  EXPECT_EQ(0, ConvertStringToClientSetup(RequestXml(url), request.get(), error)) << error;
  return request;
}

// Gives each test a fresh instance that starts as an unregistered client with the route switch not
// yet read.
class WebConsoleRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = std::make_unique<TestInstance>();
    // The loopback servers are reached directly, whatever proxy the machine names.
    instance->SetEnv("no_proxy", "127.0.0.1");
    // Both spellings are set because programs differ in which one they look up.
    instance->SetEnv("NO_PROXY", "127.0.0.1");
    // The switch is remembered for the whole process, so a value read by an earlier test would
    // otherwise decide this one.
    oxwebconsole::testing::ForgetWebRouteSwitch();
    SetRegistered(false);
  }
  void TearDown() override {
    // Forgotten again here so that tests of other fixtures in the same program do not inherit the
    // value.
    oxwebconsole::testing::ForgetWebRouteSwitch();
    instance.reset();
  }

  // The stored flag is inverted: 0 means registered, 1 means not registered.
  void SetRegistered(bool registered) const {
    instance->SetNumber("Session", "nChatterFlag", registered ? 0 : 1);
  }
  // Searches the whole log of the instance, so a match may come from an earlier call in the same
  // test.
  bool Logged(const std::string& text) const {
    return instance->InstallLog().find(text) != std::string::npos;
  }

  std::unique_ptr<TestInstance> instance;
};

// The connection URL is handed out unchanged, port and path included; shortening it to the web
// console's base is left to the registration post.
TEST_F(WebConsoleRouteTest, AnUnregisteredClientWithAConnectionUrlTakesTheWebRoute) {
  SetupPtr request = Request("https://vl.example:443/webconsole/login");
  std::string url = "untouched";
  EXPECT_TRUE(ConnectUsingWebService(&url, request.get(), ""));
  EXPECT_EQ("https://vl.example:443/webconsole/login", url);
  EXPECT_TRUE(Logged("] 2 Use URL [https://vl.example:443/webconsole/login] to send requests"));
  // The URL out may be left out.
  EXPECT_TRUE(ConnectUsingWebService(nullptr, request.get(), ""));
}

TEST_F(WebConsoleRouteTest, TheSwitchIsReadOnceForTheProcess) {
  SetupPtr request = Request("https://vl.example/webconsole/");
  instance->SetNumber("Session", "dDisableWebConsoleURLConnect", 1);
  // This first call reads the value 1 and fixes the answer. The change to 0 below has no effect
  // until ForgetWebRouteSwitch is called.
  EXPECT_FALSE(ConnectUsingWebService(nullptr, request.get(), ""));
  EXPECT_TRUE(Logged("] 2 Connecting via web console URL is disabled"));
  instance->SetNumber("Session", "dDisableWebConsoleURLConnect", 0);
  EXPECT_FALSE(ConnectUsingWebService(nullptr, request.get(), "")) << "still off in this process";

  // The other way round: read as on, a later "off" does not count either.
  oxwebconsole::testing::ForgetWebRouteSwitch();
  EXPECT_TRUE(ConnectUsingWebService(nullptr, request.get(), ""));
  instance->SetNumber("Session", "dDisableWebConsoleURLConnect", 1);
  EXPECT_TRUE(ConnectUsingWebService(nullptr, request.get(), ""));
}

TEST_F(WebConsoleRouteTest, ARegisteredClientNeverTakesTheWebRoute) {
  SetRegistered(true);
  SetupPtr request = Request("https://vl.example/webconsole/");
  // A value that no call would produce, so the check below proves that the out string is not
  // written when the route is refused.
  std::string url = "untouched";
  EXPECT_FALSE(ConnectUsingWebService(&url, request.get(), ""));
  EXPECT_EQ("untouched", url);
  EXPECT_TRUE(Logged("] 2 This is a registered client"));
}

// A missing URL and an empty one both give false, but they differ in the out string: the missing
// one leaves "untouched" in place, the empty one overwrites it with "".
TEST_F(WebConsoleRouteTest, WithoutAUsableUrlTheSessionProtocolIsUsed) {
  SetupPtr none = Request(nullptr);
  std::string url = "untouched";
  EXPECT_FALSE(ConnectUsingWebService(&url, none.get(), ""));
  EXPECT_EQ("untouched", url);
  EXPECT_TRUE(Logged("] 2 Connect to VL by OxSession"));

  SetupPtr empty = Request("");
  EXPECT_FALSE(ConnectUsingWebService(&url, empty.get(), ""));
  EXPECT_EQ("", url) << "an empty URL is handed out empty";
}

// With a null request the third argument names the XML file to parse. A missing file and an empty
// name both give false, each with its own log line.
TEST_F(WebConsoleRouteTest, WithoutARequestTheRequestFileIsRead) {
  const std::string file = instance->base + "/request.xml";
  ASSERT_TRUE(WriteFile(file, RequestXml("http://vl.example:81/webconsole/")));
  std::string url;
  EXPECT_TRUE(ConnectUsingWebService(&url, nullptr, file));
  EXPECT_EQ("http://vl.example:81/webconsole/", url);

  EXPECT_FALSE(ConnectUsingWebService(&url, nullptr, instance->base + "/missing.xml"));
  EXPECT_TRUE(Logged("] -1 Failed to get data from [" + instance->base + "/missing.xml]: "));

  EXPECT_FALSE(ConnectUsingWebService(&url, nullptr, ""));
  EXPECT_TRUE(Logged("] -1 Use OxSession with no XML request provided"));
}

TEST_F(WebConsoleRouteTest, TheTunnelProbeAsksTheWebRouteFirst) {
  const std::string file = instance->base + "/request.xml";
  ASSERT_TRUE(WriteFile(file, RequestXml("https://vl.example/webconsole/")));
  int connects = 0;
  oxfw::testing::SetConnector([&](const oxfw::testing::ConnectCall&, OxFwConnectError& error) {
    ++connects;
    error.code = 1;
    error.message = "scripted";
    return -1;
  });
  EXPECT_TRUE(CheckTunnelToConnect(file.c_str(), true));
  EXPECT_EQ(0, connects);

  SetRegistered(true);  // the web route no longer applies: the tunnel is tried
  EXPECT_FALSE(CheckTunnelToConnect(file.c_str(), true));
  oxfw::testing::SetConnector(nullptr);
  EXPECT_EQ(30, connects);
}

// ---- The registration post.

struct Posted {
  std::string path;
  // This and remoteClient are decoded from the body the server received, not taken from the
  // request object.
  long long requestFlags = 0;
  long long remoteClient = 0;
  std::string body;
};

class InvokeRestApiTest : public WebConsoleRouteTest {
 protected:
  // Posts a request carrying requestFlags 4 and reads what the server got.
  int PostTo(const std::string& connectionUrl, Posted* posted, LoopbackHttpServer& server) {
    SetupPtr request = Request(connectionUrl.c_str());
    int result = InvokeRESTApi(connectionUrl, request.get(), response);
    std::vector<HttpRequest> requests = server.Requests();
    if (requests.empty()) return result;
    // The server keeps the requests of earlier calls too, so the newest one is at the back.
    const HttpRequest& got = requests.back();
    EXPECT_EQ("POST", got.method);
    EXPECT_EQ("application/xml; charset=utf-8", got.Header("Content-Type"));
    posted->path = got.path;
    posted->body = got.body;
    // The body is not the bare request: it is a ProcessClientSetupMsg with the request as its
    // client member.
    TMMsg::ProcessClientSetupMsg wrapper;
    std::string body = got.body;
    EXPECT_EQ(0, wrapper.unserialize(body)) << body;
    auto& client = oxmsg::Object<ClientSetup>(wrapper, TMMsg::ProcessClientSetupMsg::client, false);
    posted->requestFlags = oxmsg::GetInt(client, ClientSetup::requestFlags);
    posted->remoteClient = oxmsg::GetInt(client, ClientSetup::RemoteClient);
    // The request itself was changed the same way.
    EXPECT_EQ(posted->requestFlags, oxmsg::GetInt(*request, ClientSetup::requestFlags));
    return result;
  }

  std::string response;
};

TEST_F(InvokeRestApiTest, PostsToTheRegisterPageBelowTheWebConsole) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({200, "<OXInstallManager_ClientSetup/>"});
  struct Case {
    std::string connectionUrl;
    std::string path;
  };
  // The URL is cut at the first "/webconsole/", so the second one in the query string of the first
  // case plays no part. Without that part the page is appended: "/portal" becomes
  // "/portal/webconsole/api/RegisterClient".
  const Case cases[] = {
      {server.BaseUrl() + "/webconsole/login/index.jsp?x=/webconsole/",
       "/webconsole/api/RegisterClient"},
      {server.BaseUrl() + "/webconsole/", "/webconsole/api/RegisterClient"},
      {server.BaseUrl(), "/webconsole/api/RegisterClient"},
      {server.BaseUrl() + "/portal", "/portal/webconsole/api/RegisterClient"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionUrl);
    Posted posted;
    ASSERT_EQ(0, PostTo(c.connectionUrl, &posted, server));
    EXPECT_EQ(c.path, posted.path);
    EXPECT_EQ("<OXInstallManager_ClientSetup/>", response);
  }
  EXPECT_TRUE(Logged("] 2 Response [<OXInstallManager_ClientSetup"));
  EXPECT_EQ("https://h:1/webconsole/api/RegisterClient",
            oxwebconsole::RegisterClientUrl("https://h:1/webconsole/x/webconsole/y"));
}

TEST_F(InvokeRestApiTest, AddsThePushFlagAndForAnUnregisteredClientTheBuiltInCertificateFlag) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  struct Case {
    bool registered;
    long long flags;
  };
  // Starting from 4, an unregistered client posts 0x2001004 and a registered one 0x2000004, so
  // 0x1000 is the bit that depends on registration.
  for (const Case& c : {Case{false, 4 | 0x1000 | 0x2000000}, Case{true, 4 | 0x2000000}}) {
    SCOPED_TRACE(c.registered ? "registered" : "unregistered");
    SetRegistered(c.registered);
    Posted posted;
    ASSERT_EQ(0, PostTo(server.BaseUrl() + "/webconsole/", &posted, server));
    EXPECT_EQ(c.flags, posted.requestFlags);
    // RequestXml does not set RemoteClient, so the 1 was added on the way to the server.
    EXPECT_EQ(1, posted.remoteClient);
    // Shows that the marker really was posted; without this the log check after the loop would
    // prove nothing.
    EXPECT_NE(std::string::npos, posted.body.find(kMarker));
  }
  // The body is never written to the log.
  EXPECT_FALSE(Logged(kMarker));
}

TEST_F(InvokeRestApiTest, PostsOverHttpsToATrustedServer) {
  TestCertificate certificate;
  ASSERT_TRUE(MakeTestCertificate(instance->base, "web", "IP:127.0.0.1", &certificate));
  LoopbackHttpServer server(&certificate);
  ASSERT_TRUE(server.Start());
  server.SetReply({200, "<OXInstallManager_ClientSetup/>"});
  Posted posted;
  EXPECT_EQ(-1000, PostTo(server.BaseUrl() + "/webconsole/", &posted, server))
      << "not trusted by the system store";
  EXPECT_TRUE(Logged("] -1 oxInternetGateway post failed with error ["));

  // Server and certificate stay the same, so naming this CA file is what turns -1000 into 0. It
  // takes effect on the next post.
  instance->SetText("Session", "sWebConsoleCAFile", certificate.certFile);
  ASSERT_EQ(0, PostTo(server.BaseUrl() + "/webconsole/", &posted, server));
  EXPECT_EQ("/webconsole/api/RegisterClient", posted.path);
}

TEST_F(InvokeRestApiTest, HttpClientFailuresGiveMinusThousand) {
  int port = 0;
  {
    // The server is destroyed at the end of the block, which leaves a port number on which nothing
    // listens any more.
    LoopbackHttpServer gone;
    ASSERT_TRUE(gone.Start());
    port = gone.port();
  }
  // A request without a connection URL will do, since InvokeRESTApi gets the address as its own
  // argument.
  SetupPtr request = Request(nullptr);
  EXPECT_EQ(-1000,
            InvokeRESTApi("http://127.0.0.1:" + std::to_string(port), request.get(), response));
  EXPECT_TRUE(Logged("] -1 oxInternetGateway post failed with error ["));

  // An unsupported scheme already fails at the connect step, which the log line tells apart from a
  // failed post.
  EXPECT_EQ(-1000, InvokeRESTApi("ftp://127.0.0.1", request.get(), response));
  EXPECT_TRUE(Logged("] -1 oxInternetGateway connect failed with error ["));

  // A null request has its own code, -10, distinct from the -1000 of HTTP failures.
  EXPECT_EQ(-10, InvokeRESTApi("http://127.0.0.1", nullptr, response));
}

TEST_F(InvokeRestApiTest, AnErrorStatusOfTheServerIsAFailedPost) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({500, "<error/>"});
  Posted posted;
  // The exchange itself worked, yet status 500 counts as a failure. The response is filled all the
  // same, so the caller can still read the server's error text.
  EXPECT_EQ(-1000, PostTo(server.BaseUrl(), &posted, server));
  EXPECT_EQ("<error/>", response);
  EXPECT_TRUE(Logged("] -1 oxInternetGateway post failed with error ["));
}

}  // namespace
}  // namespace oxtest
