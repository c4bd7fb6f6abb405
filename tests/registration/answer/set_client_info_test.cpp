#include <gtest/gtest.h>

#include <string>

#include "platform/rename/OxNameChange.h"
#include "platform/rename/OxNameChangeTestHooks.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/answer/AnswerFixture.h"

namespace {

using namespace oxnamechange::testing;  // NOLINT: the option bits

const long long kUpdateFailed = 0x0400015B;

class SetClientInfoTest : public oxtest::AnswerFixture {
 protected:
  static std::string Velmor(const std::string& attrs) {
    return "<VelmorInfo><VelmorHostInfo " + attrs + "/></VelmorInfo>";
  }
  // The client entity's attributes, the client's and the client properties.
  static std::string Request(const std::string& velmor, const std::string& entity,
                             const std::string& clientAttrs = "", const std::string& props = "",
                             const std::string& inClient = "") {
    return Setup("", velmor + Composition(entity, clientAttrs, "", props, inClient));
  }
  bool Update(const std::string& xml) {
    auto request = Load(xml);
    return client->setClientInfo(request.get());
  }
  static void Fail(const Faults& faults) { SetFaults(faults); }
};

TEST_F(SetClientInfoTest, NullRequestSetsNoReplyError) {
  EXPECT_FALSE(client->setClientInfo(nullptr));
  EXPECT_FALSE(ReplyHasError());
}

TEST_F(SetClientInfoTest, MissingClientInfoFails) {
  for (const std::string& xml :
       {Setup("", ""), Setup("", "<clientComposition/>"),
        Setup("", "<clientComposition><clientInfo><client/></clientInfo></clientComposition>")}) {
    SCOPED_TRACE(xml);
    EXPECT_FALSE(Update(xml));
    EXPECT_EQ(kUpdateFailed, ReplyCode());
  }
}

TEST_F(SetClientInfoTest, PasswordOnlyIsStoredWithoutARestart) {
  const std::string password = EncryptV8("new-secret");
  SetNumber("Oxd", "nCNameChangedTrigger", 4);
  EXPECT_TRUE(Update(Request("", "clientName=\"alpha\"", "clientPassword=\"" + password + "\"")));
  EXPECT_FALSE(client->getIsRestartReqFlag());
  EXPECT_EQ(0, ReplyCode());
  EXPECT_EQ(4u, Number("Oxd", "nCNameChangedTrigger"));
  EXPECT_FALSE(Has("Oxd", "nFwConfigLoaded"));
  OXPlatformInfo registry(kInstance);
  std::string stored;
  registry.getString("Session", "pCntInfo", &stored);
  EXPECT_NE(networkPassword, stored);
  EXPECT_EQ("vl.example", GetText("Velmor", "sVLHOSTNAME"));
}

TEST_F(SetClientInfoTest, VelmorRenamesOnlyWhenStoredAndDifferent) {
  Delete("Velmor", "sVLGUID");
  EXPECT_TRUE(
      Update(Request(Velmor("hostName=\"vl2.example\" vlGUID=\"GUID-NEW\" clientName=\"vl\""),
                     "clientName=\"alpha\"")));
  EXPECT_EQ("vl2.example", GetText("Velmor", "sVLHOSTNAME"));
  EXPECT_FALSE(Has("Velmor", "sVLGUID")) << "nothing stored: no rename";
  EXPECT_EQ("vl", GetText("Velmor", "sVLCLIENTNAME"));
  EXPECT_NE(InstallLog().find("successfully changed VL host name to [vl2.example]"),
            std::string::npos);
  EXPECT_FALSE(client->getIsRestartReqFlag());

  // A refused server option only skips that rename.
  Faults faults;
  faults.refuseVelmor = kDisplayName;
  Fail(faults);
  EXPECT_TRUE(Update(Request(Velmor("clientName=\"vl3\""), "clientName=\"alpha\"")));
  EXPECT_EQ("vl", GetText("Velmor", "sVLCLIENTNAME"));
  Fail(Faults{});
  EXPECT_TRUE(Update(Request(Velmor("clientName=\"vl3\""), "clientName=\"alpha\"")));
  EXPECT_EQ("vl3", GetText("Velmor", "sVLCLIENTNAME"));
}

TEST_F(SetClientInfoTest, FailedVelmorGuidRenameKeepsTheHostRenameAndStops) {
  Faults faults;
  faults.failVelmor = kGUID;
  Fail(faults);
  const std::string password = EncryptV8("new-secret");
  EXPECT_FALSE(Update(Request(Velmor("hostName=\"vl2.example\" vlGUID=\"GUID-NEW\""),
                              "clientName=\"alpha\" newName=\"beta\"",
                              "clientPassword=\"" + password + "\"")));
  EXPECT_EQ(kUpdateFailed, ReplyCode());
  EXPECT_EQ("vl2.example", GetText("Velmor", "sVLHOSTNAME"));
  EXPECT_EQ("GUID-VL", GetText("Velmor", "sVLGUID"));
  EXPECT_STREQ("alpha", OXPlatformInfo(kInstance).getPhysicalMachine());
  EXPECT_EQ(networkPassword, GetText("Session", "pCntInfo"));
  EXPECT_FALSE(client->getIsRestartReqFlag());
  EXPECT_NE(InstallLog().find("Failed to change VL GUID: "), std::string::npos);
}

TEST_F(SetClientInfoTest, ClientRenameRaisesTheTriggerAndAsksForARestart) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha 10.0.0.1\n"));
  EXPECT_TRUE(
      Update(Request("", "clientName=\"alpha\" newName=\"beta\" hostName=\"beta.example\"", "",
                     "<clientProps><jvmSettings jvmMax=\"0\" jvmMin=\"512\"/>"
                     "<WebServer clientName=\"web\"/></clientProps>")));
  EXPECT_TRUE(client->getIsRestartReqFlag());
  EXPECT_EQ(0, ReplyCode());
  EXPECT_STREQ("beta", OXPlatformInfo(kInstance).getPhysicalMachine());
  EXPECT_EQ("beta.example", GetText("Machines/beta", "sHOSTNAME"));
  EXPECT_EQ("beta 10.0.0.1\n", oxtest::ReadFile(home + "/FwConfig.txt"));
  EXPECT_EQ(1u, Number("Oxd", "nCNameChangedTrigger"));
  EXPECT_EQ(0u, Number("Oxd", "nFwConfigLoaded"));
  EXPECT_EQ("512", GetText("WebServer", "nJVMMIN"));
  EXPECT_FALSE(Has("WebServer", "nJVMMAX")) << "a maximum of 0 is not registered";
  EXPECT_EQ("web", GetText("WebServer", "sCLIENTNAME"));

  // Every successful rename counts.
  EXPECT_TRUE(Update(Request("", "clientName=\"beta\" hostName=\"beta2.example\"")));
  EXPECT_EQ(2u, Number("Oxd", "nCNameChangedTrigger"));
}

TEST_F(SetClientInfoTest, RefusedOrFailedClientChangesFailTheUpdate) {
  struct Case {
    const char* name;
    Faults faults;
    const char* log;
  };
  auto refuse = [](unsigned options) {
    Faults faults;
    faults.refuseClient = options;
    return faults;
  };
  Faults failing;
  failing.failClient = kDisplayName;
  const Case cases[] = {
      {"host", refuse(kHostName), "Failed to set host name: "},
      {"display", refuse(kDisplayName), "Failed to set display name: "},
      {"web display", refuse(kWebServerDisplayName), "Failed to set web server display name: "},
      {"web host", refuse(kWebServerHostName), "Failed to set web server host name: "},
      {"jvm max", refuse(kJvmMax), "Failed to set jvmMax value [1024]. Error ["},
      {"jvm min", refuse(kJvmMin), "Failed to set jvmMin value [256]. Error ["},
      {"rename", failing, "Failed to change client name: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Fail(c.faults);
    const auto before = Snapshot();
    EXPECT_FALSE(
        Update(Request("", "clientName=\"alpha\" newName=\"beta\" hostName=\"beta.example\"", "",
                       "<clientProps><jvmSettings jvmMax=\"1024\" jvmMin=\"256\"/>"
                       "<WebServer clientName=\"web\" hostName=\"web.example\"/></clientProps>")));
    EXPECT_EQ(kUpdateFailed, ReplyCode());
    EXPECT_EQ(before, Snapshot()) << "nothing renamed, nothing stored";
    EXPECT_FALSE(client->getIsRestartReqFlag());
    EXPECT_NE(InstallLog().find(c.log), std::string::npos);
  }
}

TEST_F(SetClientInfoTest, JobResultsDirectoryIsStored) {
  EXPECT_TRUE(Update(
      Request("", "clientName=\"alpha\"", "", "", "<jobResultsDirectory path=\"/var/jobs\"/>")));
  EXPECT_EQ("/var/jobs", GetText("Tarvokin", "dJOBRESULTSDIR"));
}

}  // namespace
