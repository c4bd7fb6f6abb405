// The platform information classes as views over the registry, seeded with
// the values an install description file of a fresh client install holds.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPI_Session.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

class PlatformInfoTest : public RegistryTest {
 protected:
  // Call it from a test body after any checks on an empty registry. A failed ASSERT in here leaves
  // only this helper; the calling test goes on.
  void SeedFreshClient() {
    OXPlatformInfo reg;
    ASSERT_EQ(1, reg.setNumber("Base", "nPLATTYPE", 4));
    ASSERT_EQ(1, reg.setRegString("Base", "sVERSION", "11.0(BUILD80)"));
    ASSERT_EQ(1, reg.setRegString("Base", "dBASEHOME", "/opt/p/Base"));
    ASSERT_EQ(1, reg.setRegString("Base", "dPEMBROHOME", "/opt/p"));
    ASSERT_EQ(1, reg.setNumber("Session", "nOXDPORT", 8600));
    ASSERT_EQ(1, reg.setNumber("Session", "nEVMGRCPORT", 8602));
    ASSERT_EQ(1, reg.setRegString("Session", "dFILEXFERDIR", "/opt/p/Base/Temp"));
    ASSERT_EQ(1, reg.setRegString("Velmor", "sVLHOSTNAME", "vl.example.test"));
    ASSERT_EQ(1, reg.setRegString("Tarvokin", "dHOME", "/opt/p/Tarvokin"));
    ASSERT_EQ(1, reg.setNumber("Tarvokin", "nINSTALL", 1));
    ASSERT_EQ(1, reg.setRegString("", "sPhysicalNodeName", "node1"));
  }
};

TEST_F(PlatformInfoTest, InstanceViews) {
  // With nothing stored, the directories are null but the version is an empty string, so callers
  // must check the directories before using them.
  OXPI_Base empty;
  EXPECT_EQ(nullptr, empty.getHomeDirectory());
  EXPECT_EQ(nullptr, empty.getPembroDirectory());
  EXPECT_EQ(0UL, empty.getPlatformType());
  EXPECT_STREQ("", empty.getVersion());
  SeedFreshClient();
  OXPI_Base base;
  EXPECT_STREQ("/opt/p/Base", base.getHomeDirectory());
  EXPECT_STREQ("/opt/p", base.getPembroDirectory());
  EXPECT_EQ(4UL, base.getPlatformType());
  EXPECT_EQ(0, base.isPlatformTypeVL());
  EXPECT_STREQ("11.0(BUILD80)", base.getVersion());
  // Written through a separate object, yet the existing base must see it on its next call: the
  // type goes from 4 to 5 and isPlatformTypeVL turns nonzero.
  ASSERT_NE(0, OXPlatformInfo("Instance001").setNumber("Base", "nPLATTYPE", 5));
  EXPECT_NE(0, base.isPlatformTypeVL());
  // The focus moves the view to another instance.
  EXPECT_EQ(1, base.setFocus("Instance002"));
  EXPECT_EQ(nullptr, base.getHomeDirectory());
}

TEST_F(PlatformInfoTest, RoleViews) {
  SeedFreshClient();
  OXPI_Pellit client;
  EXPECT_EQ(0, client.invalidOXPlatform());
  // Both class types are 4 here, the same number as the stored nPLATTYPE, so this alone does not
  // tell which source is used; the server and agent checks below do.
  EXPECT_EQ(4UL, client.getClassPIDPlatformType());
  EXPECT_EQ(4UL, client.getClassEnumPlatformType());
  EXPECT_STREQ("/opt/p/Tarvokin", client.getHomeDirectory());
  EXPECT_STREQ("/opt/p", client.getPembroDirectory());
  EXPECT_STREQ("vl.example.test", client.getVelmorHostName());
  EXPECT_EQ(nullptr, client.getVelmorClientName());
  // The focus client name and a null name must both give the nINSTALL of 1 seeded under Tarvokin.
  EXPECT_EQ(1, client.getInstallStatus(OXPI_Focus::getFocusClientName(true), false));
  EXPECT_EQ(1, client.getInstallStatus(nullptr, false));

  OXPI_Velmor server;
  // The stored nPLATTYPE is still 4, so 1 here and 2 for the agent come from the role class and
  // not from the registry.
  EXPECT_EQ(1UL, server.getClassPIDPlatformType());
  EXPECT_EQ(0, server.getInstallStatus("node1", false));
  EXPECT_EQ(nullptr, server.getHomeDirectory());
  OXPI_MediaAgent agent;
  EXPECT_EQ(2UL, agent.getClassPIDPlatformType());
  OXPI_PlatformBase whole;
  EXPECT_STREQ("/opt/p/Base", whole.getHomeDirectory());

  // A cluster client's status lives under its own machine key.
  OXPlatformInfo reg;
  // Tarvokin's own nINSTALL stays 1, so reading 3 shows that the machine's key was used.
  ASSERT_EQ(1, reg.setNumber("Machines/group1/Tarvokin", "nINSTALL", 3));
  EXPECT_EQ(3, client.getInstallStatus("group1", false));

  // The junk shows that a failed lookup still writes to the buffer: it must be left as an empty
  // string.
  char dir[1024] = "junk";
  EXPECT_EQ(0, client.getJobResultsDirectory("node1", dir, sizeof dir));
  EXPECT_STREQ("", dir);
  ASSERT_EQ(1, reg.setRegString("Tarvokin", "dJOBRESULTSDIR", "/jr"));
  ASSERT_EQ(1, client.getJobResultsDirectory("node1", dir, sizeof dir));
  EXPECT_STREQ("/jr", dir);
  // For group1 the directory is stored at the machine's key itself, not in a Tarvokin key below it
  // as nINSTALL is. The name node1, seeded as sPhysicalNodeName, was answered from the plain
  // Tarvokin key.
  ASSERT_EQ(1, reg.setRegString("Machines//group1", "dJOBRESULTSDIR", "/shared/jr"));
  ASSERT_EQ(1, client.getJobResultsDirectory("group1", dir, sizeof dir));
  EXPECT_STREQ("/shared/jr", dir);
}

TEST_F(PlatformInfoTest, UnusablePlatforms) {
  // Nothing is seeded in this test, so the instance has no registry and the error is ENOENT.
  OXPI_Pellit missing;
  EXPECT_NE(0, missing.invalidOXPlatform()) << "no registry for the instance";
  EXPECT_EQ(static_cast<uint64_t>(ENOENT), missing.getLastError());
  OXPI_PlatformBase bad(4);
  // An instance is a directory under the registry root, and "../x" would lead out of it. The
  // refusal must also leave the object invalid with an error set, so that a caller ignoring the
  // result of setFocus still notices.
  EXPECT_EQ(0, bad.setFocus("../x"));
  EXPECT_NE(0, bad.invalidOXPlatform());
  EXPECT_NE(0u, bad.getLastError());
}

TEST_F(PlatformInfoTest, SessionViews) {
  // Made before seeding, so 8400 and 8402 are the built-in defaults. The seeded ports 8600 and
  // 8602 differ from them, which shows later that stored values are used.
  OXPI_Session defaults(0, 1);
  EXPECT_EQ(8400, defaults.getOXDPort());
  EXPECT_EQ(8402, defaults.getEMCPort());
  EXPECT_EQ(0, defaults.IsAntiChatterFlagOn());
  EXPECT_EQ(nullptr, defaults.getFileXferDirectory());
  SeedFreshClient();
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setNumber("~Session", "nChatterFlag", 1));
  OXPI_Session session(0, 1);
  EXPECT_EQ(8600, session.getOXDPort());
  EXPECT_EQ(8602, session.getEMCPort());
  EXPECT_NE(0, session.IsAntiChatterFlagOn());
  EXPECT_STREQ("/opt/p/Base/Temp", session.getFileXferDirectory());
  // The flag under ~Session is still 1, so reading 0 shows that a value under Session wins and
  // that ~Session counts when Session has none.
  ASSERT_EQ(1, reg.setNumber("Session", "nChatterFlag", 0));
  EXPECT_EQ(0, session.IsAntiChatterFlagOn());
}

}  // namespace
}  // namespace oxtest
