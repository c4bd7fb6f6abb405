// Operations 24 and 25 pushed by the Velmor: the receiver runs the cluster
// group configurator over the stand-in cluster utilities and answers with its
// message.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "message/CatalogueCodes.h"
#include "message/messages/AppMessages.h"
#include "message/messages/OxEntitiesMessages.h"
#include "message/xmlutils/XmlUtils.h"
#include "tests/cluster/ClusterFixture.h"
#include "tests/requests/receiver/ReceiverHarness.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::SIMError;

namespace oxtest {
namespace {

class ClusterOperationsTest : public ReceiverHarness {
 protected:
  void SetUp() override {
    ReceiverHarness::SetUp();
    MakeDirectory(home);
    installDir = root + "/pembro";
    MakeDirectory(installDir);
    SetRegistryString("Base", "dBASEHOME", home);
    InstallClusterUtilities(home);
    SeedClusterNode(installDir);
    // The harness's Velmor is not a registered one: the requests name it.
    OXPlatformInfo registry;
    ASSERT_NE(0, registry.delRegField("Velmor", "sVLHOSTNAME"));
    ASSERT_NE(0, registry.delRegField("Velmor", "sVLCLIENTNAME"));
    MakeVeritasNode(home);
  }

  // Looks for the key on disk, since an empty result from Value would not tell a removed key from
  // one that lacks the value.
  bool KeyExists(const std::string& key) const {
    struct stat info {};
    return ::stat((root + "/registry/Instance001/" + key).c_str(), &info) == 0;
  }
  std::string Value(const char* key, const char* name) const {
    OXPlatformInfo registry;
    std::string value;
    registry.getString(key, name, &value);
    return value;
  }
  static long long ErrorCode(ClientSetup& reply) {
    return oxmsg::GetInt(oxmsg::Object<SIMError>(reply, ClientSetup::SimError, false),
                         SIMError::ErrorCode);
  }
  // Reads the first composition only. A reply without a composition or client entity gives an
  // empty name, so the comparison fails without a null access.
  static std::string ClientName(ClientSetup& reply) {
    auto* compositions =
        oxmsg::List<ClientsComposition>(reply, ClientSetup::clientComposition, false);
    if (compositions == nullptr || compositions->empty()) return "";
    OxEntities::ClientEntity* entity = XmlUtils::GetClientEntity(&compositions->front());
    return entity != nullptr ? oxmsg::GetText(*entity, OxEntities::ClientEntity::clientName) : "";
  }

  std::string installDir;
};

TEST_F(ClusterOperationsTest, PushedConfigureAndDeconfigureAreServedAndAnswered) {
  // One receiver and one connection serve all three requests. Their order matters: the deconfigure
  // needs the group that the first request set up.
  StartReceiver();

  ClusterRequest configure;
  configure.jobResults = root + "/jobs";
  ReplyPtr reply = Exchange(configure.Xml());
  ASSERT_NE(nullptr, reply) << LogText();
  EXPECT_EQ(ErrorCode(*reply), 0);
  // The reply does not repeat the pushed operation number: 24 is answered with type 0, and 25
  // further down with type 6.
  EXPECT_EQ(oxmsg::GetInt(*reply, ClientSetup::operationType), 0);
  EXPECT_EQ(ClientName(*reply), "sqlgrp");
  EXPECT_EQ(Value("Machines/sqlgrp", "sClusterGroup"), "sg2");
  EXPECT_EQ(Value("Installer/Machines/sqlgrp/Subsystems/1301", "sPKGNAME"), "OXPbMA");
  struct stat info {};
  // The test never makes this directory itself, so it exists only if the operation created it.
  EXPECT_EQ(::stat(configure.jobResults.c_str(), &info), 0);
  const std::string calls = ReadFile(home + "/calls.log");
  EXPECT_NE(calls.find("ox_vcs_util [add] [sg2] [" + installDir + "] [sqlgrp]"), std::string::npos);
  EXPECT_EQ(1, LogCount("Configure cluster group completed successfully"));

  ClusterRequest bad = configure;
  // The space makes the name unusable. The failure must still be answered and must leave both the
  // connection and the sqlgrp group in place.
  bad.client = "sql grp";
  reply = Exchange(bad.Xml());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ErrorCode(*reply), oxcodes::kClusterInitializeFailed);
  EXPECT_EQ(1, LogCount("Configure cluster group Operation(=24) failed"));

  ClusterRequest deconfigure;
  deconfigure.operation = 25;
  deconfigure.packageList = false;
  reply = Exchange(deconfigure.Xml());
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(ErrorCode(*reply), 0);
  EXPECT_EQ(oxmsg::GetInt(*reply, ClientSetup::operationType), 6);
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp"));
  // Group names are gathered in one value, each followed by a comma.
  EXPECT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg2,");
  EXPECT_EQ(1, LogCount("DeConfigure cluster group operation Completed successfully"));

  pusher.Close();
  // Checked with a time limit here, because the join in TearDown has none and would hang if the
  // receiver missed the hang-up.
  EXPECT_TRUE(ReceiverReturnedWithin(kPeerWaitMs));
}

}  // namespace
}  // namespace oxtest
