// The query family's local functions: the client database lookups, the
// GUID commit, catalogue texts and the focus.
#include <string>

#include "platform/log/EvCatalogue.h"
#include "platform/registry/OXPI_Focus.h"
#include "requests/queries/VelmorQueries.h"
#include "tests/requests/queries/QueryTestInstance.h"

namespace oxtest {
namespace {

// Checks the functions that answer from the registry, the message catalogue or the focus, with no
// Velmor started. The fixture records client1 as the physical client with id 41 and a second
// client, other, with id 42; the tests then add or remove single values to reach each return code.
// Outputs start with marker values, which shows whether a failing call cleared them or left them
// alone.
class LocalQueriesTest : public QueryTestInstance {
 protected:
  void SetUp() override {
    QueryTestInstance::SetUp();
    SetRegistryNumber("Machines/client1", "nCLIENTID", 41);
    SetRegistryNumber("Machines/other", "nCLIENTID", 42);
  }
};

TEST_F(LocalQueriesTest, HalvornIdIsTwo) {
  int id = 0;
  EXPECT_EQ(0, GetHalvornID(&id));
  EXPECT_EQ(2, id);
}

TEST_F(LocalQueriesTest, OsIdOfThePhysicalClient) {
  int osId = -3;
  EXPECT_EQ(4, GetOSID(&osId)) << "no identifier recorded";
  EXPECT_EQ(-3, osId);
  SetRegistryNumber("Machines/client1", "nOSID", 1234);
  EXPECT_EQ(0, GetOSID(&osId));
  EXPECT_EQ(1234, osId);
  EXPECT_TRUE(Logged("Client [client1]: OS ID = [1234]. iRet = [0]"));

  OXPlatformInfo registry;
  ASSERT_NE(0, registry.delRegField("", "sPhysicalNodeName"));
  osId = -3;
  EXPECT_EQ(-1, GetOSID(&osId));
  EXPECT_EQ(-3, osId);
  EXPECT_TRUE(Logged("Failed to get client name from registry"));
}

TEST_F(LocalQueriesTest, JobResultsDirectoryAndItsAccountStepByStep) {
  struct Case {
    const char* name;
    const char* directory;
    const char* user;
    const char* password;
    int code;
    const char* line;
  } cases[] = {
      {"nothing recorded", nullptr, nullptr, nullptr, 4,
       "GetJobResultDirectory failed: The value is not recorded for the client"},
      {"no account", "/jr/other", nullptr, nullptr, 2,
       "getJobResultsDirUserName failed: The value is not recorded for the client"},
      // The password's failure is told in the client object's words.
      {"no password", "/jr/other", "svc", nullptr, 2,
       "getJobResultsDirUserPassword failed: No client id is recorded for the client"},
      {"all of it", "/jr/other", "svc", "enc:secret-form", 0,
       "getJobResultsDirUserName returned: svc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    OXPlatformInfo registry;
    (void)registry.delRegKey("Machines/other");  // absent before the first case
    SetRegistryNumber("Machines/other", "nCLIENTID", 42);
    if (c.directory) SetRegistryString("Machines/other", "dJOBRESULTSDIR", c.directory);
    if (c.user) SetRegistryString("Machines/other", "sJOBRESULTSDIRUSER", c.user);
    if (c.password) SetRegistryString("Machines/other", "pJOBRESULTSDIRPASSWORD", c.password);
    std::string directory = "old", user = "old", password = "old";

    EXPECT_EQ(c.code, GetClientJobResultsDir("other", directory, user, password));

    EXPECT_EQ(c.directory ? c.directory : "", directory);
    EXPECT_EQ(c.code == 0 || (c.user && !c.password) ? "svc" : "", user);
    EXPECT_EQ(c.password && c.code == 0 ? c.password : "", password);
    EXPECT_TRUE(Logged(c.line));
    EXPECT_FALSE(Logged("secret-form"));
  }
  std::string directory, user, password;
  EXPECT_EQ(1, GetClientJobResultsDir(nullptr, directory, user, password)) << "no client name";
}

// The wide arguments are stored as narrow text. A name without a client id gives 2, a null name 1.
TEST_F(LocalQueriesTest, CommitGuidStoresItForTheNamedClient) {
  EXPECT_EQ(0, CommitGUID(nullptr, L"other", L"0A1B-2C3D"));
  OXPlatformInfo registry;
  std::string guid;
  ASSERT_NE(0, registry.getClientGUID("other", guid));
  EXPECT_EQ("0A1B-2C3D", guid);
  EXPECT_TRUE(Logged("setGuid returned: 0A1B-2C3D"));

  EXPECT_EQ(2, CommitGUID(nullptr, L"nobody", L"FFFF"));
  EXPECT_TRUE(Logged("getClientId failed: No client id is recorded for the client"));
  EXPECT_EQ(1, CommitGUID(nullptr, nullptr, L"FFFF"));
  // getClientGUID returns 0 when it finds nothing, so the failed commit stored no GUID.
  EXPECT_TRUE(registry.getClientGUID("nobody", guid) == 0);
}

// A null buffer gives 0. A 16-byte buffer takes 15 characters and the closing zero, which the
// returned 15 leaves out.
TEST_F(LocalQueriesTest, EventMessageFillsTheCallersBuffer) {
  char buffer[16] = "unchanged";
  EXPECT_EQ(0, GetEventMessage(0x040000BB, nullptr, sizeof buffer, 0));
  int copied = GetEventMessage(0x040000BB, buffer, sizeof buffer, 0);
  EXPECT_EQ(15, copied);
  EXPECT_EQ(oxlog::CatalogueText(0x040000BB).substr(0, 15), buffer);
}

TEST_F(LocalQueriesTest, SetFocusMovesOnlyToANamedInstance) {
  simSetFocus("Instance002");
  EXPECT_STREQ("Instance002", OXPI_Focus::getFocus());
  simSetFocus("");
  EXPECT_STREQ("Instance002", OXPI_Focus::getFocus());
  // The focus is shared by the process and would otherwise carry Instance002 into later tests.
  OXPI_Focus::setFocus("Instance001");
}

}  // namespace
}  // namespace oxtest
