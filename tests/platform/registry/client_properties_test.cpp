// The client database objects: a client found by name (OXClient) or by id
// (ClientProperties), over the registry's "Machines" records.
#include <string>

#include "platform/registry/ClientProperties.h"
#include "platform/registry/OXClient.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

// Two clients serve all the tests: alpha, id 7, has no account values, and beta, id 8, has both. A
// result for one can thus be told from a result for the other.
class ClientPropertiesTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The base SetUp makes the registry without a focus, so the focus is set only once the
    // registry exists.
    OXPI_Focus::setFocus("Instance001");
    ASSERT_NE(0, registry.setNumber("Machines/alpha", "nCLIENTID", 7));
    ASSERT_NE(0, registry.setNumber("Machines/beta", "nCLIENTID", 8));
    ASSERT_NE(0, registry.setRegString("Machines/beta", "sJOBRESULTSDIRUSER", "svc-beta"));
    ASSERT_NE(0, registry.setRegString("Machines/beta", "pJOBRESULTSDIRPASSWORD", "v8:enc"));
  }
  void TearDown() override {
    // The focus is static and would outlast the test, so it is cleared before the base class drops
    // the registry.
    OXPI_Focus::setFocus("");
    RegistryTest::TearDown();
  }
  // Built before SetUp runs, when no focus is set, so it names its instance itself.
  OXPlatformInfo registry{"Instance001"};
};

TEST_F(ClientPropertiesTest, PropertiesOfTheClientWithTheId) {
  ClientProperties beta(8);
  std::string user = "old";
  std::string password = "old";
  EXPECT_EQ(ClientProperties::kSuccess, beta.getJobResultsDirUserName(user, nullptr));
  EXPECT_EQ("svc-beta", user);
  EXPECT_EQ(ClientProperties::kSuccess, beta.getJobResultsDirUserPassword(password, nullptr));
  EXPECT_EQ("v8:enc", password) << "as stored, never deciphered";

  ClientProperties alpha(7);
  user = "old";
  // Alpha exists but has no user name. That gives a different code from an unknown client, and the
  // output keeps its old text.
  EXPECT_EQ(ClientProperties::kNoValue, alpha.getJobResultsDirUserName(user, nullptr));
  EXPECT_EQ("old", user);
  // A failed id lookup leaves 0: no client's account is handed out for it.
  ASSERT_NE(0, registry.setNumber("Machines/zero", "nCLIENTID", 0));
  // A record with id 0 and an account really exists here, so the refusal is due to the id itself
  // and not to a failed search.
  ASSERT_NE(0, registry.setRegString("Machines/zero", "sJOBRESULTSDIRUSER", "svc-zero"));
  EXPECT_EQ(ClientProperties::kNoSuchClient,
            ClientProperties(0).getJobResultsDirUserName(user, nullptr));
  ClientProperties nobody(99);
  EXPECT_EQ(ClientProperties::kNoSuchClient, nobody.getJobResultsDirUserName(user, nullptr));
  EXPECT_STRNE("", nobody.getErrorString(ClientProperties::kNoSuchClient));
}

TEST_F(ClientPropertiesTest, GuidIsRecordedForTheClientWithTheId) {
  std::string guid = "1234-ABCD";
  // The write goes by id and the check reads by name, which proves that 7 was resolved to alpha's
  // record.
  EXPECT_EQ(ClientProperties::kSuccess, ClientProperties(7).setGUID(guid, nullptr));
  std::string stored;
  ASSERT_NE(0, registry.getClientGUID("alpha", stored));
  EXPECT_EQ("1234-ABCD", stored);
  EXPECT_EQ(0, registry.getClientGUID("beta", stored)) << "no other client changes";
  EXPECT_EQ(ClientProperties::kNoSuchClient, ClientProperties(99).setGUID(guid, nullptr));
}

TEST_F(ClientPropertiesTest, ClientLookupsByName) {
  ASSERT_NE(0, registry.setNumber("Machines/alpha", "nOSID", 3001));
  ASSERT_NE(0, registry.setRegString("Machines/alpha", "dJOBRESULTSDIR", "/jr/alpha"));
  // The instance's own directory is the fallback. It is set before alpha is read, so alpha's
  // answer also shows that a client's own value comes first.
  ASSERT_NE(0, registry.setRegString("Tarvokin", "dJOBRESULTSDIR", "/jr/local"));
  OXClient alpha("alpha", false, 0);
  int osId = 0;
  std::string directory;
  EXPECT_EQ(OXClient::kSuccess, alpha.getOSID(&osId, nullptr));
  EXPECT_EQ(3001, osId);
  EXPECT_EQ(OXClient::kSuccess, alpha.getjobResultDirectory(directory, nullptr));
  EXPECT_EQ("/jr/alpha", directory);

  OXClient beta("beta", false, 0);
  // The preset -1 shows that a missing value leaves the output as it was.
  osId = -1;
  EXPECT_EQ(OXClient::kNoValue, beta.getOSID(&osId, nullptr));
  EXPECT_EQ(-1, osId);
  EXPECT_EQ(OXClient::kBadArgument, beta.getOSID(nullptr, nullptr));
  EXPECT_EQ(OXClient::kSuccess, beta.getjobResultDirectory(directory, nullptr));
  EXPECT_EQ("/jr/local", directory) << "the instance's own directory serves";

  // The name becomes part of a registry key, and this one would climb out of "Machines". It is
  // refused with its own code, although a client called alpha exists.
  OXClient bad("../alpha", false, 0);
  EXPECT_EQ(OXClient::kBadClientName, bad.getOSID(&osId, nullptr));
  EXPECT_EQ(OXClient::kBadClientName, bad.getjobResultDirectory(directory, nullptr));
}

}  // namespace
}  // namespace oxtest
