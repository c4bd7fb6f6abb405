#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/session/OXInstallNetwork.h"
#include "platform/session/SessionErrors.h"
#include "platform/session/SessionFrame.h"
#include "tests/platform/session/SessionTestInstance.h"
#include "tests/support/LoopbackVelmor.h"

namespace {

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;
using OXInstallManager::SimLicenseRequest;
using OXInstallManager::SimLicenseResponse;
using oxtest::LoopbackFamily;
using oxtest::LoopbackVelmor;
using oxtest::VelmorReply;
using Kind = oxtest::VelmorReply::Kind;

std::string Xml(const CNMessageBase& message) {
  std::string xml;
  EXPECT_EQ(0, message.serialize(xml, false));
  return xml;
}

std::string SetupAnswerXml(long long errorCode) {
  ClientSetup answer;
  oxmsg::SetInt(answer, ClientSetup::operationType, 36);
  oxmsg::SetInt(oxmsg::Object<SIMError>(answer, ClientSetup::SimError, true), SIMError::ErrorCode,
                errorCode);
  return Xml(answer);
}

class InstallNetworkTest : public oxtest::SessionTestInstance {
 protected:
  void SetUp() override {
    SessionTestInstance::SetUp();
    request.reset(new ClientSetup());
    oxmsg::SetInt(*request, ClientSetup::operationType, 16);
    oxmsg::SetText(*request, ClientSetup::Focus, "Instance001");
  }

  // Starts a Velmor of the family and points the registry's port at it.
  bool StartVelmor(LoopbackFamily family = LoopbackFamily::IPv4) {
    LoopbackVelmor::Options options;
    options.family = family;
    options.idleSeconds = 20;
    velmor.reset(new LoopbackVelmor(options));
    if (!velmor->Start()) return false;
    SetRegistryNumber("Session", "nOXDPORT", static_cast<unsigned long>(velmor->port()));
    info.hostName = velmor->host();
    return true;
  }

  // One install-request exchange; the answer (if any) is kept.
  int Exchange(OXInstallNetwork& session) {
    ClientSetup* got = nullptr;
    int result = session.SendAndReceiveXMLObject(request.get(), got, 0x085FA552);
    answer.reset(got);
    return result;
  }

  std::unique_ptr<LoopbackVelmor> velmor;
  OXInstallConnectionInfo info;
  std::unique_ptr<ClientSetup> request;
  std::unique_ptr<ClientSetup> answer;
};

TEST_F(InstallNetworkTest, InstallRequestIsAnsweredByAClientSetup) {
  ASSERT_TRUE(StartVelmor());
  velmor->QueueReply(VelmorReply::AnswerWith(SetupAnswerXml(0)));
  OXInstallNetwork session(&info, 0);
  ASSERT_EQ(0, Exchange(session));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(36, oxmsg::GetInt(*answer, ClientSetup::operationType));
  EXPECT_TRUE(oxmsg::IsSet(*answer, ClientSetup::SimError));

  // The Velmor got the request under its class key, as the message's XML.
  auto requests = velmor->Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(0x085FA552u, requests[0].type);
  ClientSetup seen;
  ASSERT_EQ(0, seen.unserialize(requests[0].xml));
  EXPECT_EQ(16, oxmsg::GetInt(seen, ClientSetup::operationType));
}

TEST_F(InstallNetworkTest, ErrorRecordOfTheVelmorIsAnAnswerNotATransportFailure) {
  ASSERT_TRUE(StartVelmor());
  velmor->QueueReply(VelmorReply::AnswerWith(SetupAnswerXml(0x040000BB)));
  OXInstallNetwork session(&info, 0);
  ASSERT_EQ(0, Exchange(session));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(0x040000BB,
            oxmsg::GetInt(oxmsg::Object<SIMError>(*answer, ClientSetup::SimError, false),
                          SIMError::ErrorCode));
  EXPECT_EQ(0, session.GetLastOXSessionError());
}

TEST_F(InstallNetworkTest, SimQueryIsAnsweredByASimLicenseResponse) {
  ASSERT_TRUE(StartVelmor());
  SimLicenseResponse response;
  oxmsg::SetText(response, SimLicenseResponse::VLVersion, "11.0");
  velmor->QueueReply(VelmorReply::AnswerWith(Xml(response)));
  SimLicenseRequest query;
  oxmsg::SetInt(query, SimLicenseRequest::RequestType, 7);
  OXInstallNetwork session(&info, 0);
  SimLicenseResponse* got = nullptr;
  ASSERT_EQ(0, session.SendAndReceiveXMLObject(&query, got, 0x0880EFA5));
  std::unique_ptr<SimLicenseResponse> owned(got);
  ASSERT_NE(nullptr, got);
  EXPECT_EQ("11.0", oxmsg::GetText(*got, SimLicenseResponse::VLVersion));
  ASSERT_EQ(1u, velmor->Requests().size());
  EXPECT_EQ(0x0880EFA5u, velmor->Requests()[0].type);

  // Through the untyped form the object is of the concrete class too.
  velmor->QueueReply(VelmorReply::AnswerWith(Xml(response)));
  CNMessageBase* untyped = nullptr;
  ASSERT_EQ(0, session.SendAndReceiveXMLObject(&query, untyped, 0x0880EFA5));
  std::unique_ptr<CNMessageBase> ownedUntyped(untyped);
  EXPECT_NE(nullptr, dynamic_cast<SimLicenseResponse*>(untyped));
}

TEST_F(InstallNetworkTest, HostComesFromTheRegistryWhenTheConnectionInfoIsEmpty) {
  ASSERT_TRUE(StartVelmor());
  velmor->QueueReply(VelmorReply::AnswerWith(SetupAnswerXml(0)));
  SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  OXInstallConnectionInfo empty;
  OXInstallNetwork session(&empty, 0);
  EXPECT_EQ(0, Exchange(session));
  EXPECT_NE(nullptr, answer);
  EXPECT_EQ(1u, velmor->Requests().size());
}

TEST_F(InstallNetworkTest, NoHostAnywhereFailsWithoutConnecting) {
  SetRegistryString("Velmor", "sVLHOSTNAME", "@@VELMOR@@");
  OXInstallConnectionInfo empty;
  OXInstallNetwork session(&empty, 0);
  EXPECT_EQ(-1, Exchange(session));
  EXPECT_EQ(nullptr, answer);
  EXPECT_EQ(oxnet::kSessionErrNoHost, session.GetLastOXSessionError());
}

TEST_F(InstallNetworkTest, EachFailureKindGivesItsSessionError) {
  struct Case {
    const char* what;
    VelmorReply reply;
    uint32_t expected;
  } cases[] = {
      {"failure status with a session code", VelmorReply::StatusOf(0x09000066), 0x09000066},
      {"failure status of its own", VelmorReply::StatusOf(-7), oxnet::kSessionErrPeerFailed},
      {"connection closed without an answer", VelmorReply::Of(Kind::NoAnswer),
       oxnet::kSessionErrClosed},
      {"truncated answer", VelmorReply::Of(Kind::Truncated), oxnet::kSessionErrTruncated},
      {"oversized answer", VelmorReply::Of(Kind::Oversized), oxnet::kSessionErrFrameTooLarge},
      {"bad magic", VelmorReply::Of(Kind::BadMagic), oxnet::kSessionErrProtocol},
      {"answer of another class", VelmorReply::AnswerWith("<OXInstallManager_SIMError/>"),
       oxnet::kSessionErrBadMessage},
      {"answer that is not XML", VelmorReply::AnswerWith("<<<"), oxnet::kSessionErrBadMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StartVelmor());
    velmor->QueueReply(c.reply);
    OXInstallNetwork session(&info, 0);
    EXPECT_EQ(-1, Exchange(session));
    EXPECT_EQ(nullptr, answer);
    EXPECT_EQ(static_cast<long long>(c.expected), session.GetLastOXSessionError());
    velmor->Stop();
  }
}

TEST_F(InstallNetworkTest, RefusedConnectionGivesTheUnreachableCode) {
  SetRegistryNumber("Session", "nOXDPORT",
                    static_cast<unsigned long>(oxtest::UnusedLoopbackPort(LoopbackFamily::IPv4)));
  info.hostName = "127.0.0.1";
  OXInstallNetwork session(&info, 0);
  EXPECT_EQ(-1, Exchange(session));
  EXPECT_EQ(0x09000063, session.GetLastOXSessionError());
}

TEST_F(InstallNetworkTest, SilentVelmorTimesOutAfterTheSessionTimeout) {
  oxnet::SetSessionMillisecondsPerSecond(1);  // 300 s default -> 300 ms
  for (Kind kind : {Kind::Silence, Kind::Delay}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_TRUE(StartVelmor());
    VelmorReply reply = VelmorReply::Of(kind);
    reply.delayMs = 2000;
    reply.xml = SetupAnswerXml(0);
    velmor->QueueReply(reply);
    OXInstallNetwork session(&info, 0);
    int64_t started = oxnet::SteadyMilliseconds();
    EXPECT_EQ(-1, Exchange(session));
    int64_t waited = oxnet::SteadyMilliseconds() - started;
    EXPECT_EQ(0x09000066, session.GetLastOXSessionError());
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 1500);
    velmor->Stop();
  }
}

TEST_F(InstallNetworkTest, LongTimeoutOutlastsADelayTheDefaultDoesNot) {
  oxnet::SetSessionMillisecondsPerSecond(1);  // default 300 ms, 3600 s -> 3.6 s
  ASSERT_TRUE(StartVelmor());
  VelmorReply slow = VelmorReply::Of(Kind::Delay);
  slow.delayMs = 600;
  slow.xml = SetupAnswerXml(0);
  velmor->QueueReply(slow);
  OXInstallNetwork session(&info, 0);
  session.SetTimeoutVal(3600);
  EXPECT_EQ(3600, session.GetTimeoutVal());
  EXPECT_EQ(0, Exchange(session));
  EXPECT_NE(nullptr, answer);
}

class InstallNetworkFamilyTest : public InstallNetworkTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(InstallNetworkFamilyTest, ExchangesOverEachAddressForm) {
  std::string host = GetParam();
  LoopbackFamily family =
      host.find(':') != std::string::npos ? LoopbackFamily::IPv6 : LoopbackFamily::IPv4;
  if (!oxtest::LoopbackAvailable(family)) GTEST_SKIP() << "no loopback for " << host;
  ASSERT_TRUE(StartVelmor(family));
  velmor->QueueReply(VelmorReply::AnswerWith(SetupAnswerXml(0)));
  info.hostName = host;
  OXInstallNetwork session(&info, 0);
  ASSERT_EQ(0, Exchange(session)) << std::hex << session.GetLastOXSessionError();
  EXPECT_NE(nullptr, answer);
}

INSTANTIATE_TEST_SUITE_P(Addresses, InstallNetworkFamilyTest,
                         ::testing::Values("127.0.0.1", "localhost", "::1"));

TEST_F(InstallNetworkTest, UploadsFilesInsideTheTransferDirectory) {
  ASSERT_TRUE(StartVelmor());
  oxtest::WriteFile(xferDir + "/first.xml", "<one/>");
  MakeDirectory(xferDir + "/sub");
  oxtest::WriteFile(xferDir + "/sub/second.xml", std::string(700 * 1024, 'z'));  // several chunks
  OXInstallNetwork session(&info, 0);
  std::string relative = "first.xml";
  std::string absolute = xferDir + "/sub/second.xml";
  ASSERT_EQ(0, session.SendFile(relative));
  ASSERT_EQ(0, session.SendFile(absolute));
  auto files = velmor->Files();
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("first.xml", files[0].name);
  EXPECT_EQ("<one/>", files[0].content);
  EXPECT_EQ("sub/second.xml", files[1].name);
  EXPECT_EQ(std::string(700 * 1024, 'z'), files[1].content);
  EXPECT_EQ(1, velmor->Connections());  // one session, one connection
}

TEST_F(InstallNetworkTest, RefusesUploadsFromOutsideAndSendsNothing) {
  ASSERT_TRUE(StartVelmor());
  std::string outside = root + "/outside.txt";
  oxtest::WriteFile(outside, "secret");
  ASSERT_EQ(0, ::symlink(outside.c_str(), (xferDir + "/link").c_str()));
  for (std::string path :
       {std::string("../outside.txt"), outside, std::string("link"), xferDir + "/../outside.txt"}) {
    SCOPED_TRACE(path);
    OXInstallNetwork session(&info, 0);
    EXPECT_EQ(-1, session.SendFile(path));
    EXPECT_EQ(oxnet::kSessionErrPathRefused, session.GetLastOXSessionError());
  }
  EXPECT_TRUE(velmor->Files().empty());

  // A missing file is a local file error.
  OXInstallNetwork session(&info, 0);
  std::string missing = "missing.txt";
  EXPECT_EQ(-1, session.SendFile(missing));
  EXPECT_EQ(oxnet::kSessionErrFileIo, session.GetLastOXSessionError());
}

TEST_F(InstallNetworkTest, VelmorThatDoesNotStoreTheFileFailsTheUpload) {
  ASSERT_TRUE(StartVelmor());
  velmor->SetFilesAccepted(false);
  oxtest::WriteFile(xferDir + "/f.txt", "data");
  OXInstallNetwork session(&info, 0);
  std::string name = "f.txt";
  EXPECT_EQ(-1, session.SendFile(name));
  EXPECT_EQ(oxnet::kSessionErrPeerFailed, session.GetLastOXSessionError());
}

}  // namespace
