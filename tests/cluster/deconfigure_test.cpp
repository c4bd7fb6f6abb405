/*
 * Runs de-configure requests (operation 25) against a clustered client and checks what they leave
 * behind. SetUp first configures client sqlgrp for group sg1, so every test starts with an
 * installed client. State lives in two registry trees, Machines/... for settings and install
 * states and Installer/Machines/... for package records, plus the comma-terminated list in
 * Base/sDeconfiguredClusterGroups. The cluster utilities are scripted, so a test sets their output
 * before the Run that reads it, then compares the registry, the calls, the log and the answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/CatalogueCodes.h"
#include "tests/cluster/ClusterFixture.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;
using oxtest::ClusterRequest;
using oxtest::MessagePtr;

class ClusterDeconfigureTest : public oxtest::ClusterFixture {
 protected:
  // A configured client with five packages on a Veritas node of group sg1.
  void SetUp() override {
    ClusterFixture::SetUp();
    MakeVeritasNode();
    // Scripted before the configure below, which takes the group name from this "name;address"
    // line.
    Script("ox_vcs_util-listSGandIP", "sg1;10.0.0.2\n");
    ClusterRequest configure;
    configure.jobResults = workDir + "/jobs";
    configure.packages = {"1002", "1101", "1301", "1204", "1114"};
    MessagePtr answer;
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body.
    ASSERT_TRUE(Run(configure, &answer));
    ASSERT_EQ(Value("Machines/sqlgrp", "sClusterGroup"), "sg1");
  }

  static ClusterRequest Deconfigure(std::vector<std::string> packages) {
    ClusterRequest spec;
    spec.operation = 25;
    // Must be computed before the move below empties the vector. An empty vector means that the
    // request carries no list at all, which asks for removal of the whole client.
    spec.packageList = !packages.empty();
    spec.packages = std::move(packages);
    return spec;
  }
  static Components& AnswerComponents(ClientSetup& answer) {
    return oxmsg::Object<Components>(Composition(answer), ClientsComposition::components, false);
  }
};

TEST_F(ClusterDeconfigureTest, FewerPackagesThanInstalledRemovesOnlyThose) {
  // An entry of another group, to show that a partial removal neither adds sg1 nor disturbs what
  // is listed.
  SetText("Base", "sDeconfiguredClusterGroups", "sg9,");
  MessagePtr answer;
  ASSERT_TRUE(Run(Deconfigure({"1101", "1204"}), &answer));

  // A removed package keeps its settings key with the state 0, while its record under Installer is
  // deleted.
  EXPECT_EQ(Value("Machines/sqlgrp/FileSystemAgent", "nINSTALL"), "0");
  EXPECT_EQ(Value("Machines/sqlgrp/OracleAgent", "nINSTALL"), "0");
  EXPECT_EQ(Value("Machines/sqlgrp/Base", "nINSTALL"), "1");
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp/Subsystems/1101"));
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp/Subsystems/1204"));
  // OXPbNull was not asked for in SetUp, yet the configured client has a record for it, and a
  // partial removal must keep it.
  for (const char* kept : {"1002", "1301", "1114", "OXPbNull"}) {
    EXPECT_TRUE(KeyExists(std::string("Installer/Machines/sqlgrp/Subsystems/") + kept)) << kept;
  }
  EXPECT_EQ(Value("Machines/sqlgrp", "sHOSTNAME"), "sqlvip.site.local");
  EXPECT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg9,");
  // The resource of sg1 is deleted even though the client itself stays configured.
  EXPECT_EQ(Calls().back(), "ox_vcs_util [delete] [sg1] [" + installDir + "]");

  ClientSetup& reply = *answer;
  EXPECT_EQ(oxmsg::GetInt(reply, ClientSetup::operationType), 6);
  EXPECT_EQ(TopErrorCode(reply), 0);
  auto& components = AnswerComponents(reply);
  // A partial removal leaves this field out instead of setting it to 0.
  EXPECT_FALSE(oxmsg::IsSet(components, Components::uninstallEntireClient));
  auto* packages = oxmsg::List<PackageInformation>(components, Components::packageInfo, false);
  ASSERT_TRUE(packages != nullptr);
  ASSERT_EQ(packages->size(), 2u);
  for (PackageInformation& package : *packages) {
    EXPECT_EQ(oxmsg::GetInt(package, PackageInformation::removePackage), 0);
    // Complements the value check: the answer must carry the 0 explicitly.
    EXPECT_TRUE(oxmsg::IsSet(package, PackageInformation::removePackage));
  }
}

TEST_F(ClusterDeconfigureTest, WholeClientRemovalDeletesBothKeysAndRemembersTheGroup) {
  struct Case {
    const char* name;
    std::vector<std::string> packages;
  };
  // The second list has six ids, and with OXPbNull the client has six package records too. 1003 is
  // not among the configured ones, so the ids need not match for the whole client to go.
  const Case cases[] = {
      {"no package list", {}},
      {"as many packages as installed", {"1002", "1101", "1301", "1204", "1114", "1003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest has already run SetUp once and will run TearDown after the last case, so this
    // order keeps the calls paired. Each case needs a new client because the one before removed
    // it.
    TearDown();
    SetUp();
    SetText("Base", "sDeconfiguredClusterGroups", "sg2,");
    SetText("Machines/other", "sHOSTNAME", "other.site.local");
    MessagePtr answer;
    ASSERT_TRUE(Run(Deconfigure(c.packages), &answer));
    EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
    EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp"));
    // Another client, the physical node and the node's own package record must survive the
    // removal.
    EXPECT_EQ(Value("Machines/other", "sHOSTNAME"), "other.site.local");
    EXPECT_EQ(Value("Machines/node1", "sHOSTNAME"), "node1.site.local");
    EXPECT_EQ(Value("Installer/Subsystems/1002", "nBITS"), "64");
    // The group is appended behind the existing entry, with its own closing comma: "sg2," becomes
    // "sg2,sg1,".
    EXPECT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg2,sg1,");
    auto& components = AnswerComponents(*answer);
    EXPECT_EQ(oxmsg::GetInt(components, Components::uninstallEntireClient), 1);
    auto* packages = oxmsg::List<PackageInformation>(components, Components::packageInfo, false);
    ASSERT_TRUE(packages != nullptr);
    // Without a list the answer names the five configured packages, leaving out OXPbNull; with one
    // it has as many entries as were requested.
    EXPECT_EQ(packages->size(), c.packages.empty() ? 5u : c.packages.size());

    // Removing a client that is gone already succeeds and adds nothing.
    ASSERT_TRUE(Run(Deconfigure({}), &answer));
    EXPECT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg2,sg1,");
  }
}

TEST_F(ClusterDeconfigureTest, ReconfiguringAGroupTakesItOffTheDeconfiguredList) {
  MessagePtr answer;
  SetText("Base", "sDeconfiguredClusterGroups", "sg0,");
  ASSERT_TRUE(Run(Deconfigure({}), &answer));
  ASSERT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg0,sg1,");
  ClusterRequest configure;
  configure.jobResults = workDir + "/jobs";
  ASSERT_TRUE(Run(configure, &answer));
  // Only the entry of the configured group goes: "sg0,sg1," becomes "sg0,".
  EXPECT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg0,");
  EXPECT_EQ(Value("Machines/sqlgrp", "sClusterGroup"), "sg1");
}

// The de-configured list separates its entries with ",": a group name that
// holds one would come back from it as several groups. Such a name is
// refused where the group list brings it in, so it is never configured and
// never listed.
TEST_F(ClusterDeconfigureTest, AGroupNameHoldingACommaNeverReachesTheDeconfiguredList) {
  MessagePtr answer;
  // Removing the client first puts sg1 on the list and clears Machines/sqlgrp, so the later checks
  // show what the refused configure did.
  ASSERT_TRUE(Run(Deconfigure({}), &answer));
  ASSERT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg1,");
  // The address that belonged to sg1 now comes with a name that the list would read back as sg1,
  // evil1 and evil2.
  Script("ox_vcs_util-listSGandIP", "sg0;10.0.0.9\nsg1,evil1,evil2;10.0.0.2\n");
  ClusterRequest configure;
  configure.jobResults = workDir + "/jobs";
  EXPECT_FALSE(Run(configure, &answer));
  EXPECT_EQ(TopErrorCode(*answer), oxcodes::kClusterInitializeFailed);
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
  EXPECT_NE(InstallLog().find("Service group name [sg1,evil1,evil2] holds \",\""),
            std::string::npos)
      << InstallLog();
  // The result is left unchecked, since there is no client to remove; what counts is that the list
  // stays as it was.
  Run(Deconfigure({}), &answer);
  EXPECT_EQ(Value("Base", "sDeconfiguredClusterGroups"), "sg1,");
}

TEST_F(ClusterDeconfigureTest, FailingStepsLeaveTheirCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> packages;
    bool removeBits;
    int deleteStatus;
    long long code;
  };
  const Case cases[] = {
      {"resource delete fails", {"1101"}, false, 1, oxcodes::kClusterResourceRemovalFailed},
      {"partial removal without the base bit width",
       {"1101"},
       true,
       0,
       oxcodes::kClusterRegistryRemovalFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Done after SetUp, so that the removal, not the configure, meets the missing value.
    if (c.removeBits) Delete("Installer/Subsystems/1002", "nBITS");
    // Both cases print the same text, and the exit status decides: 1 fails the delete, while 0
    // makes the text a mere warning, so the second case gets past this step and fails at the
    // registry.
    Script("ox_vcs_util-delete", "", "resource busy", c.deleteStatus);
    MessagePtr answer;
    EXPECT_FALSE(Run(Deconfigure(c.packages), &answer));
    EXPECT_EQ(TopErrorCode(*answer), c.code);
    EXPECT_EQ(ClientErrorCode(*answer), c.code);
    // Nothing is lost: the package record stays for a retry.
    EXPECT_TRUE(KeyExists("Installer/Machines/sqlgrp/Subsystems/1101"));
  }
}

TEST_F(ClusterDeconfigureTest, ResourceDeleteWarningsAreLoggedAndTheRemovalGoesOn) {
  // Text with status 0 counts as a warning, which is logged in brackets and does not stop the
  // removal.
  Script("ox_vcs_util-delete", "", "resource was offline", 0);
  MessagePtr answer;
  ASSERT_TRUE(Run(Deconfigure({}), &answer));
  EXPECT_NE(InstallLog().find("Warnings received during create/delete of the cluster plug-in "
                              "resource. [resource was offline]"),
            std::string::npos);
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
}

TEST_F(ClusterDeconfigureTest, HalfDoneConfigureIsRepairedByASecondOneOrRemoved) {
  // The configure of two more packages stops at the null record: the common
  // values and the install states are written, the records partly.
  ClusterRequest more;
  more.jobResults = workDir + "/jobs";
  more.packages = {"1002", "1208"};
  // Without this value the record of OXPbNull cannot be written, which stops the configure
  // partway.
  Delete("Installer/Subsystems/OXPbNull", "sPKGINFO");
  MessagePtr answer;
  ASSERT_FALSE(Run(more, &answer));
  EXPECT_EQ(TopErrorCode(*answer), oxcodes::kClusterRegistryWriteFailed);
  // The state of the new package is already 1, so the failure came after the install states were
  // written.
  EXPECT_EQ(Value("Machines/sqlgrp/MySQL", "nINSTALL"), "1");

  SetText("Installer/Subsystems/OXPbNull", "sPKGINFO", installDir + "/OXPbNull/pkginfo");
  // The same request is sent again unchanged: a configure must accept the values its failed run
  // left and complete the records.
  ASSERT_TRUE(Run(more, &answer));
  EXPECT_EQ(Value("Installer/Machines/sqlgrp/Subsystems/1208", "sPKGNAME"), "OXPbMySQL");

  ASSERT_TRUE(Run(Deconfigure({}), &answer));
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp"));
}

}  // namespace
