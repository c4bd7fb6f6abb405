// The local registration: the helper's argument list built from the pushed
// request, the helper started without a shell, its old answer removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/registry/OXPI_Focus.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"
#include "tests/support/RegistrationHelperStub.h"

namespace {

using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;
using Arguments = std::vector<std::string>;

const std::string kToken = OX_REGISTRATION_HELPER_TOKEN;

// What a request carries; empty texts and a zero id are left out of it.
struct RequestParts {
  int operation = 35;
  bool withComposition = true;
  std::string clientName = "client1";
  std::string displayName;
  std::string user;
  bool withPassword = true;
  std::string password;  // the encrypted text as it travels
  std::string authCode;
  int takeOverId = 0;
  std::string velmorHost = "velmor.example";
  std::string velmorName;
};

std::string Attribute(const char* name, const std::string& value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '"':
        escaped += "&quot;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      default:
        escaped += c;
    }
  }
  return std::string(" ") + name + "=\"" + escaped + "\"";
}

std::string RequestXml(const RequestParts& p) {
  std::string xml =
      "<OXInstallManager_ClientSetup" + Attribute("operationType", std::to_string(p.operation));
  if (!p.velmorHost.empty()) xml += Attribute("VelmorHostName", p.velmorHost);
  xml += ">";
  if (!p.velmorName.empty()) {
    xml +=
        "<VelmorInfo><VelmorHostInfo" + Attribute("clientName", p.velmorName) + "/></VelmorInfo>";
  }
  if (!p.user.empty()) {
    xml += "<ClientAuthentication><userAccountToLogin" + Attribute("userName", p.user);
    if (p.withPassword) xml += Attribute("password", p.password);
    xml += "/></ClientAuthentication>";
  }
  if (p.withComposition) {
    xml += "<clientComposition><clientInfo><client><clientEntity";
    if (!p.clientName.empty()) xml += Attribute("clientName", p.clientName);
    if (!p.displayName.empty()) xml += Attribute("displayName", p.displayName);
    xml += "/></client></clientInfo>";
    if (p.takeOverId != 0) {
      xml += "<userActivationInfo><reassociateLaptop" +
             Attribute("clientId", std::to_string(p.takeOverId)) + "/></userActivationInfo>";
    }
    xml += "</clientComposition>";
  }
  if (!p.authCode.empty()) {
    xml += "<organizationProperties" + Attribute("authCode", p.authCode) + "/>";
  }
  return xml + "</OXInstallManager_ClientSetup>";
}

class RegistrationLauncherTest : public oxtest::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    ASSERT_EQ(0, ::mkdir((home + "/Temp").c_str(), 0755));
    helper = std::make_unique<oxtest::RegistrationHelperStub>(home);
    ASSERT_TRUE(helper->Installed());
  }

  // Runs the launcher on the request; the reply is kept in reply.
  bool Launch(const RequestParts& parts) {
    ClientSetup request;
    std::string error;
    EXPECT_EQ(0, ConvertStringToClientSetup(RequestXml(parts), &request, error)) << error;
    OXInstallClient client;
    const bool started = client.DoLocalClientRegistration(&request);
    reply.reset(client.GetClientSetup());
    return started;
  }

  Arguments Ran() const {
    Arguments arguments;
    EXPECT_TRUE(helper->WaitForArguments(arguments)) << "the helper did not run";
    return arguments;
  }

  Arguments Head(const std::string& client = "client1",
                 const std::string& velmorHost = "velmor.example") const {
    return {"SIMCallWrapper",
            "-instance",
            "Instance001",
            "-enc",
            kToken,
            "-OpType",
            "1000",
            "-ClientName",
            client,
            "-VLHost",
            velmorHost,
            "-ClientHostName",
            client};
  }
  std::string RegistrationOut() const { return home + "/Temp/nRegistrationOut.xml"; }
  std::string ConfigCheckOut() const { return home + "/Temp/nPreInstallOut.xml"; }

  static Arguments Join(Arguments head, const Arguments& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  }

  std::unique_ptr<oxtest::RegistrationHelperStub> helper;
  std::unique_ptr<ClientSetup> reply;
};

TEST_F(RegistrationLauncherTest, RegistrationWithEveryOptionalValue) {
  RequestParts p;
  p.displayName = "Client One";
  p.user = "CORP\\alice";
  p.password = "V3:enc-password";
  p.authCode = "AUTH-123";  // credentials win: no "-authCode"
  p.takeOverId = 42;
  p.velmorName = "velmor";
  ASSERT_TRUE(Launch(p));
  EXPECT_EQ(Ran(), Join(Head(), {"-displayName", "Client One", "-user", "CORP\\alice", "-password",
                                 "V3:enc-password", "-passwordEncrypted", "-reassociateClientID",
                                 "42", "-VLName", "velmor", "-output", RegistrationOut(),
                                 "-registerme", "-restartservices"}));
  const std::string log = InstallLog();
  EXPECT_NE(log.find("] 2 Display name [Client One] added to arguments."), std::string::npos);
  EXPECT_NE(log.find("] 2 user and password added to arguments."), std::string::npos);
  EXPECT_NE(log.find("] 2 Take over clientId:[42] added to arguments."), std::string::npos);
  EXPECT_NE(log.find("] 0 Launched the process successfully"), std::string::npos);
  EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::SimError)) << "the reply's error is not written";
}

TEST_F(RegistrationLauncherTest, ConfigurationCheckWithAnAuthorizationCodeOnly) {
  RequestParts p;
  p.operation = 1;
  p.authCode = "AUTH-123";
  p.velmorHost = "";
  ASSERT_TRUE(Launch(p));
  EXPECT_EQ(Ran(), Join(Head("client1", ""), {"-authCode", "AUTH-123", "-output", ConfigCheckOut(),
                                              "-ClientConfigCheck"}));
  EXPECT_NE(InstallLog().find("] 2 authcode added to arguments."), std::string::npos);
}

TEST_F(RegistrationLauncherTest, UserWithoutPasswordStillPassesThePasswordOption) {
  for (bool withPasswordField : {true, false}) {
    helper->Reset();
    RequestParts p;
    p.user = "bob";
    p.withPassword = withPasswordField;
    ASSERT_TRUE(Launch(p));
    EXPECT_EQ(Ran(), Join(Head(), {"-user", "bob", "-password", "", "-passwordEncrypted", "-output",
                                   RegistrationOut(), "-registerme", "-restartservices"}));
  }
}

TEST_F(RegistrationLauncherTest, ValuesArriveAsOneArgumentEachWhateverTheyHold) {
  RequestParts p;
  p.clientName = "my \"client\"; touch " + home + "/injected";
  p.displayName = "a b  'c' $(id) `id` | && ;";
  p.user = "user name;x";
  p.password = "pass word\"'";
  p.velmorName = "velmor; rm -rf /";
  ASSERT_TRUE(Launch(p));
  const Arguments ran = Ran();
  EXPECT_EQ(ran, Join(Head(p.clientName),
                      {"-displayName", p.displayName, "-user", p.user, "-password", p.password,
                       "-passwordEncrypted", "-VLName", p.velmorName, "-output", RegistrationOut(),
                       "-registerme", "-restartservices"}));
  EXPECT_TRUE(oxtest::ReadFile(home + "/injected").empty());
}

TEST_F(RegistrationLauncherTest, CompositionWithoutClientNameStartsWithEmptyNames) {
  RequestParts p;
  p.clientName = "";
  p.authCode = "code";
  ASSERT_TRUE(Launch(p));
  EXPECT_EQ(Ran(), Join(Head(""), {"-authCode", "code", "-output", RegistrationOut(), "-registerme",
                                   "-restartservices"}));
}

TEST_F(RegistrationLauncherTest, NoInstanceSetNamesTheDefaultInstance) {
  OXPI_Focus::setFocus("");
  RequestParts p;
  p.authCode = "code";
  ASSERT_TRUE(Launch(p));
  const Arguments ran = Ran();
  ASSERT_GE(ran.size(), 3u);
  EXPECT_EQ(ran[1], "-instance");
  EXPECT_EQ(ran[2], "Instance001");
}

TEST_F(RegistrationLauncherTest, WithoutCredentialsNothingStarts) {
  ASSERT_TRUE(oxtest::WriteFile(RegistrationOut(), "old answer"));
  EXPECT_FALSE(Launch(RequestParts()));
  EXPECT_NE(InstallLog().find("] -1 Input request doesn't contain user credentials."),
            std::string::npos);
  EXPECT_FALSE(helper->HasRun());
  EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::SimError));
  // The old answer was removed before the credentials were looked at.
  EXPECT_TRUE(oxtest::ReadFile(RegistrationOut()).empty());
}

TEST_F(RegistrationLauncherTest, WithoutCompositionTheReplyCarriesCode1) {
  RequestParts p;
  p.withComposition = false;
  p.authCode = "code";
  EXPECT_FALSE(Launch(p));
  auto& error = oxmsg::Object<SIMError>(*reply, ClientSetup::SimError, false);
  EXPECT_EQ(oxmsg::GetInt(error, SIMError::ErrorCode), 1);
  EXPECT_NE(InstallLog().find(
                "] -1 oxsHandleLocalClientRegistration: client name not set for registration"),
            std::string::npos);
  EXPECT_FALSE(helper->HasRun());

  OXInstallClient client;
  const oxmsg::MessagePtr owned(client.GetClientSetup());
  EXPECT_FALSE(client.DoLocalClientRegistration(nullptr));
}

TEST_F(RegistrationLauncherTest, TheOldAnswerIsReplacedByTheHelpersAnswer) {
  ASSERT_TRUE(oxtest::WriteFile(ConfigCheckOut(), "old answer"));
  ASSERT_TRUE(helper->SetAnswer("<OXInstallManager_ClientSetup operationType=\"1\"/>"));
  RequestParts p;
  p.operation = 1;
  p.authCode = "code";
  ASSERT_TRUE(Launch(p));
  Ran();
  EXPECT_EQ(oxtest::ReadFile(ConfigCheckOut()),
            "<OXInstallManager_ClientSetup operationType=\"1\"/>");
}

TEST_F(RegistrationLauncherTest, EachOperationRemovesOnlyItsOwnOldAnswer) {
  struct Case {
    int operation;
    std::string removed;
    std::string kept;
  } cases[] = {{1, ConfigCheckOut(), RegistrationOut()}, {35, RegistrationOut(), ConfigCheckOut()}};
  for (const Case& c : cases) {
    helper->Reset();
    ASSERT_TRUE(oxtest::WriteFile(c.removed, "old answer"));
    ASSERT_TRUE(oxtest::WriteFile(c.kept, "old answer"));
    RequestParts p;
    p.operation = c.operation;
    p.authCode = "code";
    ASSERT_TRUE(Launch(p));
    Ran();  // the helper writes no answer here
    struct stat info {};
    EXPECT_NE(0, ::stat(c.removed.c_str(), &info)) << c.operation << ": " << c.removed;
    EXPECT_EQ(oxtest::ReadFile(c.kept), "old answer") << c.operation << ": " << c.kept;
  }
}

TEST_F(RegistrationLauncherTest, AnOutputThatCannotBeDeletedIsLoggedAndTheLaunchGoesOn) {
  ASSERT_EQ(0, ::mkdir(RegistrationOut().c_str(), 0755));
  RequestParts p;
  p.authCode = "code";
  ASSERT_TRUE(Launch(p));
  Ran();
  EXPECT_NE(InstallLog().find("] -1 Error in deleting outfile [" + RegistrationOut() + "] ["),
            std::string::npos);
}

TEST_F(RegistrationLauncherTest, AMissingHelperFailsWithTheLaunchersReason) {
  ASSERT_EQ(0, ::unlink(helper->Path().c_str()));
  RequestParts p;
  p.authCode = "code";
  EXPECT_FALSE(Launch(p));
  EXPECT_NE(InstallLog().find("] -1 Ret code:["), std::string::npos);
  EXPECT_FALSE(oxmsg::IsSet(*reply, ClientSetup::SimError));
}

TEST_F(RegistrationLauncherTest, WithoutAHomeNothingIsDeletedOrStarted) {
  Delete("Base", "dBASEHOME");
  RequestParts p;
  p.authCode = "code";
  EXPECT_FALSE(Launch(p));
  EXPECT_FALSE(helper->HasRun());
  EXPECT_NE(InstallLog().find("] -1 The home directory of instance [Instance001] is not set"),
            std::string::npos);
}

TEST_F(RegistrationLauncherTest, TheTokenComesFromTheSettingAndNoSecretIsLogged) {
  SetText("Session", "sRegistrationHelperToken", "SiteToken42");
  RequestParts p;
  p.user = "bob";
  p.password = "V3:secret-cipher";
  ASSERT_TRUE(Launch(p));
  const Arguments ran = Ran();
  ASSERT_GE(ran.size(), 5u);
  EXPECT_EQ(ran[4], "SiteToken42");

  helper->Reset();
  p.user = "";
  p.authCode = "AUTH-SECRET";
  ASSERT_TRUE(Launch(p));
  Ran();

  const std::string log = InstallLog();
  EXPECT_NE(log.find("] 0 Starting '" + helper->Path() +
                     "' 'SIMCallWrapper -instance Instance001 -enc ******** -OpType 1000"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("-user bob -password ******** -passwordEncrypted"), std::string::npos);
  EXPECT_NE(log.find("-authCode ******** -output"), std::string::npos);
  for (const std::string& secret : {std::string("SiteToken42"), std::string("V3:secret-cipher"),
                                    std::string("AUTH-SECRET"), kToken}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_EQ(DebugLog().find(secret), std::string::npos) << secret;
  }
}

}  // namespace
