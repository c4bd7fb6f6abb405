// The job-manager handler: one request to the Velmor, its word back.
#include <string>

#include "platform/session/SessionErrors.h"
#include "platform/session/XMLHandler.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"

namespace oxtest {
namespace {

const unsigned long kPackageRequestKey = 0x15167C01;
const char kRequest[] = "<JobManager_ClientPackageReqList/>";

class XMLHandlerTest : public SessionTestInstance {
 protected:
  void SetUp() override {
    SessionTestInstance::SetUp();
    SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  }
  bool StartVelmor() {
    if (!velmor.Start()) return false;
    SetRegistryNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor.port()));
    return true;
  }
  LoopbackVelmor velmor;
};

TEST_F(XMLHandlerTest, AcceptedAndRefusedRequests) {
  ASSERT_TRUE(StartVelmor());
  XMLHandler handler;
  std::string response = "old";
  EXPECT_EQ(0, handler.handleXMLReq(1, kPackageRequestKey, kRequest, response, "", 0));
  EXPECT_EQ("accepted", response);
  EXPECT_EQ(std::vector<std::string>{kRequest}, velmor.JobRequests());
  EXPECT_EQ(1, velmor.Disconnects());

  velmor.SetJobRequestsAccepted(false, "queue full");
  EXPECT_EQ(static_cast<int>(oxnet::kSessionErrPeerFailed),
            handler.handleXMLReq(1, kPackageRequestKey, kRequest, response, "", 0));
  EXPECT_EQ("queue full", response);
  EXPECT_EQ(2u, velmor.JobRequests().size());
}

TEST_F(XMLHandlerTest, NoVelmorToAskOrAnUnknownService) {
  XMLHandler handler;
  std::string response;
  oxnet::SetSessionMillisecondsPerSecond(1);
  SetRegistryNumber("Session", "nOXDPORT",
                    static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
  EXPECT_EQ(static_cast<int>(oxnet::kSessionErrConnect),
            handler.handleXMLReq(1, kPackageRequestKey, kRequest, response, "", 0));
  EXPECT_EQ(oxnet::SessionErrorText(oxnet::kSessionErrConnect), response);

  SetRegistryString("Velmor", "sVLHOSTNAME", "");
  EXPECT_EQ(static_cast<int>(oxnet::kSessionErrNoHost),
            handler.handleXMLReq(1, kPackageRequestKey, kRequest, response, "", 0));

  ASSERT_TRUE(StartVelmor());
  SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  EXPECT_NE(0, handler.handleXMLReq(2, kPackageRequestKey, kRequest, response, "", 0));
  EXPECT_TRUE(velmor.JobRequests().empty());
  EXPECT_EQ(0, velmor.Connections());
}

}  // namespace
}  // namespace oxtest
