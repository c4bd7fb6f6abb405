// Conversations a Velmor pushes to the receiver: requests answered one after
// another, invalid operations, restarts after the reply, an unrenderable
// request, a disconnect and a handler that throws.
#include <stdexcept>
#include <string>

#include "platform/session/SessionFrame.h"
#include "tests/requests/receiver/ReceiverHarness.h"
#include "tests/requests/receiver/TestHandlers.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

// Adds nothing to the harness; it gives these tests a suite name of their own.
class ReceiverConversationTest : public ReceiverHarness {};

TEST_F(ReceiverConversationTest, TwoRequestsThenAFailedReceive) {
  oxdispatch::OverrideOperationForTesting(28, &EchoHandler);
  StartReceiver();
  // Both requests go over the same connection, so the second answer shows that the receiver went
  // back to reading after the first.
  for (const char* focus : {"first", "second"}) {
    ReplyPtr reply =
        Exchange(PushedRequest(std::string("operationType=\"28\" Focus=\"") + focus + "\""));
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(std::string(focus) + "-reply", oxmsg::GetText(*reply, ClientSetup::Focus));
  }
  // Closing the pusher's end makes the next receive fail, and that is how the receiver's loop
  // ends. Without it the receiver would wait for its time-out.
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  // This line is logged once for the connection, while the two below are logged once for each
  // message.
  EXPECT_EQ(1, LogCount("2 Processing message type 0x0 on client"));
  EXPECT_EQ(2, LogCount("2 Message type 140485970, received"));
  EXPECT_EQ(2, LogCount("2 Request processed, sending the response back to the client."));
  EXPECT_EQ(0, LogCount("Restart of services"));
  EXPECT_EQ("", Restarts());
}

TEST_F(ReceiverConversationTest, InvalidOperationsAreStillAnswered) {
  StartReceiver();
  // The log is not cleared between rounds, but every value has a line of its own, so each count
  // stays at one and the shared line adds up to four after the loop.
  for (const char* op : {"0", "2", "40", "-1"}) {
    SCOPED_TRACE(op);
    ReplyPtr reply = Exchange(PushedRequest(std::string("operationType=\"") + op + "\""));
    ASSERT_NE(nullptr, reply);
    EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::SimError));
    EXPECT_EQ(1, LogCount(std::string("-1 Operation ") + op + " failed"));
  }
  EXPECT_EQ(4, LogCount("-1 Invalid operation type received"));
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
}

// Operation 27 (a rename) and 36 (a registration answer) can ask for the
// restart of the client's services.
class ReceiverRestartTest : public ReceiverHarness, public ::testing::WithParamInterface<int> {
 protected:
  // The operation comes from the test parameter; the focus tells RenameHandler whether to ask for
  // a restart ("rename") or not ("same-names").
  std::string Request(const char* focus) const {
    return PushedRequest("operationType=\"" + std::to_string(GetParam()) + "\" Focus=\"" + focus +
                         "\"");
  }
};

TEST_P(ReceiverRestartTest, ServicesRestartAfterTheReplyAndOnlyOnce) {
  oxdispatch::OverrideOperationForTesting(GetParam(), &RenameHandler);
  StartReceiver();
  ReplyPtr first = Exchange(Request("rename"));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("rename-reply", oxmsg::GetText(*first, ClientSetup::Focus));
  // The restart command waits for this mark: it runs after the reply came.
  MarkReplied();
  // Besides checking that the flag does not stick, this exchange is a point to wait on: its answer
  // cannot come before the restart has ended, so Restarts() can be read without a race.
  ReplyPtr second = Exchange(Request("same-names"));
  ASSERT_NE(nullptr, second);
  // The restart ended before the next request was read.
  EXPECT_EQ("after-reply\n", Restarts());
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  // Checked again once the receiver has returned, when no late second restart can follow.
  EXPECT_EQ("after-reply\n", Restarts());
  EXPECT_EQ(1, LogCount("2 Restart of services needed after name change operation."));
  EXPECT_EQ(0, LogCount("Could not restart service"));
}

TEST_P(ReceiverRestartTest, AFailedRestartIsLoggedAndNotRetried) {
  // Replaces the restart command with one that fails; it must be written before the receiver
  // starts serving.
  WritePembro(3);
  oxdispatch::OverrideOperationForTesting(GetParam(), &RenameHandler);
  StartReceiver();
  ASSERT_NE(nullptr, Exchange(Request("rename")));
  MarkReplied();
  // The answer shows that a failed restart does not end the service, and the single entry in
  // Restarts() below that it is not tried again.
  ASSERT_NE(nullptr, Exchange(Request("same-names")));
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ("after-reply\n", Restarts());
  EXPECT_EQ(1, LogCount("0 Could not restart service after name change operation. Please resatrt "
                        "services manually."));
}

// Each test above runs twice, once for operation 27 and once for 36.
INSTANTIATE_TEST_SUITE_P(RenameAndRegistrationAnswer, ReceiverRestartTest,
                         ::testing::Values(27, 36));

// The session never delivers a request that cannot be rendered; the test's
// dispatcher spoils one on its way in.
int SpoilingDispatcher(ClientSetup* request, ClientSetup** response, bool* restart) {
  // Only the marked request is spoiled; the others pass through, so the same dispatcher can serve
  // the request that follows.
  if (oxmsg::GetText(*request, ClientSetup::Focus) == "spoil") {
    oxmsg::SetText(*request, ClientSetup::Focus, std::string("bad\xff"));
  }
  return ProcessClientSetupRequestOnClient(request, response, restart);
}

TEST_F(ReceiverConversationTest, UnrenderableRequestGetsNoReplyAndTheServiceGoesOn) {
  oxdispatch::OverrideOperationForTesting(28, &EchoHandler);
  oxreceiver::OverrideRequestDispatcherForTesting(&SpoilingDispatcher);
  StartReceiver();
  // Sent without waiting, since an Exchange would sit until its time-out for an answer that does
  // not come.
  ASSERT_TRUE(pusher.SendRequest(PushedRequest("operationType=\"28\" Focus=\"spoil\"")));
  // The next answer that comes is the next request's.
  ReplyPtr reply = Exchange(PushedRequest("operationType=\"28\" Focus=\"next\""));
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ("next-reply", oxmsg::GetText(*reply, ClientSetup::Focus));
  EXPECT_EQ(1, LogCount("-1 Failed to process request due to invalid XML format"));
  // Two lines for one answer: the receiver logs this line for the spoiled request as well, so it
  // does not prove that a reply was sent.
  EXPECT_EQ(2, LogCount("2 Request processed, sending the response back to the client."));
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
}

TEST_F(ReceiverConversationTest, DisconnectIsAnsweredWithoutAReply) {
  StartReceiver();
  // A disconnect has no payload, so the frame is a bare header.
  ASSERT_TRUE(pusher.SendFrame(oxnet::kMsgDisconnect, std::string()));
  uint64_t type = 0;
  std::string payload;
  ASSERT_TRUE(pusher.ReadFrame(&type, &payload, kPeerWaitMs));
  EXPECT_EQ(oxnet::kMsgDisconnectReply, type);
  // Then the receiver closes: no reply message follows.
  EXPECT_TRUE(NothingArrives(kPeerWaitMs));
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  EXPECT_EQ(1, LogCount("2 Message type 150995202, received"));
  // Logged for a disconnect too, although only the disconnect reply goes out.
  EXPECT_EQ(1, LogCount("2 Request processed, sending the response back to the client."));
}

TEST_F(ReceiverConversationTest, HandlerThatThrowsIsAnsweredAndTheServiceGoesOn) {
  // Two operations are set up so that one connection can carry the failing request and then a good
  // one.
  oxdispatch::OverrideOperationForTesting(29, &ThrowsStandard);
  oxdispatch::OverrideOperationForTesting(28, &EchoHandler);
  StartReceiver();
  ReplyPtr failed = Exchange(PushedRequest("operationType=\"29\""));
  ASSERT_NE(nullptr, failed);
  auto& error = oxmsg::Object<SIMError>(*failed, ClientSetup::SimError, false);
  EXPECT_EQ(-1, oxmsg::GetInt(error, SIMError::ErrorCode));
  // The exception was turned into a reply inside the dispatcher, so the connection is still
  // usable. Compare the test with ThrowingDispatcher, where it ends the service.
  ReplyPtr next = Exchange(PushedRequest("operationType=\"28\" Focus=\"after\""));
  ASSERT_NE(nullptr, next);
  EXPECT_EQ("after-reply", oxmsg::GetText(*next, ClientSetup::Focus));
  pusher.Close();
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
}

// Stores a reply before it throws, so the receiver holds a message it must free although the
// dispatcher never returned.
int ThrowingDispatcher(ClientSetup*, ClientSetup** response, bool*) {
  *response = new ClientSetup();
  throw std::runtime_error("outside the dispatcher's guard");
}

TEST_F(ReceiverConversationTest, AnExceptionOutsideTheDispatcherEndsTheServiceWithAllFreed) {
  oxreceiver::OverrideRequestDispatcherForTesting(&ThrowingDispatcher);
  StartReceiver();
  ASSERT_TRUE(pusher.SendRequest(PushedRequest("operationType=\"28\"")));
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  // A short wait is enough, because the receiver has already returned and can send nothing more.
  EXPECT_TRUE(NothingArrives(50));
  EXPECT_EQ(1, LogCount("[OXInstallClientMessageReceiver] -1 Unhandled failure: exception: outside "
                        "the dispatcher's guard"));
}

TEST_F(ReceiverConversationTest, NoConnectionReturnsAtOnce) {
  // Called on the test's own thread, as there is no conversation to hold. The opening line is
  // logged before the missing connection ends the call.
  OXInstallClientMessageReceiver(nullptr, nullptr);
  EXPECT_EQ(1, LogCount("2 Processing message type 0x0 on client"));
  EXPECT_EQ(0, LogCount("received"));
}

}  // namespace
}  // namespace oxtest
