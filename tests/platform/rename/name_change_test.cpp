#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/firewall/FirewallNameText.h"
#include "platform/firewall/OxFwClient.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/rename/ConsoleProperties.h"
#include "platform/rename/OxNameChange.h"
#include "platform/rename/OxNameChangeTestHooks.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace oxnamechange::testing;  // NOLINT: the option bits

class NameChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = oxtest::MakeTempDir("oxnameroot");
    base = oxtest::MakeTempDir("oxnamebase");
    logDir = oxtest::MakeTempDir("oxnamelog");
    ::setenv("OX_REGISTRY_ROOT", root.c_str(), 1);
    ::setenv("OX_LOG_DIR", logDir.c_str(), 1);
    OXPI_Focus::setFocus("Instance001");
    Set("Base", "dBASEHOME", base);
    Set("", "sPhysicalNodeName", "alpha");
    Set("Machines/alpha", "sHOSTNAME", "alpha.old");
    Set("Velmor", "sVLHOSTNAME", "vl.old");
    Set("Velmor", "sVLCLIENTNAME", "vlname");
    Set("Velmor", "sVLGUID", "guid-old");
  }
  void TearDown() override {
    SetFaults(Faults{});
    OXPI_Focus::setFocus("");
    ::unsetenv("OX_REGISTRY_ROOT");
    ::unsetenv("OX_LOG_DIR");
  }
  static void Set(const char* key, const char* name, const std::string& value) {
    ASSERT_NE(OXPlatformInfo().setString(key, name, value.data(), value.size()), 0);
  }
  static std::string Get(const char* key, const char* name) {
    std::string value;
    OXPlatformInfo().getString(key, name, &value);
    return value;
  }
  std::string root, base, logDir;
};

TEST_F(NameChangeTest, VelmorRenamesStoreTheNamesAndFollowInTheFirewallFiles) {
  ASSERT_TRUE(oxtest::WriteFile(base + "/FwConfig.txt", "alpha vl.old 8400\nvlname x\n", 0640));
  OxNameChange service(true, "alpha");
  EXPECT_EQ(1, service.setOptHostName("vl.new", nullptr));
  EXPECT_EQ(1, service.setVLGUID("guid-new", nullptr));
  EXPECT_EQ(1, service.setOptDisplayName("vlnew", nullptr));
  EXPECT_TRUE(service.doNameChange(false)) << service.getErrorMsg();
  EXPECT_EQ("vl.new", Get("Velmor", "sVLHOSTNAME"));
  EXPECT_EQ("guid-new", Get("Velmor", "sVLGUID"));
  EXPECT_EQ("vlnew", Get("Velmor", "sVLCLIENTNAME"));
  EXPECT_EQ("alpha vl.new 8400\nvlnew x\n", oxtest::ReadFile(base + "/FwConfig.txt"));
  struct stat info {};
  ASSERT_EQ(0, ::stat((base + "/FwConfig.txt").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 0777) << "the rewrite keeps the file's mode";
}

TEST_F(NameChangeTest, ClientRenameMovesTheClientAndStoresHostAndWebServerValues) {
  OxNameChange service(false, "alpha");
  EXPECT_EQ(1, service.setOptHostName("beta.example", nullptr));
  EXPECT_EQ(1, service.setOptDisplayName("beta", "alpha"));
  EXPECT_EQ(1, service.setOptWebServerNameChange(true));
  EXPECT_EQ(1, service.setOptDisplayName("web", nullptr));
  EXPECT_EQ(1, service.setOptHostName("web.example", nullptr));
  EXPECT_EQ(1, service.setOptJvmMax(2048, 0));
  EXPECT_EQ(1, service.setOptJvmMin(512, 0));
  ASSERT_TRUE(service.doNameChange(false)) << service.getErrorMsg();
  OXPlatformInfo registry;
  EXPECT_STREQ("beta", registry.getPhysicalMachine());
  EXPECT_EQ("beta.example", Get("Machines/beta", "sHOSTNAME"));
  EXPECT_EQ("", Get("Machines/alpha", "sHOSTNAME"));
  EXPECT_EQ("web", Get("WebServer", "sCLIENTNAME"));
  EXPECT_EQ("web.example", Get("WebServer", "sHOSTNAME"));
  EXPECT_EQ("2048", Get("WebServer", "nJVMMAX"));
  EXPECT_EQ("512", Get("WebServer", "nJVMMIN"));
}

TEST_F(NameChangeTest, RefusesWhatCannotBeAName) {
  OxNameChange client(false, "alpha");
  OxNameChange velmor(true, "alpha");
  EXPECT_EQ(0, client.setOptHostName("", nullptr));
  EXPECT_EQ(0, client.setOptHostName(nullptr, nullptr));
  EXPECT_EQ(0, client.setOptDisplayName("two words", nullptr));
  EXPECT_EQ(0, client.setOptDisplayName("line\nbreak", nullptr));
  EXPECT_EQ(0, client.setOptDisplayName("beta", "someone-else"));
  EXPECT_EQ(0, client.setVLGUID("guid", nullptr));
  EXPECT_EQ(0, client.setOptJvmMax(-1, 0));
  EXPECT_EQ(0, velmor.setOptWebServerNameChange(true));
  EXPECT_EQ(0, velmor.setOptJvmMin(512, 0));
  EXPECT_STRNE("", velmor.getErrorMsg());
  EXPECT_TRUE(client.doNameChange(false)) << "nothing was registered";
  EXPECT_STREQ("alpha", OXPlatformInfo().getPhysicalMachine());
}

TEST_F(NameChangeTest, ARenameOntoATakenNameFailsAndChangesNothing) {
  Set("Machines/beta", "sHOSTNAME", "beta.example");
  OxNameChange service(false, "alpha");
  ASSERT_EQ(1, service.setOptDisplayName("beta", nullptr));
  ASSERT_EQ(1, service.setOptHostName("alpha.new", nullptr));
  EXPECT_FALSE(service.doNameChange(false));
  EXPECT_NE(std::string(service.getErrorMsg()).find("beta"), std::string::npos);
  EXPECT_EQ("alpha.old", Get("Machines/alpha", "sHOSTNAME"));
  EXPECT_STREQ("alpha", OXPlatformInfo().getPhysicalMachine());
}

TEST_F(NameChangeTest, FaultsRefuseAndFailOnlyTheChangesNamed) {
  Faults faults;
  faults.refuseClient = kWebServerHostName;
  faults.failVelmor = kGUID;
  SetFaults(faults);

  OxNameChange client(false, "alpha");
  EXPECT_EQ(1, client.setOptHostName("alpha.new", nullptr));
  EXPECT_EQ(1, client.setOptWebServerNameChange(true));
  EXPECT_EQ(0, client.setOptHostName("web.example", nullptr));

  OxNameChange host(true, "alpha");
  ASSERT_EQ(1, host.setOptHostName("vl.new", nullptr));
  EXPECT_TRUE(host.doNameChange(false));
  OxNameChange guid(true, "alpha");
  ASSERT_EQ(1, guid.setVLGUID("guid-new", nullptr));
  EXPECT_FALSE(guid.doNameChange(false));
  EXPECT_STRNE("", guid.getErrorMsg());
  EXPECT_EQ("vl.new", Get("Velmor", "sVLHOSTNAME"));
  EXPECT_EQ("guid-old", Get("Velmor", "sVLGUID"));
}

TEST_F(NameChangeTest, ConsolePropertiesNameTheNewHost) {
  const std::string console = oxtest::MakeTempDir("oxconsole");
  const std::string file = console + "/OEM.properties";
  ASSERT_TRUE(oxtest::WriteFile(file, "# console\nServerName = vl.old\nPort=8401\n", 0600));
  OxNameChange service(true, nullptr);
  EXPECT_NE(0, service._updateGUIOEMPropertiesFile(console.c_str(), "vl.new"));
  EXPECT_EQ("# console\nServerName=vl.new\nPort=8401\n", oxtest::ReadFile(file));

  EXPECT_EQ(0, service._updateGUIOEMPropertiesFile(console.c_str(), "bad\\host"));
  EXPECT_EQ(0, service._updateGUIOEMPropertiesFile(console.c_str(), "two\nlines"));
  Faults faults;
  faults.failConsole = true;
  SetFaults(faults);
  EXPECT_EQ(0, service._updateGUIOEMPropertiesFile(console.c_str(), "vl.other"));
  EXPECT_EQ("# console\nServerName=vl.new\nPort=8401\n", oxtest::ReadFile(file));
  SetFaults(Faults{});
  const std::string empty = oxtest::MakeTempDir("oxconsole");
  EXPECT_EQ(0, service._updateGUIOEMPropertiesFile(empty.c_str(), "vl.new"))
      << "no properties file: nothing is created";
  EXPECT_EQ("", oxtest::ReadFile(empty + "/OEM.properties"));
}

TEST(ConsolePropertiesText, SetsEveryServerLineAndAddsOneWhenMissing) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "ServerName=h\n"},
      {"Port=1", "Port=1\nServerName=h\n"},
      {"ServerName:old\r\nX=1\r\n", "ServerName=h\r\nX=1\r\n"},
      {"#ServerName=old\nServerNameX=1\n", "#ServerName=old\nServerNameX=1\nServerName=h\n"},
      {"  ServerName old\nServerName=again", "ServerName=h\nServerName=h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, oxconsole::WithServerName(c.text, "h")) << c.text;
  }
}

TEST(FirewallNameText, ReplacesWholeWordsOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"alpha host 1\n", "beta host 1\n"},
      {"x\talpha\n alpha2 Alpha alpha", "x\tbeta\n alpha2 Alpha beta"},
      {"alpha\r\nalpha-x alpha", "beta\r\nalpha-x beta"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, oxfw::ReplaceNameWords(c.text, "alpha", "beta")) << c.text;
  }
  EXPECT_EQ("a b", oxfw::ReplaceNameWords("a b", "", "x"));
}

TEST_F(NameChangeTest, FirewallClientRewritesEveryFileThatHoldsTheName) {
  ASSERT_TRUE(oxtest::WriteFile(base + "/FwConfig.txt", "alpha a\n"));
  ASSERT_TRUE(oxtest::WriteFile(base + "/FwConfigInstall.txt", "b alpha\n"));
  ASSERT_TRUE(oxtest::WriteFile(base + "/FWConfig.txt", "nothing here\n"));
  EXPECT_TRUE(OxFwClient::changeLocalClientNameInFiles("alpha", "beta"));
  EXPECT_EQ("beta a\n", oxtest::ReadFile(base + "/FwConfig.txt"));
  EXPECT_EQ("b beta\n", oxtest::ReadFile(base + "/FwConfigInstall.txt"));
  EXPECT_EQ("nothing here\n", oxtest::ReadFile(base + "/FWConfig.txt"));

  EXPECT_FALSE(OxFwClient::changeClientNameInFiles("beta", ""));
  EXPECT_FALSE(OxFwClient::changeClientNameInFiles(nullptr, "x"));
  EXPECT_FALSE(OxFwClient::changeClientNameInFiles("beta", "two words"));
  EXPECT_EQ("beta a\n", oxtest::ReadFile(base + "/FwConfig.txt"));
}

TEST_F(NameChangeTest, FirewallClientWithoutBaseDirectoryChangesNothing) {
  ASSERT_NE(0, OXPlatformInfo().delRegField("Base", "dBASEHOME"));
  EXPECT_FALSE(OxFwClient::changeClientNameInFiles("alpha", "beta"));
}

}  // namespace
