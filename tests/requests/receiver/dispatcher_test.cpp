// ProcessClientSetupRequestOnClient called directly: the invalid-operation
// path, the unrenderable request, handler results, replies of a handler's
// own, exceptions and the restart flag.
#include <string>

#include "tests/requests/receiver/ReceiverHarness.h"
#include "tests/requests/receiver/TestHandlers.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

// Holds the restart flag and the last reply, so a test can look at both after the call that set
// them.
class DispatcherTest : public ReceiverHarness {
 protected:
  // The parsed request is freed when this returns, while the reply lives on in the fixture.
  int Dispatch(const std::string& attributes) {
    ReplyPtr request = ParseReply(PushedRequest(attributes));
    return Dispatch(request.get());
  }
  // The raw pointer starts as null, so a call that stores nothing leaves reply null. Resetting
  // reply takes ownership and frees the reply of the call before, so read one reply before
  // dispatching again. The restart flag is not cleared here and carries over between calls.
  int Dispatch(ClientSetup* request) {
    ClientSetup* raw = nullptr;
    int result = ProcessClientSetupRequestOnClient(request, &raw, &restart);
    reply.reset(raw);
    return result;
  }

  bool restart = false;
  ReplyPtr reply;
};

TEST_F(DispatcherTest, OperationsNotServedGetTheInstallClientsFreshMessage) {
  // Served here, so a value that only cuts down to 1 would show.
  oxdispatch::OverrideOperationForTesting(1, &EchoHandler);
  // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, the echo handler would run and the
  // result would be 0 instead of -1. The first row has no attribute at all and is logged as 0.
  struct Case {
    const char* attributes;
    const char* shown;
  } cases[] = {
      {"", "0"},
      {"operationType=\"0\"", "0"},
      {"operationType=\"2\"", "2"},
      {"operationType=\"40\"", "40"},
      {"operationType=\"-1\"", "-1"},
      {"operationType=\"4294967297\"", "4294967297"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    // Set beforehand so that a dispatcher that clears the flag on this path would fail the check
    // below.
    restart = true;
    // Each request carries a Focus, so a reply built from the request rather than made new would
    // show it.
    EXPECT_EQ(-1, Dispatch(std::string("Focus=\"f\" ") + c.attributes));
    ASSERT_NE(nullptr, reply);
    // Nothing of the dispatcher's own in it.
    EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::SimError));
    EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::Focus));
    EXPECT_TRUE(restart);
    // The log is removed at the start of every round, which is why each count is one. The value is
    // logged as it was sent, without being cut down.
    EXPECT_EQ(1, LogCount(std::string("0 Operation type ") + c.shown + " received"));
    EXPECT_EQ(1, LogCount("-1 Invalid operation type received"));
    EXPECT_EQ(1, LogCount(std::string("-1 Operation ") + c.shown + " failed"));
  }
}

TEST_F(DispatcherTest, UnrenderableRequestGetsNoReplyAndRunsNothing) {
  // With a handler in place operation 28 would succeed, so the result below can only come from the
  // check of the request itself.
  oxdispatch::OverrideOperationForTesting(28, &EchoHandler);
  ReplyPtr request = ParseReply(PushedRequest("operationType=\"28\""));
  // The byte 0xff never occurs in valid UTF-8. It is put in after parsing, because the text has to
  // be good for the request to be parsed at all.
  oxmsg::SetText(*request, ClientSetup::Focus, std::string("bad\xff"));
  ClientSetup untouched;
  // The pointer starts at a local object instead of null, so even storing a null reply would be
  // noticed. This test bypasses Dispatch, which would take ownership of that local object.
  ClientSetup* response = &untouched;
  EXPECT_EQ(-10, ProcessClientSetupRequestOnClient(request.get(), &response, &restart));
  EXPECT_EQ(&untouched, response);
  EXPECT_EQ(1, LogCount("-1 Failed to process request due to invalid XML format"));
  // The operation type is logged later than the rendering check, so its absence shows how early
  // the call gave up.
  EXPECT_EQ(0, LogCount("Operation type"));

  EXPECT_EQ(-10, ProcessClientSetupRequestOnClient(nullptr, &response, &restart));
  EXPECT_EQ(&untouched, response);
}

TEST_F(DispatcherTest, HandlerResultDecidesAndItsMessageIsTheReply) {
  oxdispatch::OverrideOperationForTesting(28, &EchoHandler);
  EXPECT_EQ(0, Dispatch("operationType=\"28\" Focus=\"a\""));
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ("a-reply", oxmsg::GetText(*reply, ClientSetup::Focus));
  EXPECT_EQ(1, LogCount("2 Succeeded to process client setup request on client"));

  // A handler that reports failure still has its message sent. The result turns to -1, but no
  // SimError is added; that happens for exceptions.
  EXPECT_EQ(-1, Dispatch("operationType=\"28\" Focus=\"fail\""));
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ("fail-reply", oxmsg::GetText(*reply, ClientSetup::Focus));
  EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::SimError));
  EXPECT_EQ(1, LogCount("-1 Operation 28 failed"));
  EXPECT_FALSE(restart);
}

TEST_F(DispatcherTest, ClusterOperationsReplyWithTheirOwnMessageAndTexts) {
  // Operations 24 and 25 log wordings of their own in place of the general success and failure
  // lines, so each row gives its full text.
  struct Case {
    int op;
    const char* focus;
    int result;
    const char* line;
  } cases[] = {
      {24, "ok", 0, "2 Configure cluster group completed successfully"},
      {24, "fail", -1, "-1 Configure cluster group Operation(=24) failed"},
      {25, "ok", 0, "2 DeConfigure cluster group operation Completed successfully"},
      {25, "fail", -1, "-1 DeConfigure cluster group operation 25 failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    oxdispatch::OverrideOperationForTesting(c.op, &OwnReplyHandler);
    EXPECT_EQ(c.result,
              Dispatch("operationType=\"" + std::to_string(c.op) + "\" Focus=\"" + c.focus + "\""));
    ASSERT_NE(nullptr, reply);
    // The text is the same for ok and fail, as it comes from the handler's own message and not
    // from the request's Focus.
    EXPECT_EQ("configurator", oxmsg::GetText(*reply, ClientSetup::Focus));
    EXPECT_EQ(1, LogCount(c.line));
  }
  // Back on the table, the cluster group configurator serves them: a request
  // without a client is refused in its own reply.
  oxdispatch::OverrideOperationForTesting(24, nullptr);
  EXPECT_EQ(-1, Dispatch("operationType=\"24\""));
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(0x040002FF, oxmsg::GetInt(oxmsg::Object<SIMError>(*reply, ClientSetup::SimError, false),
                                      SIMError::ErrorCode));
  // The log is kept through this test: one line comes from the failing row for 24 above and one
  // from the refused request.
  EXPECT_EQ(2, LogCount("-1 Configure cluster group Operation(=24) failed"));
}

TEST_F(DispatcherTest, AnyExceptionBecomesAReplyWithErrorCodeMinusOne) {
  // The last handler throws after it has set a reply, which must be dropped in favour of the new
  // message.
  const oxdispatch::OperationHandler throwers[] = {&ThrowsStandard, &ThrowsInt, &ThrowsOutOfMemory,
                                                   &ThrowsAfterOwnReply};
  int n = 0;
  for (oxdispatch::OperationHandler thrower : throwers) {
    // A function pointer has no readable name, so the trace gives the position in the list,
    // starting at 0.
    SCOPED_TRACE(n++);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    oxdispatch::OverrideOperationForTesting(29, thrower);
    restart = true;
    EXPECT_EQ(-1, Dispatch("operationType=\"29\" Focus=\"a\""));
    ASSERT_NE(nullptr, reply);
    // A new message: nothing the handler wrote, only the error code.
    EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::Focus));
    ASSERT_TRUE(oxmsg::IsSet(*reply, ClientSetup::SimError));
    auto& error = oxmsg::Object<SIMError>(*reply, ClientSetup::SimError, false);
    EXPECT_EQ(-1, oxmsg::GetInt(error, SIMError::ErrorCode));
    EXPECT_FALSE(oxmsg::IsSet(error, SIMError::ErrorString));
    EXPECT_FALSE(oxmsg::IsSet(error, SIMError::errorLevel));
    EXPECT_TRUE(restart);
    EXPECT_EQ(1, LogCount("-1 Exception caught while performing requested operation"));
    // An exception has its own log line and skips the one for a handler that returned failure.
    EXPECT_EQ(0, LogCount("Operation 29 failed"));
  }
}

TEST_F(DispatcherTest, MissingPlacesForTheResults) {
  oxdispatch::OverrideOperationForTesting(27, &RenameHandler);
  ReplyPtr request = ParseReply(PushedRequest("operationType=\"27\" Focus=\"rename\""));
  // No restart flag: the rename still runs.
  ClientSetup* raw = nullptr;
  EXPECT_EQ(0, ProcessClientSetupRequestOnClient(request.get(), &raw, nullptr));
  // Ownership is taken before the first assertion that can leave the test, so the reply is freed
  // either way.
  ReplyPtr owned(raw);
  ASSERT_NE(nullptr, owned);
  EXPECT_EQ("rename-reply", oxmsg::GetText(*owned, ClientSetup::Focus));
  // Nowhere to put the reply: nothing runs.
  EXPECT_EQ(-1, ProcessClientSetupRequestOnClient(request.get(), nullptr, &restart));
  EXPECT_FALSE(restart);
  EXPECT_EQ(1, LogCount("-1 Invalid parameters"));
}

TEST_F(DispatcherTest, ExecuteProcessRunsNothing) {
  // The command would create this file if it ran, so its absence at the end proves that nothing
  // was started, whatever the return value says.
  const std::string marker = root + "/ran";
  EXPECT_EQ(-1, ExecuteProcess("/usr/bin/touch " + marker));
  EXPECT_EQ(-1, ExecuteProcess(""));
  EXPECT_NE(0, ::access(marker.c_str(), F_OK));
}

}  // namespace
}  // namespace oxtest
