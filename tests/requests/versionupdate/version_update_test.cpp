// The version update, the configuration XML and the discovered agent against
// a loopback Velmor, and the small request helpers.
#include <string>
#include <vector>

#include "message/messages/InstallMessages.h"
#include "platform/registry/OXPI_Focus.h"
#include "requests/versionupdate/VersionUpdate.h"
#include "tests/requests/transport/TransportTestInstance.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

// Runs the version update, the synchronisation, the configuration XML and the discovered agent
// against a loopback Velmor that gives one fixed answer to each request. The fixture writes a
// registry that describes one client; a test adjusts it, calls the function, then loads the
// received requests back into messages and reads the registry and the log. The answer XML decides
// between acceptance and refusal, which in turn decides whether state in the registry moves. The
// helper tests at the end need neither registry nor Velmor.
const char kNoErrorRecord[] = "<OXInstallManager_ClientSetup/>";
const char kErrorWithoutCode[] =
    "<OXInstallManager_ClientSetup><SimError ErrorString=\"\"/></OXInstallManager_ClientSetup>";
const char kRefused[] =
    "<OXInstallManager_ClientSetup><SimError ErrorCode=\"67109051\" ErrorString=\"no\"/>"
    "</OXInstallManager_ClientSetup>";  // 0x040000BB

class VersionUpdateTest : public TransportTestInstance {
 protected:
  void SetUp() override {
    // The override hides the base version, so the base has to be called here, and before anything
    // that relies on the fixture being ready.
    TransportTestInstance::SetUp();
    SetRegistryString("", "sPhysicalNodeName", "node1");
    // Type 4 is a client, so requests go over the network to the loopback Velmor; on type 1 they
    // would be handled in the process.
    SetPlatformType(4);
    // The description of the client depends on this value: tests delete it to make building the
    // description fail.
    SetRegistryString("Base", "sVERSION", "11.0");
    SetRegistryString("Installer/Subsystems/3", "sVERSION", "11.0");
    // The machine key matches the physical node name above. It is also what lets the
    // discovered-agent test find "node1", while "stranger" has no key.
    SetRegistryString("Machines/node1", "sHOSTNAME", "node1.example");
    SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
    SetRegistryString("Velmor", "sVLCLIENTNAME", "vl");
  }

  bool StartAnswering(const std::string& answerXml) {
    if (!StartVelmor()) return false;
    // Unlike a queued reply, the answerer serves any number of requests, which the tests that send
    // several times need. The XML is captured by value because the lambda runs after this function
    // has returned.
    velmor->SetAnswerer(
        [answerXml](const VelmorRequest&) { return VelmorReply::AnswerWith(answerXml); });
    return true;
  }

  // The requests the Velmor received, loaded.
  std::vector<SetupPtr> Received() const {
    std::vector<SetupPtr> loaded;
    // Without a Velmor the result is an empty list, so a caller's count check fails cleanly and no
    // null pointer is followed.
    if (!velmor) return loaded;
    for (const VelmorRequest& r : velmor->Requests()) loaded.push_back(Request(r.xml));
    return loaded;
  }

  std::string Text(const char* key, const char* name) const {
    OXPlatformInfo registry;
    std::string value;
    // getString returns 0 when the value is not there. The marker keeps a missing value apart from
    // one that is present but empty.
    if (registry.getString(key, name, &value) == 0) return "<missing>";
    return value;
  }

  static std::vector<ClientsComposition>& Compositions(ClientSetup& m) {
    // The list pointer is followed unchecked, so the message must already hold a composition list.
    // The reference points into the message, which has to outlive it.
    return *oxmsg::List<ClientsComposition>(m, ClientSetup::clientComposition, false);
  }
};

TEST_F(VersionUpdateTest, ASynchronousUpdateSendsTheDescriptionWithTheVersionFlag) {
  ASSERT_TRUE(StartAnswering(kGoodAnswer));
  EXPECT_TRUE(SendUpdateVersionToVL(false, nullptr));
  std::vector<SetupPtr> received = Received();
  ASSERT_EQ(1u, received.size());
  ClientSetup& sent = *received[0];
  EXPECT_EQ(0, oxmsg::GetInt(sent, ClientSetup::operationType));
  EXPECT_EQ(1, oxmsg::GetInt(sent, ClientSetup::requestType));
  // The version flag alone; the asynchronous form adds 0x80000 to it.
  EXPECT_EQ(0x10, oxmsg::GetInt(sent, ClientSetup::requestFlags));
  EXPECT_EQ("Instance001", oxmsg::GetText(sent, ClientSetup::Focus));
  auto& flags =
      oxmsg::Object<OXInstallManager::InstallFlags>(sent, ClientSetup::installFlags, false);
  EXPECT_EQ(1, oxmsg::GetInt(flags, OXInstallManager::InstallFlags::upgradeMode));
  EXPECT_FALSE(oxmsg::IsSet(sent, ClientSetup::JobID)) << "no push job recorded";
  EXPECT_TRUE(Logged("] 0 Received a request to update client SP version with async flag [false]"));
  EXPECT_TRUE(Logged("] 0 Processed request to synchronize local client information"));
  EXPECT_EQ("<missing>", Text("Session", "nAutoRegister")) << "only an async update moves it";
}

// The asynchronous update's acceptance and the auto-registration state.
struct AsyncCase {
  const char* name;
  const char* answer;  // nullptr: nothing listens (a transport failure)
  const char* before;  // "Session"/"nAutoRegister"; nullptr: missing
  // Both the expected return value and the reason the state moves or stays: a refused update
  // leaves nAutoRegister as it was.
  bool accepted;
  // The state after the call: 2 on acceptance, except that 3 is left at 3.
  const char* after;
  const char* logged;
};

class AsyncUpdateTest : public VersionUpdateTest,
                        public ::testing::WithParamInterface<AsyncCase> {};

TEST_P(AsyncUpdateTest, AcceptsAsTheAnswerSays) {
  const AsyncCase& c = GetParam();
  if (c.answer != nullptr) {
    ASSERT_TRUE(StartAnswering(c.answer));
  } else {
    // With no answer to give, the port is pointed at one where nobody listens, so the update meets
    // a failed exchange and not a refusal.
    SetRegistryNumber("Session", "nOXDPORT",
                      static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
  }
  // A null `before` writes nothing, which leaves the value missing.
  if (c.before != nullptr) SetRegistryString("Session", "nAutoRegister", c.before);

  EXPECT_EQ(c.accepted, SendUpdateVersionToVL(true, ""));
  EXPECT_EQ(c.after, Text("Session", "nAutoRegister"));
  EXPECT_TRUE(Logged(c.logged)) << LogText();
  if (c.answer != nullptr) {
    std::vector<SetupPtr> received = Received();
    ASSERT_EQ(1u, received.size());
    // 0x10 | 0x80000 is 0x80010: the version flag and the asynchronous flag in one number.
    EXPECT_EQ(0x10 | 0x80000, oxmsg::GetInt(*received[0], ClientSetup::requestFlags));
    EXPECT_EQ(1, oxmsg::GetInt(*received[0], ClientSetup::RemoteClient));
  }
}

// An answer counts as accepted when it has no error record, a record without a code, or code 0. A
// non-zero code and an unreachable Velmor are both rejected, with the same log line.
INSTANTIATE_TEST_SUITE_P(
    Answers, AsyncUpdateTest,
    ::testing::Values(
        AsyncCase{"NoErrorRecord", kNoErrorRecord, "5", true, "2",
                  "] 2 Successfully updated nAutoRegister flag to [2]"},
        AsyncCase{"NoErrorRecordStateMissing", kNoErrorRecord, nullptr, true, "2",
                  "] 0 Successfully sent async request to Velmor"},
        AsyncCase{"NoErrorRecordStateThree", kNoErrorRecord, "3", true, "3",
                  "] 0 Skip nAutoRegister update as it is [3]"},
        AsyncCase{"ErrorRecordWithoutCode", kErrorWithoutCode, "5", true, "2",
                  "] 0 Successfully sent async request to Velmor"},
        AsyncCase{"GoodAnswer", kGoodAnswer, "5", true, "2",
                  "] 0 Processed request to synchronize local client information"},
        AsyncCase{"Refused", kRefused, "5", false, "5",
                  "] -1 Failed to update client information in VL. Error code is missing"},
        AsyncCase{"Unreachable", nullptr, "5", false, "5",
                  "] -1 Failed to update client information in VL. Error code is missing"}),
    [](const ::testing::TestParamInfo<AsyncCase>& info) { return info.param.name; });

TEST_F(VersionUpdateTest, APushJobMarksEveryCompositionWithItsStatus) {
  ASSERT_TRUE(StartAnswering(kGoodAnswer));
  SetRegistryNumber("UpdateFlags", "nPushJobID", 77);
  struct Case {
    const char* status;  // nullptr: missing
    long long sent;
  };
  for (const Case& c : {Case{"0", 0x44000072}, Case{nullptr, 0x44000072}, Case{"4660", 0x1234}}) {
    OXPlatformInfo registry;
    (void)registry.delRegField("UpdateFlags", "PushJobStatusCode");  // absent in some cases
    if (c.status != nullptr) SetRegistryString("UpdateFlags", "PushJobStatusCode", c.status);
    ASSERT_TRUE(SendUpdateVersionToVL(false, nullptr));
  }
  std::vector<SetupPtr> received = Received();
  ASSERT_EQ(3u, received.size());
  const long long expected[] = {0x44000072, 0x44000072, 0x1234};
  for (size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(77, oxmsg::GetInt(*received[i], ClientSetup::JobID));
    ASSERT_FALSE(Compositions(*received[i]).empty());
    for (ClientsComposition& composition : Compositions(*received[i])) {
      auto& error = oxmsg::Object<SIMError>(composition, ClientsComposition::clientError, false);
      EXPECT_EQ(expected[i], oxmsg::GetInt(error, SIMError::ErrorCode));
    }
  }
}

TEST_F(VersionUpdateTest, ADescriptionThatCannotBeBuiltSendsNothing) {
  ASSERT_TRUE(StartAnswering(kGoodAnswer));
  OXPlatformInfo registry;
  ASSERT_NE(0, registry.delRegField("Base", "sVERSION"));
  EXPECT_FALSE(SendUpdateVersionToVL(true, nullptr));
  EXPECT_TRUE(velmor->Requests().empty());
  EXPECT_TRUE(
      Logged("SendUpdateVersionToVL] -1 Failed to retrieve client configuration & package "
             "info from local registry"));
}

TEST_F(VersionUpdateTest, TheInstanceArgumentMovesTheProcess) {
  ASSERT_TRUE(StartAnswering(kGoodAnswer));
  EXPECT_FALSE(SendUpdateVersionToVL(false, "Instance002")) << "nothing described there";
  // The focus stays on the new instance even though the update failed, so a caller that passes an
  // instance has to expect the process to have moved.
  EXPECT_STREQ("Instance002", OXPI_Focus::getFocus());
  // Instance001 is the one the fixture described, so the focus has to return there before the next
  // call.
  OXPI_Focus::setFocus("Instance001");
  EXPECT_TRUE(SynchClientConfigOnVL(nullptr));
  EXPECT_STREQ("Instance001", OXPI_Focus::getFocus());
}

// Follows one registry value through three states: missing and 0 both succeed without sending, and
// 1 sends once and is then reset to 0.
TEST_F(VersionUpdateTest, TheRegistryDecidesWhetherTheSynchronisationSends) {
  ASSERT_TRUE(StartAnswering(kGoodAnswer));
  EXPECT_TRUE(SynchClientConfigOnVL(""));
  EXPECT_EQ("<missing>", Text("UpdateFlags", "bSendUpdateStatus2VL2")) << "not written";
  SetRegistryNumber("UpdateFlags", "bSendUpdateStatus2VL2", 0);
  EXPECT_TRUE(SynchClientConfigOnVL(""));
  // Covers both calls made so far, the one with the value missing and the one with it at 0.
  EXPECT_TRUE(velmor->Requests().empty());
  EXPECT_TRUE(Logged("] 9 Skip sending update information to VL due to registry override"));

  SetRegistryNumber("UpdateFlags", "bSendUpdateStatus2VL2", 1);
  EXPECT_TRUE(SynchClientConfigOnVL(""));
  EXPECT_EQ(1u, velmor->Requests().size());
  // The reset makes the update a one-time job: the next synchronisation finds 0 and skips.
  EXPECT_EQ("0", Text("UpdateFlags", "bSendUpdateStatus2VL2"));
  EXPECT_TRUE(Logged("] 2 Successfully reset send-update-status registry info"));
}

TEST_F(VersionUpdateTest, ARefusedSynchronisationIsSentAgainNextTime) {
  ASSERT_TRUE(StartAnswering(kRefused));
  SetRegistryNumber("UpdateFlags", "bSendUpdateStatus2VL2", 1);
  EXPECT_FALSE(SynchClientConfigOnVL(nullptr));
  // The value is reset only after an acceptance. Staying at 1 is what makes the next call send
  // again.
  EXPECT_EQ("1", Text("UpdateFlags", "bSendUpdateStatus2VL2"));
}

TEST_F(VersionUpdateTest, TheConfigurationXmlIsTheDescriptionAsARequest) {
  std::string xml;
  ASSERT_TRUE(GetClientConfigXMLByRegistry(xml));
  SetupPtr loaded = Request(xml);
  EXPECT_EQ(0, oxmsg::GetInt(*loaded, ClientSetup::operationType));
  EXPECT_EQ(1, oxmsg::GetInt(*loaded, ClientSetup::RemoteClient));
  EXPECT_EQ(1, oxmsg::GetInt(*loaded, ClientSetup::requestType));
  EXPECT_EQ("Instance001", oxmsg::GetText(*loaded, ClientSetup::Focus));
  EXPECT_FALSE(Compositions(*loaded).empty());
  EXPECT_TRUE(Logged("] 0 Received a request to build client config XML"));
  EXPECT_FALSE(Logged(xml.substr(0, 60))) << "the XML is not logged";

  OXPlatformInfo registry;
  ASSERT_NE(0, registry.delRegField("Base", "sVERSION"));
  std::string none = "untouched";
  EXPECT_FALSE(GetClientConfigXMLByRegistry(none));
}

TEST_F(VersionUpdateTest, ADiscoveredAgentIsAddedToTheClientsDescriptionAndSent) {
  ASSERT_TRUE(StartAnswering(kGoodAnswer));
  EXPECT_TRUE(ConfigAutoDiscoveredAgent("node1", 42));
  std::vector<SetupPtr> received = Received();
  ASSERT_EQ(1u, received.size());
  ClientSetup& sent = *received[0];
  EXPECT_EQ(0, oxmsg::GetInt(sent, ClientSetup::operationType));
  EXPECT_EQ(1, oxmsg::GetInt(sent, ClientSetup::RemoteClient));
  auto& components =
      oxmsg::Object<Components>(Compositions(sent).front(), ClientsComposition::components, false);
  std::vector<PackageInformation>* packages =
      oxmsg::List<PackageInformation>(components, Components::packageInfo, false);
  // The pointer has to be checked before back() is called on the list.
  ASSERT_NE(nullptr, packages);
  // The new package is appended behind those already in the description, so it is the last one.
  PackageInformation& added = packages->back();
  EXPECT_EQ(42, oxmsg::GetInt(added, PackageInformation::packageIdentifier));
  EXPECT_EQ(3, oxmsg::GetInt(added, PackageInformation::installedState));
  // A number that was never set is no different from 0 when read, so IsSet is needed to show that
  // the 0 was sent on purpose.
  EXPECT_TRUE(oxmsg::IsSet(added, PackageInformation::consumeLicense));
  EXPECT_EQ(0, oxmsg::GetInt(added, PackageInformation::consumeLicense));
  EXPECT_EQ(0, oxmsg::GetInt(added, PackageInformation::packageInstalled));
  EXPECT_TRUE(Logged("] 0 Sending auto discovered agent config request [package ID: 42] to VL"));
  EXPECT_TRUE(Logged("] 0 Processed request to config auto discovered agent [package ID: 42]"));
}

TEST_F(VersionUpdateTest, ADiscoveredAgentIsNotConfiguredWithoutAClientOrAnAcceptance) {
  ASSERT_TRUE(StartAnswering(kRefused));
  EXPECT_FALSE(ConfigAutoDiscoveredAgent(nullptr, 42));
  EXPECT_TRUE(Logged("] -1 Invalid input client name"));
  EXPECT_FALSE(ConfigAutoDiscoveredAgent("stranger", 42));
  EXPECT_TRUE(
      Logged("] -1 Client [stranger] cannot be found in the registry. Auto config SQL "
             "agent will be retried later"));
  // The null name and the unknown client are both turned down locally, before anything is sent.
  // The Velmor's refusal comes into play only with "node1" below.
  EXPECT_TRUE(velmor->Requests().empty());

  EXPECT_FALSE(ConfigAutoDiscoveredAgent("node1", 42));
  // This time the request does go out, and the false result comes from the error code in the
  // Velmor's answer.
  EXPECT_EQ(1u, velmor->Requests().size());
  EXPECT_TRUE(Logged("] -1 Failed to config cluster group client. Error code is missing"));
}

// ---- The small helpers.

TEST(RequestHelpersTest, RebootFlagSearchLooksAtEveryTextUpToTheEmptyOne) {
  struct Case {
    // The explicit lengths in the table are needed because a string built from a plain literal
    // would end at its first zero byte. "a\0abcd\0\0" has 8 bytes: two texts with their zeros and
    // the empty text that ends the list.
    std::string list;  // with its zero bytes
    const char* needle;
    int found;
  };
  const Case cases[] = {
      {std::string("\0abc\0\0", 6), "abc", 0},  // the first text is the end
      {std::string("a\0abcd\0\0", 8), "bc", 1},
      {std::string("a\0abcd\0\0", 8), "x", 0},
      {std::string("one\0\0two\0\0", 10), "two", 0},  // after the end marker
  };
  for (const Case& c : cases) {
    // Only a pointer is passed, no length, so the list must end with an empty text. The needle may
    // lie inside a text: "bc" is found in "abcd".
    EXPECT_EQ(c.found, CheckRebootFlagInPendingFileop(c.list.data(), c.needle)) << c.needle;
  }
  EXPECT_EQ(0, CheckRebootFlagInPendingFileop(nullptr, "x"));
  // The temporary string lives until the end of the full expression, so its data is still valid
  // during the call.
  EXPECT_EQ(0, CheckRebootFlagInPendingFileop(std::string("a\0\0", 3).data(), nullptr));
}

TEST(RequestHelpersTest, OsInformationSplitsAtTheSeparators) {
  struct Case {
    const char* text;
    bool result;
    // The pieces do not land in reading order: "W:-X:-Y:-Z" puts W in the third output, X in the
    // first, Y in the second and Z in the fourth.
    std::vector<std::string> outputs;  // first to fourth; "-" untouched
  };
  const Case cases[] = {
      {"W:-X:-Y:-Z", true, {"X", "Y", "W", "Z"}},
      {"W:-X", false, {"-", "-", "W", "-"}},
      {"W:-X:-Y", false, {"X", "-", "W", "-"}},
      {"W:-X:-Y:-", true, {"X", "Y", "W", ""}},
      {"no separator", false, {"-", "-", "-", "-"}},
      {"W:-X:-Y:-Z:-more", true, {"X", "Y", "W", "Z:-more"}},
      {":-:-:-", true, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The filler shows which outputs were written. A piece is stored once the separator behind it
    // is found, so "W:-X:-Y" fills W and X, leaves Y out and returns false. The fourth output
    // takes all the rest, further separators included.
    std::vector<std::string> out(4, "-");
    EXPECT_EQ(c.result, UtilSplitOsInformationOnClient(c.text, out[0], out[1], out[2], out[3]));
    EXPECT_EQ(c.outputs, out);
  }
}

TEST(RequestHelpersTest, FocusAndConstantFunctions) {
  // Copied into a string, because the text behind getFocus() may not survive the focus changes
  // below; it also serves to restore the focus.
  const std::string before = OXPI_Focus::getFocus();
  OxInstallSetFocus("");
  // An empty name is ignored and does not clear the focus.
  EXPECT_EQ(before, OXPI_Focus::getFocus());
  OxInstallSetFocus("Instance042");
  EXPECT_STREQ("Instance042", OXPI_Focus::getFocus());
  OXPI_Focus::setFocus(before);

  // Together with the call below this pins two fixed results, 0 and 1, which callers can see even
  // when null pointers are passed.
  EXPECT_EQ(0, GetAllClientsAndPackagesList(nullptr));
  int anything = 3;
  EXPECT_EQ(1, AutoConfigClusterClient(&anything, nullptr, &anything, nullptr));
}

}  // namespace
}  // namespace oxtest
