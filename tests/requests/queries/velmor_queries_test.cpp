// The queries to the Velmor against the loopback Velmor: each query type,
// the fields its answer gives, and the ways it fails.
#include <functional>
#include <string>

#include "requests/queries/VelmorQueries.h"
#include "tests/requests/queries/QueryTestInstance.h"

using OxEntities::ClientEntity;
using OXInstallManager::SimLicenseRequest;

namespace oxtest {
namespace {

// What a query call gave back.
struct Outputs {
  bool flag = false;
  // The numbers and texts start with values that no scripted answer contains, so an output left
  // alone can be told from one that was written.
  int number = -7;
  std::string text = "untouched";
  std::string text2 = "untouched";
  std::wstring wide = L"untouched";
};

// One row serves the success, the bad answer and the no-connection tests. The call returns 0 or
// -1, and each outcome has its own log line: the success test wants `processed` without `failed`,
// the bad answer test the reverse.
struct QueryCase {
  const char* name;
  int type;
  std::string answer;  // attributes of the Velmor's answer
  std::function<int(Outputs&)> call;
  std::function<void(const Outputs&)> expect;  // after success
  const char* processed;
  const char* failed;
};

// The flag answers use 1, 9, 2 and 8, and each must turn the bool true, so a query may not compare
// statusFlag with 1 alone. The list is built anew on each call, and the lambdas hold no state, so
// rows can be run again in any test.
std::vector<QueryCase> Cases() {
  return {
      {"job status", SIM_QUERY_CLIENT_JOB_STATUS, "statusFlag=\"1\"",
       [](Outputs& o) { return GetClientJobStatus(0, &o.flag); },
       [](const Outputs& o) { EXPECT_TRUE(o.flag); }, "Processed request to get client job status",
       "Failed to get client job status information in VL"},
      {"jobs running", SIM_QUERY_JOBS_RUNNING_FOR_CLIENT, "statusFlag=\"9\"",
       [](Outputs& o) { return IsJobRunningForClient(0, &o.flag); },
       [](const Outputs& o) { EXPECT_TRUE(o.flag); },
       "Processed request to check jobs running for client",
       "Failed to check jobs running for client in VL"},
      {"fresh install", SIM_QUERY_FRESH_INSTALL_INFO, "statusFlag=\"2\" installTime=\"4294967297\"",
       [](Outputs& o) {
         return IsClientFreshlyInstalledOnOrBeforeRelease("c7", 11, &o.flag, &o.number);
       },
       [](const Outputs& o) {
         EXPECT_TRUE(o.flag);
         // The answer's installTime 4294967297 is 2^32 + 1, so storing it in the int output leaves
         // 1.
         EXPECT_EQ(1, o.number) << "the low 32 bits";
       },
       "Processed request to get release install",
       "Failed to get client release install information in VL. Error code is missing"},
      {"release version", SIM_QUERY_VL_RELEASE_VERSION, "VLVersion=\"11.20\"",
       [](Outputs& o) { return GetVLReleaseVersion(o.text, "vl"); },
       [](const Outputs& o) { EXPECT_EQ("11.20", o.text); },
       "Processed request to VL release version string",
       "Failed to get VL release version string. Error code is missing"},
      {"customer database mode", SIM_QUERY_CUSTOMER_DB_MODE, "statusFlag=\"8\"",
       [](Outputs& o) { return GetCustomerDBMode(&o.flag, "vl"); },
       [](const Outputs& o) { EXPECT_TRUE(o.flag); }, "Processed request to get Customer DB Mode",
       "Failed to get Customer DB Mode. Error code is missing"},
      {"log file location", SIM_QUERY_VL_INSTALL_LOCATION,
       "VLInstallLocation=\"C:\\Program Files\\Velmor\"",
       [](Outputs& o) { return getVLLogFileLocation(o.wide, "vl"); },
       [](const Outputs& o) { EXPECT_EQ(L"C:\\Program Files\\Velmor\\Log Files", o.wide); },
       "Processed request to VL log file location string",
       "Failed to get VL log file location string. Error code is missing"},
      {"mangled name", SIM_QUERY_VL_MANGLED_NAME, "VLClientName=\"vl-c\" VLMangledName=\"vl_m\"",
       [](Outputs& o) { return getVLMangledName("vl", o.text, o.text2); },
       [](const Outputs& o) {
         // Both outputs have the same type, so swapped arguments would still compile. The
         // different values vl-c and vl_m show that the client name comes first and the mangled
         // name second.
         EXPECT_EQ("vl-c", o.text);
         EXPECT_EQ("vl_m", o.text2);
       },
       "Processed request to VL mangled name string",
       "Failed to get VL mangled name string. Error code is missing"},
      {"set host name", SIM_QUERY_SET_HOST_NAME_INFO, "",
       [](Outputs&) { return simSetClientHostNameInfo("vl", "short1", "host1.example", "", 1); },
       [](const Outputs&) {}, "Processed request to Set host name string",
       "Failed to set Host name into VL DB. Error code is missing"},
  };
}

class VelmorQueriesTest : public QueryTestInstance {};

TEST_F(VelmorQueriesTest, EachQueryAsksItsTypeAndReadsItsAnswer) {
  for (const QueryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearLog();
    // Each row gets its own Velmor, dropped at the end of the row, so the list of query types
    // below can hold just this row's query.
    ASSERT_TRUE(StartVelmor());
    Answer(c.type, QueryAnswer(c.answer));
    Outputs out;

    ASSERT_EQ(0, c.call(out));

    c.expect(out);
    EXPECT_EQ(std::vector<int>{c.type}, velmor->QueryTypes());
    EXPECT_TRUE(Logged(c.processed));
    EXPECT_FALSE(Logged(c.failed));
    velmor.reset();
  }
}

TEST_F(VelmorQueriesTest, AnswerWithAnErrorOrWithoutErrorRecordFailsAndLeavesOutputs) {
  // Both answers also carry usable attribute values. Outputs that stay untouched therefore show
  // that the error record is checked before anything is copied. A missing record counts as a
  // failure just like the code 0x0400002A.
  struct Failure {
    const char* name;
    std::string answer;
  } failures[] = {
      {"error code", QueryAnswer("statusFlag=\"15\" VLVersion=\"9\" VLInstallLocation=\"x\" "
                                 "VLClientName=\"x\" VLMangledName=\"x\" installTime=\"3\"",
                                 0x0400002A)},
      {"no error record",
       "<OXInstallManager_SimLicenseResponse statusFlag=\"15\" VLVersion=\"9\" "
       "VLInstallLocation=\"x\" VLClientName=\"x\" VLMangledName=\"x\"/>"},
  };
  for (const Failure& f : failures) {
    for (const QueryCase& c : Cases()) {
      SCOPED_TRACE(f.name);
      SCOPED_TRACE(c.name);
      ClearLog();
      ASSERT_TRUE(StartVelmor());
      Answer(c.type, f.answer);
      Outputs out;

      // The caller gets -1 in both cases, so the Velmor's own code is not available from the
      // return value.
      EXPECT_EQ(-1, c.call(out));

      EXPECT_FALSE(out.flag);
      EXPECT_EQ(-7, out.number);
      EXPECT_EQ("untouched", out.text);
      EXPECT_EQ("untouched", out.text2);
      EXPECT_EQ(L"untouched", out.wide);
      EXPECT_TRUE(Logged(c.failed));
      EXPECT_FALSE(Logged(c.processed));
      velmor.reset();
    }
  }
}

TEST_F(VelmorQueriesTest, DownVelmorAndTheVelmorsOwnHostFailEveryQuery) {
  // No Velmor is started for the first loop, and the port is one where nobody listens. The
  // shortened second keeps the failing connects of all rows from adding up to a long wait.
  oxnet::SetSessionMillisecondsPerSecond(1);
  SetRegistryNumber("Session", "nOXDPORT",
                    static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
  for (const QueryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Outputs out;
    EXPECT_EQ(-1, c.call(out));
    EXPECT_EQ("untouched", out.text);
  }
  ASSERT_TRUE(StartVelmor());
  // Platform type 1 makes this host count as the Velmor itself, which must not query itself over
  // the network.
  SetPlatformType(1);
  for (const QueryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearLog();
    Outputs out;
    EXPECT_EQ(-1, c.call(out));
    EXPECT_TRUE(Logged("We are running on VL, bypass OxNetwork"));
    EXPECT_TRUE(Logged(c.failed));
  }
  // A Velmor is listening this time, so zero connections show that the host check comes before any
  // attempt to connect.
  EXPECT_EQ(0, velmor->Connections());
}

TEST_F(VelmorQueriesTest, QueriesCarryTheirNamesAndUpdateFlags) {
  ASSERT_TRUE(StartVelmor());
  SetRegistryString("Velmor", "sVLHOSTNAME", "");
  for (int type : {6, 11}) Answer(type, QueryAnswer());
  // Without a Velmor in the registry the query names the given one.
  ASSERT_EQ(0, simSetClientHostNameInfo("127.0.0.1", "short1", "host1.example", "", 2));
  SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
  // The registry names a Velmor again, so the call succeeds although no host called vl-given was
  // started. The given name still appears in the log line checked at the end.
  ASSERT_EQ(0, simSetClientHostNameInfo("vl-given", "short1", "host1.example", "ignored", 2));
  bool fresh = false;
  int installTime = 0;
  ASSERT_EQ(0, IsClientFreshlyInstalledOnOrBeforeRelease("c7", 11, &fresh, &installTime));

  std::vector<QueryPtr> queries = ReceivedQueries();
  // The queries are indexed in the order they were sent, so a wrong count must end the test here
  // before an index runs past the end.
  ASSERT_EQ(3u, queries.size());
  // This and the references below point into objects owned by `queries`, which has to stay alive
  // and unchanged while they are used.
  SimLicenseRequest& byGivenName = *queries[0];
  EXPECT_EQ("127.0.0.1",
            EntityText(byGivenName, SimLicenseRequest::VelmorInfo, ClientEntity::hostName));
  EXPECT_EQ("127.0.0.1",
            EntityText(byGivenName, SimLicenseRequest::VelmorInfo, ClientEntity::clientName));
  EXPECT_EQ("short1",
            EntityText(byGivenName, SimLicenseRequest::ClientInfo, ClientEntity::clientName));
  SimLicenseRequest& setName = *queries[1];
  EXPECT_EQ(11, oxmsg::GetInt(setName, SimLicenseRequest::RequestType));
  EXPECT_EQ("short1", EntityText(setName, SimLicenseRequest::ClientInfo, ClientEntity::clientName));
  EXPECT_EQ("host1.example",
            EntityText(setName, SimLicenseRequest::ClientInfo, ClientEntity::hostName));
  // The last argument chooses what is updated: 2 sets the short name for a known host name, so
  // only UpdateClientName is present in the query.
  EXPECT_EQ(1, oxmsg::GetInt(setName, SimLicenseRequest::UpdateClientName));
  EXPECT_FALSE(oxmsg::IsSet(setName, SimLicenseRequest::UpdateHostName));
  // The fourth argument, "ignored", does not reach the query's focus.
  EXPECT_EQ("", oxmsg::GetText(setName, SimLicenseRequest::Focus));
  SimLicenseRequest& freshQuery = *queries[2];
  // This query holds two client names: c7, the client asked about, in its own field, and client1,
  // the one asking, in ClientInfo.
  EXPECT_EQ("c7", oxmsg::GetText(freshQuery, SimLicenseRequest::clientName));
  EXPECT_EQ("client1",
            EntityText(freshQuery, SimLicenseRequest::ClientInfo, ClientEntity::clientName));
  EXPECT_TRUE(Logged("Received a request to get client release [11] install information"));
  EXPECT_TRUE(
      Logged("Set the short name [short1] for the given host name [host1.example] to VL "
             "vl-given"));
}

TEST_F(VelmorQueriesTest, LogLinesOfNamesAndModes) {
  ASSERT_TRUE(StartVelmor());
  for (int type : {7, 8, 11}) Answer(type, QueryAnswer("VLVersion=\"11\""));
  std::string version;
  // A null Velmor name is accepted and logged as empty text, which leaves a space before the line
  // break.
  ASSERT_EQ(0, GetVLReleaseVersion(version, nullptr));
  EXPECT_TRUE(Logged("Sending GetVLReleaseVersion request to VL \n"));
  // Starts as true because the answer has no statusFlag: a successful query must still write the
  // output, here with false.
  bool mode = true;
  ASSERT_EQ(0, GetCustomerDBMode(&mode, nullptr));
  EXPECT_FALSE(mode);
  EXPECT_TRUE(Logged("Sending Get Customer DB Mode request to VL \n"));

  ClearLog();
  // A null host name is logged as empty brackets and does not fail the call.
  ASSERT_EQ(0, simSetClientHostNameInfo(nullptr, "short1", nullptr, nullptr, 1));
  EXPECT_TRUE(Logged("Set the host name [] for the given short name [short1] to VL \n"));
  ClearLog();
  // With 3 the query is still sent and succeeds, but neither log line is written and neither
  // update flag is set.
  ASSERT_EQ(0, simSetClientHostNameInfo("vl", "short1", "host1", nullptr, 3));
  EXPECT_FALSE(Logged("Set the host name"));
  EXPECT_FALSE(Logged("Set the short name"));
  std::vector<QueryPtr> queries = ReceivedQueries();
  ASSERT_FALSE(queries.empty());
  EXPECT_FALSE(oxmsg::IsSet(*queries.back(), SimLicenseRequest::UpdateHostName));
  EXPECT_FALSE(oxmsg::IsSet(*queries.back(), SimLicenseRequest::UpdateClientName));
}

TEST_F(VelmorQueriesTest, LogFileLocationKeepsThePathAsItIs) {
  ASSERT_TRUE(StartVelmor());
  // The folder is appended with a backslash whatever the location looks like. An ending slash is
  // kept, so "/opt/velmor/" gives "/opt/velmor/\Log Files", and an empty location gives "\Log
  // Files".
  struct Case {
    const char* location;
    std::wstring path;
  } cases[] = {{"", L"\\Log Files"},
               {"/opt/velmor/", L"/opt/velmor/\\Log Files"},
               {"D:\\VL", L"D:\\VL\\Log Files"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    Answer(SIM_QUERY_VL_INSTALL_LOCATION,
           QueryAnswer(std::string("VLInstallLocation=\"") + c.location + "\""));
    // The old text must be replaced, not appended to, even when the location is empty.
    std::wstring path = L"old";
    ASSERT_EQ(0, getVLLogFileLocation(path, "vl"));
    EXPECT_EQ(c.path, path);
  }
}

TEST_F(VelmorQueriesTest, ClientReleaseAgainstTheVelmorsMajorRelease) {
  // Only the major number counts: 11.40 matches 11.0.20 because both give 11. Against 11, releases
  // 10 and 9 are older but supported and 8 is too old. Text without a leading number, such as R11
  // or the empty string, also ends as too old, while a number too large for an integer still
  // counts as newer.
  struct Case {
    const char* client;
    int support;
  } cases[] = {{"11", RELEASE_SUPPORT_SAME},
               {"11.40", RELEASE_SUPPORT_SAME},
               {"10.0", RELEASE_SUPPORT_OLDER},
               {"9", RELEASE_SUPPORT_OLDER},
               {"12.1", RELEASE_SUPPORT_NEWER},
               {"8.0", RELEASE_SUPPORT_TOO_OLD},
               {"R11", RELEASE_SUPPORT_TOO_OLD},
               {"", RELEASE_SUPPORT_TOO_OLD},
               {"99999999999999999999", RELEASE_SUPPORT_NEWER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    ASSERT_TRUE(StartVelmor());
    Answer(SIM_QUERY_VL_RELEASE_VERSION, QueryAnswer("VLVersion=\"11.0.20\""));
    int support = -5;
    // The return value tells only whether the Velmor could be asked. A release that is too old
    // still returns 0, with the verdict in `support`.
    EXPECT_EQ(0, IsClientReleaseSupported(c.client, &support, "vl"));
    EXPECT_EQ(c.support, support);
  }
  // A Velmor that cannot be asked leaves the code as it was.
  velmor.reset();
  oxnet::SetSessionMillisecondsPerSecond(1);
  ClearLog();
  int support = -5;
  EXPECT_EQ(-1, IsClientReleaseSupported("11", &support, "vl"));
  // On failure the caller's value is kept, so it has no meaning unless the call returned 0.
  EXPECT_EQ(-5, support);
  EXPECT_TRUE(Logged("Failed to get VL release. Error : [-1]"));
  EXPECT_TRUE(Logged("nIsSupported: [-5], nRetCode: [-1] "));
}

}  // namespace
}  // namespace oxtest
