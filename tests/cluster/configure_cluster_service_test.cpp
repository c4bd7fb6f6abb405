/*
 * Checks ConfigureClusterService, which adds the cluster resource for a client without writing the
 * client's registry keys. It returns -1 on the good path as well as on the bad ones, so the first
 * test recognises success by the last utility call and the absent keys, while both expect the
 * length to be reset to 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cluster/ClusterFixture.h"

namespace {

class ConfigureClusterServiceTest : public oxtest::ClusterFixture {};

TEST_F(ConfigureClusterServiceTest, RunsOnlyThePluginStepAndReportsNoServiceName) {
  MakeVeritasNode();
  std::vector<char> buffer(64, 'x');
  int length = static_cast<int>(buffer.size());
  EXPECT_EQ(
      ConfigureClusterService("Instance001", "sqlgrp", "sqlvip.site.local", buffer.data(), &length),
      -1);
  EXPECT_EQ(length, 0);
  // All 64 bytes must be zero, not just the first, so nothing of the 'x' fill is left for the
  // caller to read.
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(buffer.size(), '\0'));
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back(), "ox_vcs_util [add] [sg2] [" + installDir + "] [sqlgrp]");
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp"));
}

TEST_F(ConfigureClusterServiceTest, BadArgumentsAndFailuresGiveMinusOneAndLengthZero) {
  struct Case {
    const char* name;
    const char* focus;
    const char* client;
    const char* host;
    bool failAdd;
  };
  const Case cases[] = {
      {"null focus", nullptr, "sqlgrp", "sqlvip", false},
      {"null client", "Instance001", nullptr, "sqlvip", false},
      {"null host", "Instance001", "sqlgrp", nullptr, false},
      {"blank in the client name", "Instance001", "sql grp", "sqlvip.site.local", false},
      {"resource add fails", "Instance001", "sqlgrp", "sqlvip.site.local", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeVeritasNode();
    Script("ox_vcs_util-add", "", "frozen", c.failAdd ? 1 : 0);
    char buffer[16] = "abc";
    int length = sizeof buffer;
    EXPECT_EQ(ConfigureClusterService(c.focus, c.client, c.host, buffer, &length), -1);
    EXPECT_EQ(length, 0);
  }
  // Both output pointers may be null; with only the buffer null, the length is still reset, here
  // from -5 to 0.
  EXPECT_EQ(ConfigureClusterService("Instance001", "sqlgrp", "h", nullptr, nullptr), -1);
  int negative = -5;
  EXPECT_EQ(
      ConfigureClusterService("Instance001", "sqlgrp", "sqlvip.site.local", nullptr, &negative),
      -1);
  EXPECT_EQ(negative, 0);
}

}  // namespace
