#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::SILInstall;

class ClientDescriptionTest : public oxtest::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    SetText("", "sPhysicalNodeName", "node1");
    SetText("Machines/node1", "sHOSTNAME", "node1.example");
    SetText("Machines/node1", "sGUID", "guid-node1");
    SetText("Machines/node1", "dJOBRESULTSDIR", "/var/jobs/node1");
    SetText("Machines/vclient", "sGUID", "guid-vclient");
    SetText("Velmor", "sVLHOSTNAME", "velmor.example");
    SetText("Base", "dPEMBROHOME", "/opt/pembro");
    SetText("Base", "sNewBinarySetName", "set-42");
    SetNumber("Base", "lBINARYSETID", 42);
    SetNumber("Base", "nPLATTYPE", 4);
    SetNumber("Session", "nOXDPORT", 8600);
    SetNumber("Session", "nEVMGRCPORT", 8602);
    v8Password = EncryptV8("net-secret");
    SetText("Session", "pCntInfo", v8Password);
    // Built once the instance is set up: the log folder is read at construction.
    owned = std::make_unique<OXInstallClient>();
  }
  void TearDown() override {
    if (owned) oxmsg::TakeMessage(owned->GetClientSetup()).reset();
    RegistrationFixture::TearDown();
  }

  ClientsComposition& Composition() {
    return oxmsg::List<ClientsComposition>(*owned->GetClientSetup(), ClientSetup::clientComposition,
                                           false)
        ->front();
  }
  App::ClientInfo& Info() {
    return oxmsg::Object<App::ClientInfo>(Composition(), ClientsComposition::clientInfo, false);
  }
  App::Client& Client() {
    return oxmsg::Object<App::Client>(Info(), App::ClientInfo::client, false);
  }
  App::ClientProps& Props() {
    return oxmsg::Object<App::ClientProps>(Info(), App::ClientInfo::clientProps, false);
  }
  ClientEntity& Entity() {
    return oxmsg::Object<ClientEntity>(Client(), App::Client::clientEntity, false);
  }
  std::vector<ClientEntity>* PhysicalMachines() {
    return oxmsg::List<ClientEntity>(Info(), App::ClientInfo::associatedPhysicalMachines, false);
  }

  // The V3 text in a message, deciphered.
  static std::string Plain(const std::string& v3) {
    std::string plain;
    EXPECT_EQ(UtilDecrypt(v3.c_str(), plain), 0) << v3;
    return plain;
  }

  std::unique_ptr<OXInstallClient> owned;
  std::string v8Password;
};

TEST_F(ClientDescriptionTest, DescribesThePhysicalNode) {
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry(nullptr, false));

  EXPECT_TRUE(Info().getXmlWriteFlag());
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::clientName), "node1");
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::hostName), "node1.example");
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::GUID), "guid-node1");
  EXPECT_EQ(Plain(oxmsg::GetText(Client(), App::Client::clientPassword)), "net-secret");
  EXPECT_EQ(oxmsg::GetText(Props(), App::ClientProps::newBinarySetName), "set-42");
  auto& jobs = oxmsg::Object<App::FilePath>(Client(), App::Client::jobResultsDirectory, false);
  EXPECT_EQ(oxmsg::GetText(jobs, App::FilePath::path), "/var/jobs/node1");
  EXPECT_EQ(oxmsg::GetInt(Client(), App::Client::oxdPort), 8600);
  EXPECT_EQ(oxmsg::GetInt(Client(), App::Client::evmgrcPort), 8602);
  EXPECT_EQ(oxmsg::GetText(Client(), App::Client::installDirectory), "/opt/pembro");
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::halvornName), "velmor.example");
  EXPECT_FALSE(oxmsg::IsSet(Client(), App::Client::versionInfo));
  EXPECT_FALSE(oxmsg::IsSet(Props(), App::ClientProps::byteOrder));
  EXPECT_EQ(oxmsg::GetInt(Props(), App::ClientProps::BinarySetID), 42);
  EXPECT_FALSE(oxmsg::IsSet(Props(), App::ClientProps::IsVirtualClient));
  EXPECT_EQ(PhysicalMachines(), nullptr);
  auto& os = oxmsg::Object<App::OperatingSystem>(Client(), App::Client::osInfo, false);
  EXPECT_EQ(oxmsg::GetText(os, App::OperatingSystem::Type), "Unix");
  EXPECT_FALSE(oxmsg::IsSet(Composition(), ClientsComposition::sharedInstallLocation));

  // The milestones in order, the whole message in between, no clear password.
  const std::string log = InstallLog();
  const size_t start = log.find("Retrieving client configuration from local registry");
  const size_t xml = log.find("<OXInstallManager_ClientSetup", start);
  const size_t done = log.find("Successfully, retrieved client configuration from local registry");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(xml, std::string::npos);
  ASSERT_NE(done, std::string::npos);
  EXPECT_LT(start, xml);
  EXPECT_LT(xml, done);
  EXPECT_EQ(log.find(oxmsg::GetText(Client(), App::Client::clientPassword)), std::string::npos);
  EXPECT_EQ(log.find("net-secret"), std::string::npos);
}

TEST_F(ClientDescriptionTest, NamedClientOnAClientMachineIsVirtualWithItsPhysicalNode) {
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry("vclient", true));
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::clientName), "vclient");
  // No host name recorded: the client name serves.
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::hostName), "vclient");
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::GUID), "guid-vclient");
  EXPECT_EQ(oxmsg::GetInt(Props(), App::ClientProps::IsVirtualClient), 1);
  ASSERT_NE(PhysicalMachines(), nullptr);
  ASSERT_EQ(PhysicalMachines()->size(), 1u);
  EXPECT_EQ(oxmsg::GetText(PhysicalMachines()->front(), ClientEntity::clientName), "node1");
  EXPECT_EQ(oxmsg::GetText(PhysicalMachines()->front(), ClientEntity::hostName), "node1.example");
  // Job results fall back to the client role's folder.
  auto& jobs = oxmsg::Object<App::FilePath>(Client(), App::Client::jobResultsDirectory, false);
  EXPECT_EQ(oxmsg::GetText(jobs, App::FilePath::path), "");
}

TEST_F(ClientDescriptionTest, NamedClientOnTheVelmorNamesThePhysicalNodeOnly) {
  SetNumber("Base", "nPLATTYPE", 1 | 4);
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry("vclient", false));
  ASSERT_NE(PhysicalMachines(), nullptr);
  ASSERT_EQ(PhysicalMachines()->size(), 1u);
  EXPECT_EQ(oxmsg::GetText(PhysicalMachines()->front(), ClientEntity::clientName), "node1");
  EXPECT_FALSE(oxmsg::IsSet(PhysicalMachines()->front(), ClientEntity::hostName));
}

TEST_F(ClientDescriptionTest, NameDifferingOnlyInCaseIsNotVirtual) {
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry("NODE1", false));
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::clientName), "NODE1");
  EXPECT_FALSE(oxmsg::IsSet(Props(), App::ClientProps::IsVirtualClient));
  EXPECT_EQ(PhysicalMachines(), nullptr);
}

TEST_F(ClientDescriptionTest, MissingHostNameAndEmptyGuid) {
  Delete("Machines/node1", "sHOSTNAME");
  SetText("Machines/node1", "sGUID", "");
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry(nullptr, false));
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::hostName), "node1");
  EXPECT_FALSE(oxmsg::IsSet(Entity(), ClientEntity::GUID));
}

TEST_F(ClientDescriptionTest, WithVersionGivesTheProductVersionAndByteOrder) {
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry(nullptr, true));
  auto& version = oxmsg::Object<App::VersionInfo>(Client(), App::Client::versionInfo, false);
  EXPECT_EQ(oxmsg::GetText(version, App::VersionInfo::buildName), "BUILD80");
  auto& release =
      oxmsg::Object<OxEntities::ReleaseEntity>(version, App::VersionInfo::releaseEntity, false);
  EXPECT_EQ(oxmsg::GetText(release, OxEntities::ReleaseEntity::ReleaseString), "11.0");
  const unsigned int one = 1;
  const bool little = *reinterpret_cast<const unsigned char*>(&one) != 0;
  EXPECT_EQ(oxmsg::GetText(Props(), App::ClientProps::byteOrder),
            little ? "Little-endian" : "Big-endian");
}

TEST_F(ClientDescriptionTest, MissingValuesLeaveFieldsUnsetAndFailuresGoOn) {
  Delete("Base", "sNewBinarySetName");
  Delete("Base", "dPEMBROHOME");
  Delete("Velmor", "sVLHOSTNAME");
  ::setenv("OX_DETECT_SCRIPT_PRIMARY", (home + "/no-detect").c_str(), 1);
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry(nullptr, false));
  EXPECT_FALSE(oxmsg::IsSet(Props(), App::ClientProps::newBinarySetName));
  EXPECT_FALSE(oxmsg::IsSet(Client(), App::Client::installDirectory));
  EXPECT_EQ(oxmsg::GetText(Entity(), ClientEntity::halvornName), "");
  EXPECT_FALSE(oxmsg::IsSet(Client(), App::Client::osInfo));
  EXPECT_NE(InstallLog().find("Failed to get local OS information"), std::string::npos);
}

TEST_F(ClientDescriptionTest, PasswordTheConverterRejectsIsPassedOnAsStored) {
  SetText("Session", "pCntInfo", "not-an-encrypted-text");
  std::string password;
  EXPECT_TRUE(owned->GetClientPasswordFromRegistry(password));
  EXPECT_EQ(password, "not-an-encrypted-text");
  EXPECT_NE(InstallLog().find("Failed to convert client password from V8 to V3: ["),
            std::string::npos);
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry(nullptr, false));
  EXPECT_EQ(oxmsg::GetText(Client(), App::Client::clientPassword), "not-an-encrypted-text");
}

TEST_F(ClientDescriptionTest, DescribesTheCompositionItWasGiven) {
  auto* message = new ClientSetup();
  const oxmsg::MessagePtr owned(message);
  oxmsg::List<ClientsComposition>(*message, ClientSetup::clientComposition, true)->resize(1);
  OXInstallClient adopted(message);
  ASSERT_TRUE(adopted.RetrieveClientConfigFromLocalRegistry(nullptr, false));
  auto* list = oxmsg::List<ClientsComposition>(*message, ClientSetup::clientComposition, false);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_TRUE(oxmsg::IsSet(list->front(), ClientsComposition::clientInfo));
}

struct SilCase {
  const char* mountPath;  // null: not recorded
  int server;             // -1: not recorded
  int clientFlag;
  const char* mountName;  // null: no shared install location
  long long silType;      // 0: unset
};

class SharedInstallLocationTest : public ClientDescriptionTest,
                                  public ::testing::WithParamInterface<SilCase> {};

TEST_P(SharedInstallLocationTest, FromTheInstallerValues) {
  const SilCase& c = GetParam();
  if (c.mountPath != nullptr) SetText("Installer", "sSILMountPath", c.mountPath);
  if (c.server >= 0) SetNumber("Installer", "nSILServer", c.server);
  if (c.clientFlag >= 0) SetNumber("Installer", "nSILClient", c.clientFlag);
  ASSERT_TRUE(owned->RetrieveClientConfigFromLocalRegistry(nullptr, false));
  if (c.mountName == nullptr) {
    EXPECT_FALSE(oxmsg::IsSet(Composition(), ClientsComposition::sharedInstallLocation));
    return;
  }
  auto& sil =
      oxmsg::Object<SILInstall>(Composition(), ClientsComposition::sharedInstallLocation, false);
  EXPECT_EQ(oxmsg::GetText(sil, SILInstall::mountName), c.mountName);
  if (c.silType == 0) {
    EXPECT_FALSE(oxmsg::IsSet(sil, SILInstall::silType));
  } else {
    EXPECT_EQ(oxmsg::GetInt(sil, SILInstall::silType), c.silType);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedInstallLocationTest,
                         ::testing::Values(SilCase{nullptr, 1, 1, nullptr, 0},
                                           SilCase{"", 1, -1, nullptr, 0},
                                           SilCase{"/", 1, -1, nullptr, 0},
                                           SilCase{"/opt/shared/mount", 1, 1, "mount", 1},
                                           SilCase{"/opt/shared/mount", 0, 1, "mount", 2},
                                           SilCase{"/opt/shared/mount", -1, 1, "mount", 2},
                                           SilCase{"/opt/shared/mount", 2, 0, "mount", 0},
                                           SilCase{"/opt/shared/mount", -1, -1, "mount", 0},
                                           SilCase{"/opt/shared/mount/", -1, -1, "mount", 0},
                                           SilCase{"mount", 1, -1, "mount", 1}));

}  // namespace
