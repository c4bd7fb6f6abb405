/*
 * Checks how the cluster group configurator maps package ids to names, builds registry keys for
 * its client and answers whether packages are selected. Each test makes its own configurator from
 * the request parsed in SetUp, and the first two fill the package table before using it. Lookups
 * and predicates are checked both by their results and by lines they leave in the install log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/cluster/ClusterFixture.h"

namespace {

using oxtest::MessagePtr;

// The using-declarations name the base's own members, so a value a test puts in packageIds is the
// one the base's methods read.
class InspectableConfigurator : public COXInstallClientConfigureClusterGroup {
 public:
  using COXInstallClientConfigureClusterGroup::clusterClientName;
  using COXInstallClientConfigureClusterGroup::COXInstallClientConfigureClusterGroup;
  using COXInstallClientConfigureClusterGroup::packageIds;
  using COXInstallClientConfigureClusterGroup::packageTable;
};

class ClusterPackageTableTest : public oxtest::ClusterFixture {
 protected:
  void SetUp() override {
    ClusterFixture::SetUp();
    request = Parse("<OXInstallManager_ClientSetup operationType=\"24\"/>");
  }
  // Configurators take the raw pointer; this member outlives them, since they are locals of the
  // test bodies.
  MessagePtr request;
};

TEST_F(ClusterPackageTableTest, TableHoldsFortyRowsInOrderWithTheBrandedOnesInPlace) {
  InspectableConfigurator configurator(request.get());
  configurator.MapPackageIdWithInstallKeyNameAndOXPIName();
  const auto& table = configurator.packageTable;
  ASSERT_EQ(table.size(), 40u);
  std::vector<int> ids;
  std::set<int> unique;
  for (const auto& row : table) {
    ids.push_back(row.first);
    unique.insert(row.first);
    EXPECT_EQ(row.second.second.rfind("OXPb", 0), 0u) << row.first;
    EXPECT_FALSE(row.second.first.empty());
    EXPECT_EQ(row.second.first.find('/'), std::string::npos);
  }
  // A set drops duplicates, so 40 here as well as 40 rows means no id occurs twice.
  EXPECT_EQ(unique.size(), 40u);
  // An id missing from the table gives 40, one past the last index.
  auto position = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_EQ(ids.front(), 1003);
  EXPECT_EQ(ids.back(), 1133);
  EXPECT_EQ(position(1401), position(1114) + 1);
  EXPECT_EQ(position(1104), position(1401) + 1);
  EXPECT_EQ(position(1119), position(1118) + 1);
  EXPECT_EQ(position(1122), position(1119) + 1);
  // With 1133 last at index 39, these two lines pin 1110 to 38 and 1132 to 37.
  EXPECT_EQ(position(1110), position(1132) + 1);
  EXPECT_EQ(position(1133), position(1110) + 1);
}

TEST_F(ClusterPackageTableTest, LookupsGiveTheRowsNamesOrLeaveTheOutputAndLogTheMiss) {
  struct Case {
    int id;
    const char* installKey;
    const char* moduleName;
  };
  // Rows with null names are ids the table must not hold.
  const Case cases[] = {
      {1301, "MediaAgent", "OXPbMA"},
      {1002, "Base", "OXPbBase"},
      {1003, "Base0", "OXPbBase0"},
      {1114, "CDR", "OXPbCDR"},
      {1102, "ProxyHost", "OXPbProxyTVK"},
      {1133, "CDRP", "OXPbCDRP"},
      {702, nullptr, nullptr},
      {0, nullptr, nullptr},
  };
  InspectableConfigurator configurator(request.get());
  configurator.MapPackageIdWithInstallKeyNameAndOXPIName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The marker value shows that a missed lookup returns false without writing to its output.
    std::string installKey = "untouched";
    std::string moduleName = "untouched";
    EXPECT_EQ(configurator.GetInstallKey(c.id, installKey), c.installKey != nullptr);
    EXPECT_EQ(configurator.GetOXPIKeyName(c.id, moduleName), c.moduleName != nullptr);
    EXPECT_EQ(installKey, c.installKey != nullptr ? c.installKey : "untouched");
    EXPECT_EQ(moduleName, c.moduleName != nullptr ? c.moduleName : "untouched");
  }
  const std::string log = InstallLog();
  EXPECT_NE(log.find("Found InstallKey='MediaAgent' for Package Id =1301"), std::string::npos);
  EXPECT_NE(log.find("Found OXPIName='OXPbMA' for Package Id =1301"), std::string::npos);
  EXPECT_NE(log.find("Package Id (=702) not identfied"), std::string::npos);
}

TEST_F(ClusterPackageTableTest, KeysJoinTheClientName) {
  InspectableConfigurator configurator(request.get());
  configurator.clusterClientName = "sqlgrp";
  EXPECT_EQ(configurator.GetClientRegKey(), "~Machines/sqlgrp");
  EXPECT_EQ(configurator.GetClientUnderInstallerRegKey(), "~Installer/Machines/sqlgrp");
  EXPECT_EQ(configurator.GetClientInstallRegKey(), "~Machines/sqlgrp/Install");
}

TEST_F(ClusterPackageTableTest, PackagePredicatesLookAtTheRequestedIdentifiers) {
  InspectableConfigurator configurator(request.get());
  // No ids have been requested yet, which must count as not selected.
  EXPECT_FALSE(configurator.IsMASelected());
  configurator.packageIds = {1002, 1114};
  EXPECT_FALSE(configurator.IsMASelected());
  EXPECT_TRUE(configurator.IsCDRSelected());
  EXPECT_TRUE(configurator.IsPackageSelected(1002));
  EXPECT_FALSE(configurator.IsAnyExchangePackageSelected());
  // Assignment replaces the earlier ids. The same question now gets yes, so the log must hold both
  // the present and the not present line for 1301.
  configurator.packageIds = {1301};
  EXPECT_TRUE(configurator.IsMASelected());
  const std::string log = InstallLog();
  EXPECT_NE(log.find("Package Id 1301 is present."), std::string::npos);
  EXPECT_NE(log.find("Package Id 1301 is not present."), std::string::npos);
}

}  // namespace
