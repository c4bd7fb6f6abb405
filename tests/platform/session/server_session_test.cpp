#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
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
using oxtest::LoopbackFamily;
using oxtest::VelmorPusher;

constexpr int kWaitMs = 5000;

// This machine's side of a connection that the (test) Velmor opened.
class ServerSessionTest : public oxtest::SessionTestInstance {
 protected:
  void SetUp() override {
    SessionTestInstance::SetUp();
    ASSERT_TRUE(acceptor.Start(LoopbackFamily::IPv4));
    Reconnect();
  }

  // A fresh pushed connection and a server-side session on it.
  void Reconnect() {
    session.reset();
    pusher = VelmorPusher();
    ASSERT_TRUE(pusher.Connect(LoopbackFamily::IPv4, acceptor.port(), kWaitMs));
    int fd = acceptor.Accept(kWaitMs);
    ASSERT_GE(fd, 0);
    connection.reset(COxNetwork::FromAcceptedSocket(fd));
    session.reset(new OXInstallNetwork(connection.get(), 0));
  }

  // Receives one message; the test owns what it gives.
  int Receive() {
    CNMessageBase* message = nullptr;
    oxsDatabuf_v2* buffer = nullptr;
    type = 0;
    int result = session->ReceiveMessageAndWait(message, buffer, type);
    received.reset(message);
    raw.reset(buffer);
    return result;
  }

  oxtest::LoopbackAcceptor acceptor;
  VelmorPusher pusher;
  std::unique_ptr<COxNetwork> connection;
  std::unique_ptr<OXInstallNetwork> session;
  unsigned long type = 0;
  std::unique_ptr<CNMessageBase> received;
  std::unique_ptr<oxsDatabuf_v2> raw;
};

TEST_F(ServerSessionTest, PushedRequestArrivesAsAClientSetupAndTheReplyGoesBack) {
  ClientSetup pushed;
  oxmsg::SetInt(pushed, ClientSetup::operationType, 27);
  std::string xml;
  ASSERT_EQ(0, pushed.serialize(xml, false));
  ASSERT_TRUE(pusher.SendRequest(xml));

  ASSERT_EQ(0, Receive());
  EXPECT_EQ(0x085FA552u, type);
  auto* setup = dynamic_cast<ClientSetup*>(received.get());
  ASSERT_NE(nullptr, setup);
  EXPECT_EQ(27, oxmsg::GetInt(*setup, ClientSetup::operationType));
  EXPECT_EQ(nullptr, raw);

  ClientSetup* reply = new ClientSetup();
  std::unique_ptr<ClientSetup> ownedReply(reply);
  oxmsg::SetInt(*reply, ClientSetup::operationType, 28);
  ASSERT_EQ(0, session->SendMessage(reply, nullptr, 0));
  std::string answerXml;
  ASSERT_TRUE(pusher.ReadAnswer(&answerXml, kWaitMs));
  ClientSetup answer;
  ASSERT_EQ(0, answer.unserialize(answerXml));
  EXPECT_EQ(28, oxmsg::GetInt(answer, ClientSetup::operationType));
}

TEST_F(ServerSessionTest, DisconnectIsAnsweredAndTheNextReceiveFails) {
  ASSERT_TRUE(pusher.SendFrame(oxnet::kMsgDisconnect, std::string()));
  ASSERT_EQ(0, Receive());
  EXPECT_EQ(0x09000102u, type);
  EXPECT_EQ(nullptr, received);
  ASSERT_NE(nullptr, raw);
  session->FreeMessage(static_cast<int>(type), raw.release());

  bool closed = false;
  CRyError result = session->GetSessionPtr()->ReplyDisconnect(120, closed);
  EXPECT_FALSE(result.IsError()) << result.AsString();
  EXPECT_TRUE(closed);
  uint64_t replyType = 0;
  std::string payload;
  ASSERT_TRUE(pusher.ReadFrame(&replyType, &payload, kWaitMs));
  EXPECT_EQ(oxnet::kMsgDisconnectReply, replyType);
  EXPECT_NE(0, Receive());
}

TEST_F(ServerSessionTest, PushedFileIsStoredInTheTransferDirectory) {
  std::string content(300 * 1024, 'q');
  auto push = std::async(std::launch::async,
                         [&] { return pusher.PushFile("incoming.bin", content, kWaitMs); });
  ASSERT_EQ(0, Receive());
  ASSERT_EQ(oxnet::kMsgReceiveFileFromClient, type);
  ASSERT_NE(nullptr, raw);
  auto* request = static_cast<oxsFilexferRequest*>(raw->getDataBuffer());
  EXPECT_STREQ("incoming.bin", request->fileName);
  bool closed = true;
  CRyError result = connection->PutFileResponse(true, *request, "client1", -1, closed);
  EXPECT_FALSE(result.IsError()) << result.AsString();
  EXPECT_FALSE(closed);
  EXPECT_EQ(0, push.get());
  EXPECT_EQ(content, oxtest::ReadFile(xferDir + "/incoming.bin"));
}

TEST_F(ServerSessionTest, PushedFileOutsideTheTransferDirectoryIsRefused) {
  for (std::string name : {std::string("../escaped.txt"), root + "/escaped.txt"}) {
    SCOPED_TRACE(name);
    auto push =
        std::async(std::launch::async, [&] { return pusher.PushFile(name, "evil", kWaitMs); });
    ASSERT_EQ(0, Receive());
    auto* request = static_cast<oxsFilexferRequest*>(raw->getDataBuffer());
    bool closed = true;
    CRyError result = connection->PutFileResponse(true, *request, "", -1, closed);
    EXPECT_EQ(oxnet::kSessionErrPathRefused, oxnet::SessionCodeOf(result));
    EXPECT_FALSE(closed);  // the refusal keeps the conversation in step
    EXPECT_EQ(static_cast<int32_t>(oxnet::kSessionErrPathRefused), push.get());
  }
  EXPECT_NE(0, ::access((root + "/escaped.txt").c_str(), F_OK));
}

TEST_F(ServerSessionTest, RequestedFileIsSentFromInsideOnly) {
  oxtest::WriteFile(xferDir + "/report.txt", "report");
  std::string outside = root + "/private.txt";
  oxtest::WriteFile(outside, "private");
  ASSERT_EQ(0, ::symlink(outside.c_str(), (xferDir + "/sneaky").c_str()));

  struct Case {
    std::string name;
    uint32_t expected;
  } cases[] = {{"report.txt", oxnet::kSessionOk},
               {"sneaky", oxnet::kSessionErrPathRefused},
               {"../private.txt", oxnet::kSessionErrPathRefused},
               {outside, oxnet::kSessionErrPathRefused}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content;
    auto ask = std::async(std::launch::async,
                          [&] { return pusher.RequestFile(c.name, &content, kWaitMs); });
    ASSERT_EQ(0, Receive());
    ASSERT_EQ(oxnet::kMsgSendFileFromClient, type);
    auto* request = static_cast<oxsFilexferRequest*>(raw->getDataBuffer());
    bool closed = true;
    CRyError result = connection->PutFileRequest(xferDir.c_str(), *request, -1, closed);
    EXPECT_EQ(c.expected, oxnet::SessionCodeOf(result));
    EXPECT_EQ(static_cast<int32_t>(c.expected), ask.get());
    EXPECT_EQ(c.expected == oxnet::kSessionOk ? "report" : "", content);
  }
}

TEST_F(ServerSessionTest, RequestThatIsNotAClientSetupEndsTheReceive) {
  ASSERT_TRUE(pusher.SendRequest("<OXInstallManager_SIMError/>"));
  EXPECT_NE(0, Receive());
  EXPECT_EQ(nullptr, received);
  EXPECT_EQ(oxnet::kSessionErrBadMessage, session->GetLastOXSessionError());
}

TEST_F(ServerSessionTest, HostilePeerGivesASessionErrorAndClosesTheConnection) {
  unsigned char header[oxnet::kFrameHeaderSize];
  oxnet::EncodeFrameHeader(oxnet::kMsgClientSetup, oxnet::kMaxFramePayload + 1, header);
  std::string oversized(reinterpret_cast<char*>(header), sizeof(header));
  oxnet::EncodeFrameHeader(oxnet::kMsgClientSetup, 100, header);
  std::string truncated = std::string(reinterpret_cast<char*>(header), sizeof(header)) + "<Ox";
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t expected;
  } cases[] = {
      {"bad magic", std::string(oxnet::kFrameHeaderSize, 'G'), oxnet::kSessionErrProtocol},
      {"oversized length", oversized, oxnet::kSessionErrFrameTooLarge},
      {"truncated frame", truncated, oxnet::kSessionErrTruncated},
      {"half a header", std::string("OXSN\0\1", 6), oxnet::kSessionErrTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reconnect();
    ASSERT_TRUE(pusher.SendRaw(c.bytes));
    if (c.expected == oxnet::kSessionErrTruncated) pusher.Close();
    EXPECT_NE(0, Receive());
    EXPECT_EQ(static_cast<long long>(c.expected), session->GetLastOXSessionError());
    EXPECT_FALSE(connection->IsConnected());
  }
}

TEST_F(ServerSessionTest, SilentPeerTimesOut) {
  oxnet::SetSessionMillisecondsPerSecond(1);
  int64_t started = oxnet::SteadyMilliseconds();
  EXPECT_NE(0, Receive());
  EXPECT_EQ(0x09000066, session->GetLastOXSessionError());
  EXPECT_LT(oxnet::SteadyMilliseconds() - started, 2000);
  EXPECT_FALSE(connection->IsConnected());
}

}  // namespace
