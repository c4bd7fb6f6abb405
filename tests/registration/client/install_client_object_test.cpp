#include <gtest/gtest.h>

#include <vector>

#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::VLClientInfo;

// Shows the object's state to the tests.
class InspectableClient : public OXInstallClient {
 public:
  using OXInstallClient::OXInstallClient;
  int LastResult() const { return lastResult; }
  int CompositionIndex() const { return compositionIndex; }
  bool XmlInitialized() const { return xmlInitialized; }
  void Dirty() {
    lastResult = 7;
    compositionIndex = 0;
    xmlInitialized = true;
    restartRequired = true;
  }
};

class InstallClientObjectTest : public oxtest::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    SetText("Velmor", "sVLHOSTNAME", "velmor.example");
    SetText("Velmor", "sVLCLIENTNAME", "velmor");
  }
  static std::vector<ClientsComposition>* Compositions(ClientSetup& setup) {
    return oxmsg::List<ClientsComposition>(setup, ClientSetup::clientComposition, false);
  }
  static ClientEntity& VelmorEntity(ClientSetup& setup) {
    auto& info = oxmsg::Object<VLClientInfo>(setup, ClientSetup::VelmorInfo, false);
    return oxmsg::Object<ClientEntity>(info, VLClientInfo::VelmorHostInfo, false);
  }
};

TEST_F(InstallClientObjectTest, NewObjectOwnsAnEmptyMessageThatOutlivesIt) {
  ClientSetup* message = nullptr;
  {
    InspectableClient client;
    message = client.GetClientSetup();
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->hasContent());
    EXPECT_EQ(message->namespaceNumber(), 8);
    EXPECT_EQ(message->classNumber(), 8);
    EXPECT_FALSE(client.getIsRestartReqFlag());
    EXPECT_EQ(client.LastResult(), 0);
    EXPECT_FALSE(client.XmlInitialized());
  }
  // Still allocated after the object is gone: the taker frees it.
  const oxmsg::MessagePtr taken(message);
  EXPECT_FALSE(message->hasContent());
}

TEST_F(InstallClientObjectTest, AdoptsTheCallersMessageAndInitResetsStateOnly) {
  auto* message = new ClientSetup();
  const oxmsg::MessagePtr owned(message);
  oxmsg::SetInt(*message, ClientSetup::operationType, 36);
  InspectableClient client(message);
  EXPECT_EQ(client.GetClientSetup(), message);
  client.Dirty();
  client.Init();
  EXPECT_EQ(client.LastResult(), 0);
  EXPECT_FALSE(client.XmlInitialized());
  EXPECT_FALSE(client.getIsRestartReqFlag());
  EXPECT_EQ(client.GetClientSetup(), message);
  EXPECT_EQ(oxmsg::GetInt(*message, ClientSetup::operationType), 36);
}

TEST_F(InstallClientObjectTest, NullMessageGetsANewOne) {
  InspectableClient client(nullptr);
  const oxmsg::MessagePtr owned(client.GetClientSetup());
  ASSERT_NE(owned, nullptr);
}

TEST_F(InstallClientObjectTest, InitializeXmlWritesTheSkeletonOnce) {
  InspectableClient client;
  const oxmsg::MessagePtr owned(client.GetClientSetup());
  ClientSetup& setup = *owned;
  ASSERT_TRUE(client.InitializeXML());
  EXPECT_TRUE(client.XmlInitialized());
  ASSERT_NE(Compositions(setup), nullptr);
  ASSERT_EQ(Compositions(setup)->size(), 1u);
  EXPECT_TRUE(Compositions(setup)->front().getXmlWriteFlag());
  EXPECT_EQ(oxmsg::GetText(VelmorEntity(setup), ClientEntity::hostName), "velmor.example");
  EXPECT_EQ(oxmsg::GetText(VelmorEntity(setup), ClientEntity::clientName), "velmor");
  EXPECT_TRUE(oxmsg::IsSet(setup, ClientSetup::LocaleID));
  EXPECT_EQ(oxmsg::GetInt(setup, ClientSetup::LocaleID), 0);
  EXPECT_EQ(oxmsg::GetInt(setup, ClientSetup::requestType), 1);
  auto& user = oxmsg::Object<OxEntities::UserEntity>(setup, ClientSetup::User, false);
  EXPECT_EQ(oxmsg::GetInt(user, OxEntities::UserEntity::userId), 0);
  EXPECT_EQ(oxmsg::GetText(user, OxEntities::UserEntity::userName), "admin");

  // A second call writes nothing.
  oxmsg::SetInt(setup, ClientSetup::requestType, 5);
  SetText("Velmor", "sVLHOSTNAME", "other.example");
  ASSERT_TRUE(client.InitializeXML());
  EXPECT_EQ(oxmsg::GetInt(setup, ClientSetup::requestType), 5);
  EXPECT_EQ(oxmsg::GetText(VelmorEntity(setup), ClientEntity::hostName), "velmor.example");
  EXPECT_EQ(Compositions(setup)->size(), 1u);

  const std::string log = InstallLog();
  EXPECT_NE(log.find("Initializing client object."), std::string::npos);
  EXPECT_NE(log.find("Successfully initialized client object."), std::string::npos);
}

TEST_F(InstallClientObjectTest, ExistingCompositionsAreKeptAndTheSkeletonRewritten) {
  auto* message = new ClientSetup();
  const oxmsg::MessagePtr owned(message);
  auto* list = oxmsg::List<ClientsComposition>(*message, ClientSetup::clientComposition, true);
  list->resize(2);
  oxmsg::SetInt((*list)[1], ClientsComposition::clientOperationType, 9);
  oxmsg::SetInt(*message, ClientSetup::requestType, 4);
  oxmsg::SetInt(*message, ClientSetup::LocaleID, 1033);
  auto& user = oxmsg::Object<OxEntities::UserEntity>(*message, ClientSetup::User, true);
  oxmsg::SetText(user, OxEntities::UserEntity::userName, "someone");
  oxmsg::SetText(VelmorEntity(*message), ClientEntity::hostName, "old.example");

  InspectableClient client(message);
  ASSERT_TRUE(client.InitializeXML());
  ASSERT_EQ(Compositions(*message)->size(), 2u);
  EXPECT_EQ(oxmsg::GetInt((*Compositions(*message))[1], ClientsComposition::clientOperationType),
            9);
  EXPECT_EQ(oxmsg::GetInt(*message, ClientSetup::requestType), 1);
  EXPECT_EQ(oxmsg::GetInt(*message, ClientSetup::LocaleID), 0);
  EXPECT_EQ(oxmsg::GetText(user, OxEntities::UserEntity::userName), "admin");
  EXPECT_EQ(oxmsg::GetText(VelmorEntity(*message), ClientEntity::hostName), "velmor.example");
}

TEST_F(InstallClientObjectTest, MissingVelmorNamesGiveEmptyTexts) {
  Delete("Velmor", "sVLHOSTNAME");
  Delete("Velmor", "sVLCLIENTNAME");
  InspectableClient client;
  const oxmsg::MessagePtr owned(client.GetClientSetup());
  ASSERT_TRUE(client.InitializeXML());
  EXPECT_EQ(oxmsg::GetText(VelmorEntity(*client.GetClientSetup()), ClientEntity::hostName), "");
  EXPECT_EQ(oxmsg::GetText(VelmorEntity(*client.GetClientSetup()), ClientEntity::clientName), "");
}

TEST_F(InstallClientObjectTest, OsInfoOfThisPlatformIsANoOp) {
  InspectableClient client;
  const oxmsg::MessagePtr owned(client.GetClientSetup());
  EXPECT_TRUE(client.RetrieveClientOSInfo());
  EXPECT_FALSE(client.GetClientSetup()->hasContent());
}

}  // namespace
