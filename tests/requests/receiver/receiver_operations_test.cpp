// Operations served by the table's own handlers, pushed end to end.
#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "tests/requests/receiver/ReceiverHarness.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

class ReceiverOperationsTest : public ReceiverHarness {
 protected:
  // Pushes a request and returns the reply's XML ("" when none came).
  std::string ExchangeXml(const std::string& xml) {
    EXPECT_TRUE(pusher.SendRequest(xml));
    std::string answer;
    EXPECT_TRUE(pusher.ReadAnswer(&answer, kPeerWaitMs));
    return answer;
  }
  static long long ErrorCodeOf(const std::string& xml) {
    ReplyPtr reply = ParseReply(xml);
    if (!oxmsg::IsSet(*reply, ClientSetup::SimError)) return -12345;
    auto& error = oxmsg::Object<SIMError>(*reply, ClientSetup::SimError, false);
    return oxmsg::GetInt(error, SIMError::ErrorCode);
  }
};

TEST_F(ReceiverOperationsTest, ClientInformationOperationsAnswerOnOneConnection) {
  ASSERT_TRUE(WriteFile(home + "/get_iflist", "#!/bin/sh\necho 'OK 10.1.2.3'\n", 0755));
  StartReceiver();

  std::string timeZone = ExchangeXml(PushedRequest("operationType=\"28\""));
  EXPECT_EQ(0, ErrorCodeOf(timeZone)) << timeZone;

  std::string addresses = ExchangeXml(PushedRequest("operationType=\"29\""));
  EXPECT_NE(std::string::npos, addresses.find("10.1.2.3")) << addresses;
  EXPECT_EQ(2, LogCount("2 Succeeded to process client setup request on client"));

  // No pre-image request saved: the handler fails and says why in its reply.
  std::string preImage = ExchangeXml(PushedRequest("operationType=\"30\""));
  EXPECT_NE(0, ErrorCodeOf(preImage)) << preImage;
  EXPECT_NE(-12345, ErrorCodeOf(preImage)) << preImage;
  EXPECT_EQ(1, LogCount("-1 Operation 30 failed"));

  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ(3, LogCount("2 Request processed, sending the response back to the client."));
}

// A request of the Velmor's that names this client (alpha) in its entity.
std::string ClientInfoRequest(const std::string& entity) {
  return "<OXInstallManager_ClientSetup operationType=\"27\"><clientComposition><clientInfo>"
         "<client><clientEntity " +
         entity + "/></client></clientInfo></clientComposition></OXInstallManager_ClientSetup>";
}

TEST_F(ReceiverOperationsTest, ARenameIsAnsweredThenTheServicesRestartOnce) {
  SetRegistryString("", "sPhysicalNodeName", "alpha");
  SetRegistryString("Machines/alpha", "sHOSTNAME", "alpha.example");
  SetRegistryString("Machines/alpha", "sGUID", "GUID-ALPHA");
  // The assigned Velmor is the pusher: a push from any other host is refused.
  SetRegistryString("Velmor", "sVLHOSTNAME", "localhost");
  SetRegistryString("Velmor", "sVLCLIENTNAME", "vl");
  StartReceiver();

  std::string renamed = ExchangeXml(
      ClientInfoRequest("clientName=\"alpha\" newName=\"beta\" hostName=\"beta.example\""));
  EXPECT_EQ(0, ErrorCodeOf(renamed)) << renamed;
  MarkReplied();
  // The same names again: nothing to rename, no second restart.
  std::string unchanged = ExchangeXml(ClientInfoRequest("clientName=\"beta\""));
  EXPECT_EQ(0, ErrorCodeOf(unchanged)) << unchanged;
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));

  EXPECT_STREQ("beta", OXPlatformInfo().getPhysicalMachine());
  EXPECT_EQ("after-reply\n", Restarts());
  EXPECT_EQ(1, LogCount("2 Restart of services needed after name change operation."));
}

TEST_F(ReceiverOperationsTest, APushedAnswerThatIsNotThisClientsIsRefused) {
  SetRegistryString("", "sPhysicalNodeName", "alpha");
  SetRegistryString("Machines/alpha", "sGUID", "GUID-ALPHA");
  StartReceiver();
  std::string reply = ExchangeXml(
      "<OXInstallManager_ClientSetup operationType=\"36\"><clientComposition><clientInfo><client>"
      "<clientEntity clientName=\"alpha\" clientGUID=\"GUID-OTHER\"/></client></clientInfo>"
      "</clientComposition></OXInstallManager_ClientSetup>");
  EXPECT_FALSE(reply.empty());
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ(1, LogCount("-1 Operation 36 failed")) << LogText();
  EXPECT_EQ("", Restarts());
}

// Operation 39 is served by the move to another Velmor; a request that names
// no client is refused by it, with its reason in the reply.
TEST_F(ReceiverOperationsTest, AMoveToAnotherVelmorIsServedByItsHandler) {
  StartReceiver();
  std::string reply = ExchangeXml(PushedRequest("operationType=\"39\""));
  EXPECT_NE(0, ErrorCodeOf(reply)) << reply;
  EXPECT_NE(-12345, ErrorCodeOf(reply)) << reply;
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ(1, LogCount("-1 Operation 39 failed")) << LogText();
  EXPECT_EQ(0, LogCount("Invalid operation type received")) << LogText();
  EXPECT_NE(std::string::npos, LogText().find("Client is missing in the request"));
}

}  // namespace
}  // namespace oxtest
