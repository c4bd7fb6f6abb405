// The client-information operations: time zone, this machine's addresses and
// the saved pre-image request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/sys/CRyIPAddr.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;

class ClientInformationTest : public oxtest::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    client = std::make_unique<OXInstallClient>();
    UseHostName("localhost");
  }
  void TearDown() override {
    CRyIPAddr::SetLocalHostSource({});
    oxmsg::TakeMessage(client->GetClientSetup()).reset();
    RegistrationFixture::TearDown();
  }

  static void UseHostName(const std::string& name) {
    CRyIPAddr::SetLocalHostSource([name](CRyString& out) {
      out = CRyString(name.c_str());
      return CRyError::Success();
    });
  }
  void InstallLister(const std::string& output) const {
    ASSERT_TRUE(
        oxtest::WriteFile(home + "/get_iflist", "#!/bin/sh\nprintf '" + output + "'\n", 0755));
  }
  ClientSetup& Reply() const { return *client->GetClientSetup(); }
  long long ReplyCode() const {
    return oxmsg::GetInt(oxmsg::Object<SIMError>(Reply(), ClientSetup::SimError, false),
                         SIMError::ErrorCode);
  }
  // The IPList of the last composition of the reply.
  std::vector<std::string> Addresses() const {
    auto* compositions =
        oxmsg::List<ClientsComposition>(Reply(), ClientSetup::clientComposition, false);
    EXPECT_TRUE(compositions != nullptr && !compositions->empty());
    if (compositions == nullptr || compositions->empty()) return {};
    auto& info =
        oxmsg::Object<App::ClientInfo>(compositions->back(), ClientsComposition::clientInfo, false);
    auto& entry = oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
    std::vector<std::string>* list = oxmsg::TextList(entry, App::Client::IPList, false);
    return list != nullptr ? *list : std::vector<std::string>();
  }

  std::unique_ptr<OXInstallClient> client;
};

TEST_F(ClientInformationTest, TimeZoneAnswersSuccessOnly) {
  EXPECT_TRUE(client->getClientTimeZoneInfo());
  EXPECT_EQ(ReplyCode(), 0);
  EXPECT_EQ(oxmsg::List<ClientsComposition>(Reply(), ClientSetup::clientComposition, false),
            nullptr);
}

TEST_F(ClientInformationTest, InterfaceListerAddressesInTheirOrder) {
  InstallLister("OK 10.0.0.2\\n\\t10.0.0.1  10.0.0.2 fe80::1\\n");
  ASSERT_TRUE(client->getRemoteIpList());
  EXPECT_EQ(Addresses(), (std::vector<std::string>{"10.0.0.2", "10.0.0.1", "10.0.0.2", "fe80::1"}));
  EXPECT_EQ(ReplyCode(), 0);
}

TEST_F(ClientInformationTest, ListerWithoutAddressesGivesTheHostNamesAddresses) {
  for (const char* output : {"OK\\n", "ERROR 10.0.0.1\\n", "", " \\n"}) {
    InstallLister(output);
    ASSERT_TRUE(client->getRemoteIpList()) << output;
    EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.1"}) << "[" << output << "]";
  }
  auto* compositions =
      oxmsg::List<ClientsComposition>(Reply(), ClientSetup::clientComposition, false);
  EXPECT_EQ(compositions->size(), 4u) << "one composition per call";
}

TEST_F(ClientInformationTest, NoListerAndNoResolvableNameStillAnswers) {
  ASSERT_TRUE(client->getRemoteIpList());
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.1"}) << "no lister program";

  UseHostName("no-such-host.invalid");
  ASSERT_TRUE(client->getRemoteIpList());
  EXPECT_TRUE(Addresses().empty());
  EXPECT_EQ(ReplyCode(), 0);
}

TEST_F(ClientInformationTest, PreimageFileReplacesTheMessage) {
  const std::string path = home + "/preimage.xml";
  SetText("Session", "sPreImageFile", path);
  ASSERT_TRUE(oxtest::WriteFile(
      path,
      "<OXInstallManager_ClientSetup operationType=\"35\">\n"
      "<clientComposition><clientInfo><client><clientEntity clientName=\"pre1\"/>"
      "</client></clientInfo></clientComposition></OXInstallManager_ClientSetup>\n"));
  ASSERT_TRUE(client->getPreimageModeFile());
  EXPECT_EQ(oxmsg::GetInt(Reply(), ClientSetup::operationType), 35);
  EXPECT_NE(InstallLog().find("] 0 successfully got data from [" + path + "]"), std::string::npos);
}

TEST_F(ClientInformationTest, MissingPreimageFileGivesTheLoadersCode) {
  SetText("Session", "sPreImageFile", home + "/missing.xml");
  EXPECT_FALSE(client->getPreimageModeFile());
  EXPECT_EQ(ReplyCode(), -1);
  EXPECT_NE(InstallLog().find("] -1 Failed to get date from [" + home + "/missing.xml]: "),
            std::string::npos);
}

}  // namespace
