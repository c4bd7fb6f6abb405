// The request entry against a loopback Velmor: exchanges, failures turned
// into answers, routes, addresses, focus and malformed requests.
#include <string>
#include <vector>

#include "platform/log/EvCatalogue.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/session/SessionTimeouts.h"
#include "tests/requests/transport/TransportTestInstance.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

// Sends install requests through the request entry to a loopback Velmor and checks the result, the
// answer, the request object, the log and what the Velmor received. A test writes registry or
// platform settings, starts the Velmor, queues its reply, builds a request from XML and calls
// Send; the reply has to be queued before Send, because the exchange is over when Send returns.
// Two outcomes are kept apart throughout: a malformed request gives -10 and no answer, while a
// failed exchange gives 0 and an answer holding an error record. Loops that look for log lines
// delete the log in each round, so that a line from an earlier case cannot satisfy or spoil a
// check.
const char kEnvelopeStart[] = "<OXInstallManager_ClientSetup ";
const char kEnvelopeEnd[] = "</OXInstallManager_ClientSetup>";

// An install request to the IPv4 loopback Velmor.
std::string InstallRequest(const std::string& attributes = "",
                           const std::string& host = "127.0.0.1") {
  // The host is already written here, so `attributes` must not name VelmorHostName again: XML
  // forbids a repeated attribute. Tests that need another address layout or child elements build
  // their own envelope.
  return std::string(kEnvelopeStart) + "operationType=\"35\" requestType=\"1\" VelmorHostName=\"" +
         host + "\" " + attributes + ">" + kEnvelopeEnd;
}

// Adds nothing to the fixture; it only gives the TEST_F cases below a suite name of their own.
class ProcessClientSetupRequestTest : public TransportTestInstance {};

TEST_F(ProcessClientSetupRequestTest, FullExchangeGivesTheVelmorsAnswer) {
  ASSERT_TRUE(StartVelmor());
  // The reply carries an error record with code 17 and a Focus of its own, values the client side
  // would not produce by itself, so finding them in the answer shows that it came from the Velmor.
  velmor->QueueReply(VelmorReply::AnswerWith(
      "<OXInstallManager_ClientSetup Focus=\"from-velmor\"><SimError ErrorCode=\"17\" "
      "ErrorString=\"the Velmor's own error\" errorLevel=\"1\"/></OXInstallManager_ClientSetup>"));
  SetupPtr request = Request(InstallRequest());

  ASSERT_EQ(0, Send(request.get()));

  ASSERT_NE(nullptr, answer);
  // The Velmor's error record is its answer, passed on untouched.
  EXPECT_EQ(17, AnswerCode(*answer));
  // The reference points into the answer, so the answer has to stay alive while `error` is read.
  auto& error = oxmsg::Object<SIMError>(*answer, ClientSetup::SimError, false);
  EXPECT_EQ("the Velmor's own error", oxmsg::GetText(error, SIMError::ErrorString));
  EXPECT_EQ(1, oxmsg::GetInt(error, SIMError::errorLevel));
  EXPECT_EQ("from-velmor", oxmsg::GetText(*answer, ClientSetup::Focus));
  std::vector<VelmorRequest> requests = velmor->Requests();
  // An ASSERT, because the next lines index requests[0] and must not run on an empty vector.
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(0x085FA552u, requests[0].type);
  // InstallRequest() wrote no RemoteClient, so the call itself added the flag. It shows up both in
  // the text sent and in the caller's request object, which means that Send changes the request it
  // is given.
  EXPECT_NE(std::string::npos, requests[0].xml.find("RemoteClient=\"1\"")) << requests[0].xml;
  EXPECT_EQ(1, oxmsg::GetInt(*request, ClientSetup::RemoteClient));
  EXPECT_TRUE(Logged("Successfully sent/received data"));
  // The answer is logged whole.
  EXPECT_TRUE(Logged("from-velmor"));
}

class ProcessClientSetupRequestFamilyTest : public TransportTestInstance,
                                            public ::testing::WithParamInterface<LoopbackFamily> {};

TEST_P(ProcessClientSetupRequestFamilyTest, ReachesTheVelmorOverEachFamily) {
  // A host without IPv6 loopback skips that case and does not fail it. The check comes first
  // because StartVelmor would have to listen on that family.
  if (!LoopbackAvailable(GetParam())) GTEST_SKIP() << "no loopback for this family";
  ASSERT_TRUE(StartVelmor(GetParam()));
  velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
  SetupPtr request = Request(InstallRequest("", LoopbackAddress(GetParam())));

  ASSERT_EQ(0, Send(request.get()));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(0, AnswerCode(*answer));
  EXPECT_EQ(1u, velmor->Requests().size());
}

// No name generator is given, so the two tests end in /0 for IPv4 and /1 for IPv6.
INSTANTIATE_TEST_SUITE_P(Families, ProcessClientSetupRequestFamilyTest,
                         ::testing::Values(LoopbackFamily::IPv4, LoopbackFamily::IPv6));

// Every way the exchange can fail ends in result 0 and an answer that says so.
struct FailureCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  bool refused;  // nothing listens at the port
  // Read only when `refused` is false; the Refused row holds Answer just to fill the field.
  VelmorReply::Kind kind;
  // The ErrorCode expected in the made-up answer.
  long long code;
  // The catalogue entry whose text is expected as ErrorString. It can differ from `code`: a
  // refused connection reports 0x09000063 with the text of 0x040000BB.
  unsigned long textCode;
};

class ProcessClientSetupRequestFailureTest : public TransportTestInstance,
                                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProcessClientSetupRequestFailureTest, FailureBecomesAnAnswerWithItsCode) {
  const FailureCase& c = GetParam();
  oxnet::SetSessionMillisecondsPerSecond(1);  // the default time-out is 300 ms
  // The refused case starts no Velmor and points the configured port at one where nobody listens,
  // so that connecting itself fails.
  if (c.refused) {
    SetRegistryNumber("Session", "nOXDPORT",
                      static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
  } else {
    ASSERT_TRUE(StartVelmor());
    VelmorReply reply = VelmorReply::Of(c.kind);
    // The reply needs a concrete failure status, so the plain one made from the kind is replaced
    // by one with -5.
    if (c.kind == VelmorReply::Kind::Status) reply = VelmorReply::StatusOf(-5);
    if (c.kind == VelmorReply::Kind::Delay) {
      // 2000 ms is well past the 300 ms time-out. The delayed XML is a good answer, so lateness is
      // the one thing that can make this exchange fail.
      reply.delayMs = 2000;
      reply.xml = kGoodAnswer;
    }
    velmor->QueueReply(reply);
  }
  SetupPtr request = Request(InstallRequest("LocaleID=\"0\""));

  // The result stays 0 although the exchange failed; a caller learns of the failure from the
  // answer's error record.
  ASSERT_EQ(0, Send(request.get()));

  ASSERT_NE(nullptr, answer);
  EXPECT_TRUE(answer->getXmlWriteFlag());
  auto& error = oxmsg::Object<SIMError>(*answer, ClientSetup::SimError, false);
  EXPECT_EQ(c.code, oxmsg::GetInt(error, SIMError::ErrorCode));
  EXPECT_EQ(2, oxmsg::GetInt(error, SIMError::errorLevel));
  std::string expectedText = oxlog::CatalogueText(c.textCode);
  // Guards the comparison below: if the catalogue had no such text, two empty strings would match
  // and the check would prove nothing.
  EXPECT_FALSE(expectedText.empty());
  EXPECT_EQ(expectedText, oxmsg::GetText(error, SIMError::ErrorString));
  EXPECT_TRUE(Logged("Failed to send/receive data over network"));
}

// Refusal and the two time-out rows have codes of their own, 0x09000063 and 0x09000066. The other
// five rows, where a connection was made but no usable answer came back, share the generic
// 0x040000BB. The lambda turns `name` into the test's suffix, as in
// FailureBecomesAnAnswerWithItsCode/Refused.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProcessClientSetupRequestFailureTest,
    ::testing::Values(
        FailureCase{"Refused", true, VelmorReply::Kind::Answer, 0x09000063, 0x040000BB},
        FailureCase{"Silence", false, VelmorReply::Kind::Silence, 0x09000066, 0x04000345},
        FailureCase{"DelayPastTimeout", false, VelmorReply::Kind::Delay, 0x09000066, 0x04000345},
        FailureCase{"NoAnswer", false, VelmorReply::Kind::NoAnswer, 0x040000BB, 0x040000BB},
        FailureCase{"Truncated", false, VelmorReply::Kind::Truncated, 0x040000BB, 0x040000BB},
        FailureCase{"Oversized", false, VelmorReply::Kind::Oversized, 0x040000BB, 0x040000BB},
        FailureCase{"BadMagic", false, VelmorReply::Kind::BadMagic, 0x040000BB, 0x040000BB},
        FailureCase{"FailureStatus", false, VelmorReply::Kind::Status, 0x040000BB, 0x040000BB}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ProcessClientSetupRequestTest, LongTimeoutFlagOutlastsADelayTheDefaultDoesNot) {
  // 2 ms a session second: the default 300 s is 600 ms, the long 3600 s 7.2 s.
  oxnet::SetSessionMillisecondsPerSecond(2);
  struct Case {
    // 4194304 is 0x400000, a single bit. The row with flag 1 shows that having some flag set is
    // not enough to lengthen the time-out.
    const char* flags;
    long long code;
  } cases[] = {
      {"requestFlags=\"4194304\"", 0}, {"requestFlags=\"1\"", 0x09000066}, {"", 0x09000066}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_TRUE(StartVelmor());
    VelmorReply reply = VelmorReply::Of(VelmorReply::Kind::Delay);
    // Chosen to lie between the two limits: 1500 ms is over the default 600 ms and under the long
    // 7200 ms. A change to the scale above or to this delay has to keep that order.
    reply.delayMs = 1500;
    reply.xml = kGoodAnswer;
    velmor->QueueReply(reply);
    SetupPtr request = Request(InstallRequest(c.flags));
    ASSERT_EQ(0, Send(request.get()));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(c.code, AnswerCode(*answer));
    // The next round starts a new Velmor with an empty queue, so a delayed reply left from a
    // timed-out exchange cannot reach it.
    velmor.reset();
  }
}

TEST_F(ProcessClientSetupRequestTest, MalformedRequestsAreRefusedBeforeAnythingIsSent) {
  ASSERT_TRUE(StartVelmor());
  struct Case {
    const char* name;
    std::string xml;
    // The log line that names the reason, needed because both cases return the same -10.
    const char* line;
    // Tells how far the call got. The operation type is checked before the address is worked out,
    // the request type only after it, so the second case logs the host name and the first does
    // not.
    bool addressStepReached;
  } cases[] = {
      {"no operation type",
       std::string(kEnvelopeStart) + "requestType=\"1\" VelmorHostName=\"127.0.0.1\">" +
           kEnvelopeEnd,
       "Operation type is missing from the given XML blob", false},
      {"no request type on the network route",
       std::string(kEnvelopeStart) + "operationType=\"35\" VelmorHostName=\"127.0.0.1\">" +
           kEnvelopeEnd,
       "Information about RequestFromInstaller is missing from XML input", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    SetupPtr request = Request(c.xml);
    EXPECT_EQ(-10, Send(request.get()));
    // A refused request leaves no answer object at all, unlike a failed exchange, which makes one
    // up.
    EXPECT_EQ(nullptr, answer);
    EXPECT_TRUE(Logged(c.line));
    EXPECT_EQ(c.addressStepReached, Logged("VL name given by installer is 127.0.0.1"));
  }
  // A text that cannot be written as XML.
  SetupPtr invalid = Request(InstallRequest());
  // The byte 0xFF never occurs in UTF-8. It is set on the loaded object because a request text
  // containing it could not be relied on to load in the first place.
  oxmsg::SetText(*invalid, ClientSetup::VelmorHostName, std::string("bad\xff"));
  EXPECT_EQ(-10, Send(invalid.get()));
  EXPECT_EQ(nullptr, answer);
  EXPECT_TRUE(Logged("Failed to process request due to invalid XML format"));

  // No request at all, and nowhere to put the answer.
  EXPECT_EQ(-10, Send(nullptr));
  SetupPtr good = Request(InstallRequest());
  // Calls the entry directly, since the null here stands in the place of the answer pointer.
  EXPECT_EQ(-10, ProcessClientSetupRequest(good.get(), nullptr));

  // One Velmor served the whole test, so this covers all the refusals above. Counting connections
  // is stricter than counting requests: none was even opened.
  EXPECT_EQ(0, velmor->Connections());
}

TEST_F(ProcessClientSetupRequestTest, FocusMovesOnlyToANamedInstance) {
  struct Case {
    const char* focusAttribute;
    const char* focusAfter;
    // True only for the row that names an instance; a missing and an empty Focus are both expected
    // to leave the focus alone and log nothing.
    bool logged;
  } cases[] = {{"", "Instance001", false},
               {"Focus=\"\"", "Instance001", false},
               {"Focus=\"Instance002\"", "Instance002", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focusAttribute);
    // The focus is held behind static calls and outlives a request, so each round starts from a
    // known instance.
    OXPI_Focus::setFocus("Instance001");
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    // No operation type: the call ends right after the focus step.
    SetupPtr request = Request(std::string(kEnvelopeStart) + c.focusAttribute + ">" + kEnvelopeEnd);
    // The -10 comes from the missing operation type, not from the focus. The focus has moved by
    // then and stays moved although the call fails.
    EXPECT_EQ(-10, Send(request.get()));
    EXPECT_STREQ(c.focusAfter, OXPI_Focus::getFocus());
    EXPECT_EQ(c.logged, Logged("Focus given by installer is Instance002"));
  }
  // Puts back the instance the last row moved away from, so that later tests in this process do
  // not start in Instance002.
  OXPI_Focus::setFocus("Instance001");
}

TEST_F(ProcessClientSetupRequestTest, AddressFallsBackFromVelmorInfoToHostNameToRegistry) {
  struct Case {
    const char* name;
    std::string attributes;
    std::string velmorInfo;
    // Empty in the first two rows, so that the registry cannot supply the address and hide a wrong
    // choice between the entity and VelmorHostName.
    const char* registryHost;
    // Null in the registry row, where no line is checked; that row is proved by the absent line
    // and by the request arriving.
    const char* line;
    // The line of the source that must not be used. In the second row the entity has a clientName
    // but no hostName, so it is passed over as a whole.
    const char* absentLine;
  } cases[] = {
      // Both names of the entity win over VelmorHostName (nothing listens on ::1).
      {"entity", "VelmorHostName=\"::1\"",
       "<VelmorInfo><VelmorHostInfo clientName=\"vl\" hostName=\"127.0.0.1\"/></VelmorInfo>", "",
       "VL client and host name is given", "VL name given by installer"},
      {"entity without host name", "VelmorHostName=\"127.0.0.1\"",
       "<VelmorInfo><VelmorHostInfo clientName=\"vl\"/></VelmorInfo>", "",
       "VL name given by installer is 127.0.0.1", "VL client and host name is given"},
      {"registry", "", "<VelmorInfo><VelmorHostInfo clientName=\"vl\"/></VelmorInfo>", "127.0.0.1",
       nullptr, "VL name given by installer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    SetRegistryString("Velmor", "sVLHOSTNAME", c.registryHost);
    ASSERT_TRUE(StartVelmor());
    velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
    // Built by hand because InstallRequest() always writes a VelmorHostName and has no room for
    // child elements.
    SetupPtr request =
        Request(std::string(kEnvelopeStart) + "operationType=\"35\" requestType=\"1\" " +
                c.attributes + ">" + c.velmorInfo + kEnvelopeEnd);
    ASSERT_EQ(0, Send(request.get()));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(0, AnswerCode(*answer));
    // Together with code 0 this shows that the chosen address was the right one: the request
    // reached the Velmor on 127.0.0.1.
    EXPECT_EQ(1u, velmor->Requests().size());
    if (c.line != nullptr) {
      EXPECT_TRUE(Logged(c.line));
    }
    EXPECT_FALSE(Logged(c.absentLine));
    velmor.reset();
  }
}

// A missing address is not treated as a malformed request. The call returns 0 with the generic
// code in the answer, where a missing operation type would return -10.
TEST_F(ProcessClientSetupRequestTest, NoAddressAnywhereGivesTheGenericFailure) {
  SetupPtr request = Request(std::string(kEnvelopeStart) +
                             "operationType=\"35\" requestType=\"1\">" + kEnvelopeEnd);
  ASSERT_EQ(0, Send(request.get()));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(0x040000BB, AnswerCode(*answer));
}

TEST_F(ProcessClientSetupRequestTest, RouteFollowsTheOverrideFlagAndThisHostsKind) {
  struct Case {
    const char* name;
    unsigned long platformType;
    const char* remoteClient;
    // Drives all the checks after Send. The network is taken on a client, or on the Velmor itself
    // when RemoteClient is 1; a RemoteClient of 0 counts like a missing one.
    bool network;
    const char* line;
  } cases[] = {
      {"override on the Velmor", 1, "RemoteClient=\"1\"", true, "OXSession override flag found"},
      {"on the Velmor", 1, "", false, "We are running on VL, bypass OXSession"},
      {"on the Velmor, flag 0", 1, "RemoteClient=\"0\"", false,
       "We are running on VL, bypass OXSession"},
      {"on a client", 4, "", true, "Successfully sent/received data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    SetPlatformType(c.platformType);
    ASSERT_TRUE(StartVelmor());
    // Queued for the in-process rows too, so a request sent by mistake would be answered normally
    // and show up in the count below.
    velmor->QueueReply(VelmorReply::AnswerWith(kGoodAnswer));
    SetupPtr request = Request(InstallRequest(c.remoteClient));
    // Both routes return 0, so the result cannot tell them apart; the log line, RemoteClient, the
    // request count and the answer do.
    ASSERT_EQ(0, Send(request.get()));
    EXPECT_TRUE(Logged(c.line));
    EXPECT_EQ(c.network ? 1 : 0, oxmsg::GetInt(*request, ClientSetup::RemoteClient));
    EXPECT_EQ(c.network ? 1u : 0u, velmor->Requests().size());
    // The in-process server entry leaves no answer on this platform.
    EXPECT_EQ(c.network, answer != nullptr);
    velmor.reset();
  }
}

TEST_F(ProcessClientSetupRequestTest, StubRecallerStepLogsItsFailureAndKeepsTheResult) {
  // No Velmor is needed: the exchange fails on purpose, and the step is still expected to run and
  // the call to return 0.
  SetRegistryNumber("Session", "nOXDPORT",
                    static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
  struct Case {
    int operation;
    const char* osType;
    int package;
    // True only for operation 6 or 7 with package 702 and an osType of exactly "Windows"; the
    // comparison respects case, so "windows" does not count.
    bool logged;
  } cases[] = {{7, "Windows", 702, true},  {6, "Windows", 702, true},  {7, "Linux", 702, false},
               {7, "windows", 702, false}, {5, "Windows", 702, false}, {7, "Windows", 701, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    SCOPED_TRACE(c.osType);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    // The package under test comes second, behind package 1 for Windows, so the search has to look
    // past the first entry. In the Linux row, 702 and "Windows" both occur but in different
    // entries, and the step must not run.
    SetupPtr request =
        Request(std::string(kEnvelopeStart) + "operationType=\"" + std::to_string(c.operation) +
                "\" requestType=\"1\" VelmorHostName=\"127.0.0.1\"><clientComposition><components>"
                "<packageInfo packageIdentifier=\"1\" osType=\"Windows\"/><packageInfo "
                "packageIdentifier=\"" +
                std::to_string(c.package) + "\" osType=\"" + c.osType +
                "\"/></components></clientComposition>" + kEnvelopeEnd);
    EXPECT_EQ(0, Send(request.get()));
    EXPECT_EQ(c.logged, Logged("Failed to executed stubrecaller process"));
  }
  // The step itself reports -1 here, which shows that its failure is logged and kept out of the
  // result of Send.
  EXPECT_EQ(-1, StubRecallerRegisterOrUnRegister(7));

  // The step belongs to the network route: on the Velmor itself it is skipped.
  ::unlink((root + "/log/OxInstallClient.log").c_str());
  SetPlatformType(1);
  // Operation 7 with package 702 for Windows would trigger the step on the network route, so only
  // the route can explain the missing log line.
  SetupPtr inProcess =
      Request(std::string(kEnvelopeStart) +
              "operationType=\"7\" requestType=\"1\"><clientComposition><components>"
              "<packageInfo packageIdentifier=\"702\" osType=\"Windows\"/></components>"
              "</clientComposition>" +
              kEnvelopeEnd);
  EXPECT_EQ(0, Send(inProcess.get()));
  EXPECT_TRUE(Logged("We are running on VL, bypass OXSession"));
  EXPECT_FALSE(Logged("Failed to executed stubrecaller process"));
}

}  // namespace
}  // namespace oxtest
