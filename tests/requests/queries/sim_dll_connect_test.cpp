// The remote-library connection: which library each connect call attaches,
// under which name and method, what a refusal leaves, and the probe.
#include <string>

#include "platform/registry/OXPI_Focus.h"
#include "requests/queries/SimDLLConnect.h"
#include "requests/queries/VelmorQueries.h"
#include "tests/requests/queries/QueryTestInstance.h"

namespace oxtest {
namespace {

// Each test begins with a loopback Velmor already running. It records the attach requests it gets,
// so a test can compare what a connect call asked for with what arrived.
class SimDLLConnectTest : public QueryTestInstance {
 protected:
  void SetUp() override {
    QueryTestInstance::SetUp();
    ASSERT_TRUE(StartVelmor());
  }
  // Takes the newest recorded attach. With none recorded it notes a failure and returns a default
  // request, so back() is not called on an empty vector and the caller's own checks still run.
  oxnet::AttachRequest LastAttach() {
    std::vector<oxnet::AttachRequest> attaches = velmor->Attaches();
    EXPECT_FALSE(attaches.empty());
    return attaches.empty() ? oxnet::AttachRequest() : attaches.back();
  }
};

TEST_F(SimDLLConnectTest, EachCallAttachesItsLibraryWithItsMethod) {
  // The number does not pick the library in the same way for each call: dllConnect with kind 1
  // attaches sLNSIMSERVER, while the two-argument dllConnectPreInstall with platform 1 attaches
  // sLNSIM. A third argument overrides the platform: 4 alone gives sLNSIMSERVER, but (4, 0) gives
  // sLNSIM.
  struct Case {
    const char* name;
    bool (*connect)(SimDLLConnect&, const char* host);
    const char* library;
    uint32_t authMethod;
  } cases[] = {
      {"normal, kind 1", [](SimDLLConnect& c, const char* h) { return c.dllConnect(h, 1, 4); },
       "sLNSIMSERVER", 0},
      {"normal, kind 2", [](SimDLLConnect& c, const char* h) { return c.dllConnect(h, 2, 1); },
       "sLNSIM", 0},
      {"pre-install, platform 1",
       [](SimDLLConnect& c, const char* h) { return c.dllConnectPreInstall(h, 1); }, "sLNSIM", 1},
      {"pre-install, platform 4",
       [](SimDLLConnect& c, const char* h) { return c.dllConnectPreInstall(h, 4); }, "sLNSIMSERVER",
       1},
      {"pre-install by kind 1",
       [](SimDLLConnect& c, const char* h) { return c.dllConnectPreInstall(h, 1, 1); },
       "sLNSIMSERVER", 1},
      {"pre-install by kind 0",
       [](SimDLLConnect& c, const char* h) { return c.dllConnectPreInstall(h, 4, 0); }, "sLNSIM",
       1},
      {"netware form",
       [](SimDLLConnect& c, const char* h) { return c.dllConnectPreInstallNetware(h, 1); },
       "sLNSIM", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each row, because lastError is not reset by a success and a failed row
    // would otherwise spoil the next one.
    SimDLLConnect connection;
    connection.jobId = 77;
    ASSERT_TRUE(c.connect(connection, "127.0.0.1"));
    EXPECT_EQ(0u, connection.lastError);
    oxnet::AttachRequest attach = LastAttach();
    EXPECT_EQ(c.library, attach.library);
    EXPECT_EQ("sLPSIMCINST", attach.entry);
    EXPECT_EQ(77u, attach.jobId);
    EXPECT_EQ("client1", attach.clientName);
    EXPECT_EQ(c.authMethod, attach.authMethod);
    bool closed = false;
    EXPECT_FALSE(connection.Disconnect(120, closed).IsError());
  }
}

TEST_F(SimDLLConnectTest, FailuresLeaveTheirCodes) {
  SimDLLConnect connection;
  EXPECT_FALSE(connection.dllConnect(nullptr, 1, 0));
  EXPECT_EQ(0x04000006u, connection.lastError);
  EXPECT_FALSE(connection.dllConnectPreInstall(nullptr, 1));
  EXPECT_EQ(0x04000006u, connection.lastError);
  // Null hosts are refused before anything reaches the network. This check must stand before the
  // refused attach below, since the Velmor records refused attaches too.
  EXPECT_TRUE(velmor->Attaches().empty());

  velmor->SetAttachAccepted(false);
  EXPECT_FALSE(connection.dllConnect("127.0.0.1", 1, 0));
  EXPECT_EQ(0x040001FAu, connection.lastError);
  EXPECT_EQ(oxnet::kSessionErrAttachRefused, connection.GetLastSessionError());
  // The log holds a code in decimal: 150994981 is 0x09000025, which is not the 0x040001FA kept in
  // lastError.
  EXPECT_NE(std::string::npos, ReadFile(root + "/log/OxDebug.log")
                                   .find("In sim call COxNetwork::attach failed to system "
                                         "[127.0.0.1] with error: [150994981]"));
  EXPECT_FALSE(connection.dllConnectPreInstall("127.0.0.1", 1));
  EXPECT_EQ(0x040001FAu, connection.lastError);

  // Shortens a session second to one millisecond, so the attempt on a port where nobody listens
  // ends quickly. An unreachable Velmor gives 0x040000BB, a refusing one 0x040001FA.
  oxnet::SetSessionMillisecondsPerSecond(1);
  SetRegistryNumber("Session", "nOXDPORT",
                    static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
  EXPECT_FALSE(connection.dllConnect("127.0.0.1", 1, 0));
  EXPECT_EQ(0x040000BBu, connection.lastError);

  // A success later does not reset the code.
  SetRegistryNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor->port()));
  velmor->SetAttachAccepted(true);
  EXPECT_TRUE(connection.dllConnect("127.0.0.1", 1, 0));
  // Callers must therefore judge by the returned bool and read lastError only after a false.
  EXPECT_EQ(0x040000BBu, connection.lastError);
}

TEST_F(SimDLLConnectTest, PlatformObjectsNameTheVelmor) {
  SimDLLConnect connection;
  OXPI_PlatformBase platform(4);
  ASSERT_TRUE(connection.dllConnect(&platform));
  EXPECT_EQ("sLNSIMSERVER", LastAttach().library);
  OXPI_ApplicationAgentBase agent(1);
  ASSERT_TRUE(connection.dllConnectPreInstall(&agent));
  EXPECT_EQ("sLNSIM", LastAttach().library);
  EXPECT_EQ(1u, LastAttach().authMethod);

  OXPlatformInfo registry;
  ASSERT_NE(0, registry.delRegField("Velmor", "sVLHOSTNAME"));
  OXPI_PlatformBase nameless(4);
  EXPECT_FALSE(connection.dllConnect(&nameless));
  EXPECT_EQ(nameless.getLastError(), connection.lastError);
  EXPECT_FALSE(connection.getVelmorConnection(false, 4));
  EXPECT_EQ(0x04000123u, connection.lastError);
}

TEST_F(SimDLLConnectTest, ConnectionThroughThePlatformAndItsFailures) {
  SimDLLConnect connection;
  // True selects the pre-install way: the attach carries method 1, and platform 1 leads to sLNSIM,
  // where dllConnect with kind 1 would attach sLNSIMSERVER.
  ASSERT_TRUE(connection.getVelmorConnection(true, 1));
  EXPECT_EQ(1u, connection.remotePlatformType);
  EXPECT_EQ("sLNSIM", LastAttach().library);
  EXPECT_EQ(1u, LastAttach().authMethod);
  bool closed = false;
  connection.Disconnect(120, closed);

  velmor->SetAttachAccepted(false);
  SimDLLConnect refused;
  EXPECT_FALSE(refused.getVelmorConnection(false, 4));
  EXPECT_EQ(0x04000123u, refused.lastError) << "the attach's own code is replaced";
  // The session keeps its own error, so the cause of the failure can still be found there.
  EXPECT_EQ(oxnet::kSessionErrAttachRefused, refused.GetLastSessionError());

  // An instance without a registry is no platform to connect from.
  OXPI_Focus::setFocus("NoSuchInstance");
  SimDLLConnect invalid;
  EXPECT_FALSE(invalid.getVelmorConnection(false, 4));
  EXPECT_EQ(0x04000123u, invalid.lastError);
  // The requested type 4 is not stored when the platform is invalid.
  EXPECT_EQ(0u, invalid.remotePlatformType);
  OXPI_Focus::setFocus("Instance001");
}

TEST_F(SimDLLConnectTest, ClientNameFollowsTheFocusAndThisHostsKind) {
  EXPECT_EQ("client1", SimDLLConnect().clientName);
  SetPlatformType(1);
  EXPECT_EQ("velmor1", SimDLLConnect().clientName) << "on the Velmor: its own client name";
  OXPI_Focus::setFocus("");
  // The name is taken at construction: the focus is back before the connect below, yet the attach
  // still carries an empty client name.
  SimDLLConnect unfocused;
  OXPI_Focus::setFocus("Instance001");
  EXPECT_EQ("", unfocused.clientName);
  ASSERT_TRUE(unfocused.dllConnect("127.0.0.1", 1, 0));
  EXPECT_EQ("", LastAttach().clientName);
}

TEST_F(SimDLLConnectTest, ProbeAttachesAndClosesOrReportsTheRefusal) {
  EXPECT_TRUE(VerifyVelmorInfo(4, false));
  EXPECT_EQ(1u, velmor->Attaches().size());
  EXPECT_EQ(1, velmor->Disconnects());
  velmor->SetAttachAccepted(false);
  EXPECT_FALSE(VerifyVelmorInfo(4, true));
  EXPECT_EQ(2u, velmor->Attaches().size());
  // A refused attach is counted as an attach but leaves nothing to disconnect, so this count stays
  // at 1.
  EXPECT_EQ(1, velmor->Disconnects());
}

}  // namespace
}  // namespace oxtest
