// Whatever the peer does, the receiver ends within the session's time-outs
// and frees what it received (the sanitizer checks the leaks).
#include <chrono>
#include <string>

#include "platform/session/SessionFrame.h"
#include "platform/session/SessionTimeouts.h"
#include "tests/requests/receiver/ReceiverHarness.h"

using OXInstallManager::ClientSetup;

namespace oxtest {
namespace {

// 2 ms per session second: the 300 s session default lasts 600 ms.
constexpr int kMsPerSessionSecond = 2;
constexpr int kSessionTimeoutMs = 300 * kMsPerSessionSecond;

// The length is given apart from any payload, so a test can announce more than it sends or more
// than the session allows.
std::string Header(uint64_t type, uint64_t length) {
  unsigned char header[oxnet::kFrameHeaderSize];
  oxnet::EncodeFrameHeader(type, length, header);
  return std::string(reinterpret_cast<char*>(header), sizeof header);
}

// The honest form, whose length matches the payload.
std::string Frame(uint64_t type, const std::string& payload) {
  return Header(type, payload.size()) + payload;
}

class ReceiverHostilePeerTest : public ReceiverHarness {
 protected:
  // Shortens the session clock after the harness is ready; with real seconds each waiting row
  // would take five minutes.
  void SetUp() override {
    ReceiverHarness::SetUp();
    oxnet::SetSessionMillisecondsPerSecond(kMsPerSessionSecond);
  }
};

TEST_F(ReceiverHostilePeerTest, EveryMisbehaviourEndsTheServiceWithoutAReply) {
  // The rows fall into two groups: bad input that is refused on arrival, and silence that ends
  // only by time-out, for which waitsForTheTimeOut asks for a minimum duration. The line tells
  // which error ended the service.
  struct Case {
    const char* what;
    std::string bytes;
    bool waitsForTheTimeOut;
    const char* line;
  } cases[] = {
      {"a frame over the session's limit",
       Header(oxnet::kMsgClientSetup, oxnet::kMaxFramePayload + 1), false,
       "Session error 0x09000022"},
      {"a header that is not the session's", std::string(oxnet::kFrameHeaderSize, 'x'), false,
       "Session error 0x09000021"},
      {"a peer that stops mid-frame", Header(oxnet::kMsgClientSetup, 100) + "<OXInstall", true,
       "Session error 0x09000066"},
      {"a peer that sends nothing", "", true, "Session error 0x09000066"},
      {"a message type the receiver does not know",
       Frame(oxnet::kMsgSimLicenseRequest, "<OXInstallManager_SimLicenseRequest/>"), false,
       "-1 Unknown message 0x880efa5 recieved."},
      {"an install request of another class",
       Frame(oxnet::kMsgClientSetup, "<OXInstallManager_SimLicenseRequest/>"), false,
       "Session error 0x09000026"},
      {"an install request that is not XML", Frame(oxnet::kMsgClientSetup, "garbage"), false,
       "Session error 0x09000026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    StartReceiver();
    const auto start = std::chrono::steady_clock::now();
    // An empty row stands for the silent peer: it connects and sends nothing.
    if (!c.bytes.empty()) {
      ASSERT_TRUE(pusher.SendRaw(c.bytes));
    }
    EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    if (c.waitsForTheTimeOut) {
      // The receiver may begin waiting slightly before start is taken, so 50 ms are allowed for:
      // 600 - 50 = 550 ms at least.
      EXPECT_GE(took, kSessionTimeoutMs - 50);
    }
    EXPECT_TRUE(NothingArrives(50));
    EXPECT_EQ(1, LogCount(c.line)) << LogText();
    EXPECT_EQ(0, LogCount("Request processed"));
  }
}

// A reply larger than the socket buffers can hold.
bool HugeReplyHandler(oxdispatch::OperationCall& c) {
  // The 4096 bytes left free make room for the XML around the text. The reply therefore stays
  // within the frame limit, and the failure comes from the blocked send and not from its size.
  oxmsg::SetText(*c.client.GetClientSetup(), ClientSetup::Focus,
                 std::string(oxnet::kMaxFramePayload - 4096, 'r'));
  return true;
}

TEST_F(ReceiverHostilePeerTest, APeerThatNeverReadsIsLeftAfterTheTimeOut) {
  oxdispatch::OverrideOperationForTesting(28, &HugeReplyHandler);
  StartReceiver();
  // Only sends. Reading even part of the answer would drain the buffers and let the receiver go
  // on.
  ASSERT_TRUE(pusher.SendRequest(PushedRequest("operationType=\"28\"")));
  // The Velmor reads nothing: sending the reply times out, the session is
  // closed and the next receive ends the service.
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
  // The first code is the time-out while sending, the second the receive tried on the session that
  // was closed because of it.
  EXPECT_EQ(1, LogCount("Session error 0x09000066"));
  EXPECT_EQ(1, LogCount("Session error 0x09000064"));
}

}  // namespace
}  // namespace oxtest
