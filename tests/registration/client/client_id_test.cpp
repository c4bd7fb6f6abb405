#include <gtest/gtest.h>

#include <string>

#include "platform/registry/OXClient.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

class ClientIdTest : public oxtest::RegistrationFixture {
 protected:
  unsigned long ClientId() {
    OXInstallClient client;
    const unsigned long id = client.getClientId();
    delete client.GetClientSetup();
    return id;
  }
};

TEST_F(ClientIdTest, IdOfThePhysicalClient) {
  SetText("", "sPhysicalNodeName", "node1");
  SetNumber("Machines/node1", OXClient::kClientIdValue, 1234);
  EXPECT_EQ(ClientId(), 1234u);
}

TEST_F(ClientIdTest, NoPhysicalMachineGivesZeroWithADebugLine) {
  EXPECT_EQ(ClientId(), 0u);
  EXPECT_NE(DebugLog().find("Failed to get the local client name."), std::string::npos);
}

TEST_F(ClientIdTest, NoRecordedIdGivesZeroWithADebugLine) {
  SetText("", "sPhysicalNodeName", "node1");
  EXPECT_EQ(ClientId(), 0u);
  EXPECT_NE(DebugLog().find("Failed to get the local client Id for client: [node1]"),
            std::string::npos);
}

TEST_F(ClientIdTest, ClientObjectResults) {
  SetNumber("Machines/node1", OXClient::kClientIdValue, 7);
  SetText("Machines/broken", OXClient::kClientIdValue, "not a number");
  struct Case {
    const char* name;
    int result;
    unsigned long id;
  };
  for (const Case& c :
       {Case{"node1", OXClient::kSuccess, 7}, Case{"node2", OXClient::kNoClientId, 99},
        Case{"broken", OXClient::kRegistryError, 99}, Case{"", OXClient::kBadClientName, 99},
        Case{"a/b", OXClient::kBadClientName, 99}, Case{"..", OXClient::kBadClientName, 99}}) {
    OXClient client(c.name, false, 0);
    unsigned long id = 99;
    EXPECT_EQ(client.getClientId(id, nullptr), c.result) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_STRNE(OXClient::getErrorString(c.result), "");
  }
}

}  // namespace
