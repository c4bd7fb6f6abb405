#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/session/COxNetwork.h"
#include "platform/session/OXInstallConnectionInfo.h"
#include "platform/session/SessionErrors.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"

namespace {

using oxtest::LoopbackVelmor;

oxsExecuteRemoteDllType Block(const char* library, const char* entry, uint64_t jobId) {
  oxsExecuteRemoteDllType block;
  std::memset(&block, 0, sizeof(block));
  std::strncpy(block.library, library, sizeof(block.library) - 1);
  std::strncpy(block.entry, entry, sizeof(block.entry) - 1);
  block.jobId = jobId;
  return block;
}

class ConnectionTest : public oxtest::SessionTestInstance {
 protected:
  void SetUp() override {
    SessionTestInstance::SetUp();
    ASSERT_TRUE(velmor.Start());
    SetRegistryNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor.port()));
  }
  LoopbackVelmor velmor;
};

TEST_F(ConnectionTest, AcceptedAttachSendsItsBlockAndStaysConnected) {
  COxNetwork connection;
  connection.SetAuthenticationMethod(COxNetwork::AUTH_TYPE_PREINSTALL);
  oxsExecuteRemoteDllType block = Block("sLNSIMSERVER", "sLPSIMCINST", 42);
  bool closed = true;
  CRyError result = connection.Attach_RemoteDLL("127.0.0.1", block, "client7", -1, closed);
  ASSERT_FALSE(result.IsError()) << result.AsString();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(connection.IsConnected());
  auto attaches = velmor.Attaches();
  ASSERT_EQ(1u, attaches.size());
  EXPECT_EQ("sLNSIMSERVER", attaches[0].library);
  EXPECT_EQ("sLPSIMCINST", attaches[0].entry);
  EXPECT_EQ(42u, attaches[0].jobId);
  EXPECT_EQ("client7", attaches[0].clientName);
  EXPECT_EQ(1u, attaches[0].authMethod);

  CRyError bye = connection.Disconnect(120, closed);
  EXPECT_FALSE(bye.IsError()) << bye.AsString();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_EQ(1, velmor.Disconnects());
}

TEST_F(ConnectionTest, RefusedAttachGivesItsSessionCodeAndCloses) {
  velmor.SetAttachAccepted(false);
  COxNetwork connection;
  oxsExecuteRemoteDllType block = Block("sLNSIM", "sLPSIMCINST", 0);
  bool closed = false;
  CRyError result = connection.Attach_RemoteDLL("127.0.0.1", block, "", -1, closed);
  ASSERT_TRUE(result.IsError());
  EXPECT_EQ(0x09000025u, oxnet::SessionCodeOf(result));
  EXPECT_EQ(0x09000025u, connection.GetLastSessionError());
  EXPECT_TRUE(closed);
  EXPECT_FALSE(connection.IsConnected());
  EXPECT_EQ(0u, velmor.Attaches()[0].authMethod);  // the default method
}

TEST_F(ConnectionTest, AttachWithoutAHostOrToNobodyFails) {
  COxNetwork connection;
  oxsExecuteRemoteDllType block = Block("sLNSIM", "sLPSIMCINST", 0);
  bool closed = false;
  EXPECT_EQ(oxnet::kSessionErrNoHost,
            oxnet::SessionCodeOf(connection.Attach_RemoteDLL(nullptr, block, "", -1, closed)));
  SetRegistryNumber(
      "Session", "nOXDPORT",
      static_cast<unsigned long>(oxtest::UnusedLoopbackPort(oxtest::LoopbackFamily::IPv4)));
  EXPECT_EQ(oxnet::kSessionErrConnect,
            oxnet::SessionCodeOf(connection.Attach_RemoteDLL("127.0.0.1", block, "", -1, closed)));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(velmor.Attaches().empty());
}

TEST_F(ConnectionTest, UnterminatedBlockTextsAreReadOnlyToTheirEnd) {
  oxsExecuteRemoteDllType block;
  std::memset(&block, 'L', sizeof(block));
  block.jobId = 1;
  COxNetwork connection;
  bool closed = false;
  connection.Attach_RemoteDLL("127.0.0.1", block, "c", -1, closed);
  ASSERT_EQ(1u, velmor.Attaches().size());
  EXPECT_EQ(std::string(257, 'L'), velmor.Attaches()[0].library);
}

TEST_F(ConnectionTest, SessionErrorsAreNegativeCRyErrorsThatKeepTheirCode) {
  CRyError error = oxnet::MakeSessionError(0x09000066);
  EXPECT_TRUE(error.IsError());
  EXPECT_EQ(0x09000066u, oxnet::SessionCodeOf(error));
  EXPECT_STRNE("", error.AsString());
  EXPECT_FALSE(oxnet::MakeSessionError(0).IsError());
  EXPECT_EQ(0u, oxnet::SessionCodeOf(CRyError(-1, "other")));
}

TEST_F(ConnectionTest, ClearAntiChatterFlagWritesZero) {
  SetRegistryNumber("Session", "nChatterFlag", 1);
  EXPECT_NE(0, COxNetwork::clearAntiChatterFlag());
  OXPlatformInfo registry;
  unsigned long flag = 5;
  ASSERT_NE(0, registry.getNumber("Session", "nChatterFlag", &flag));
  EXPECT_EQ(0u, flag);
}

TEST_F(ConnectionTest, ConnectToVLDefaultsReadsTheVelmorNames) {
  OXInstallConnectionInfo info;
  info.SetConnectToVLDefaults();
  EXPECT_EQ("", info.hostName);
  SetRegistryString("Velmor", "sVLHOSTNAME", "vl.example.test");
  SetRegistryString("Velmor", "sVLCLIENTNAME", "vlclient");
  info.SetConnectToVLDefaults();
  EXPECT_EQ("vl.example.test", info.hostName);
  EXPECT_EQ("vlclient", info.clientName);
}

}  // namespace
