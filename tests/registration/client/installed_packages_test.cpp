// The installed packages in the client description, the package predicates
// and the description drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/registration/client/InstalledPackagesFixture.h"

namespace {

using OXInstallManager::ClientRoles;
using OXInstallManager::ClientsComposition;
using OXInstallManager::PackageInformation;
using OXInstallManager::PatchInformation;

class InstalledPackagesTest : public oxtest::InstalledPackagesFixture {
 protected:
  // A package 1 in the first composition, put there by the caller.
  void PutAgentPackage() const {
    client->InitializeXML();
    auto& components = oxmsg::Object<OXInstallManager::Components>(
        Composition(), ClientsComposition::components, true);
    PackageInformation package;
    oxmsg::SetInt(package, PackageInformation::packageIdentifier, 1);
    oxmsg::List<PackageInformation>(components, OXInstallManager::Components::packageInfo, true)
        ->push_back(package);
  }
  bool LaptopRoleSet() const {
    if (!oxmsg::IsSet(Composition(), ClientsComposition::clientRoles)) return false;
    auto& roles = oxmsg::Object<ClientRoles>(Composition(), ClientsComposition::clientRoles, false);
    return oxmsg::IsSet(roles, ClientRoles::laptopBackupRole) &&
           oxmsg::GetInt(roles, ClientRoles::laptopBackupRole) == 1;
  }
};

TEST_F(InstalledPackagesTest, ListsInstalledPackagesAboveZeroInAscendingOrder) {
  for (int id : {5, 0, 3}) Install(id);
  ASSERT_TRUE(client->RetrievePackageInfoFromLocalRegistry("any-client"));
  EXPECT_EQ(PackageIds(), (std::vector<long long>{3, 5}));
  for (PackageInformation& package : *Packages()) {
    EXPECT_EQ(oxmsg::GetInt(package, PackageInformation::packageInstalled), 1);
    EXPECT_EQ(oxmsg::GetText(package, PackageInformation::osType), "Unix");
  }
  EXPECT_TRUE(LogHas("] 0 Successfully, retrieved client configuration from local registry"));

  // Earlier entries stay: a second read lists every package again.
  ASSERT_TRUE(client->RetrievePackageInfoFromLocalRegistry(nullptr));
  EXPECT_EQ(PackageIds(), (std::vector<long long>{3, 5, 3, 5}));
}

TEST_F(InstalledPackagesTest, MissingPackageListFailsTheReaderAndThePredicates) {
  EXPECT_FALSE(client->RetrievePackageInfoFromLocalRegistry(nullptr));
  EXPECT_TRUE(LogHas("] -1 Failed to get package list from local registry."));
  EXPECT_TRUE(PackageIds().empty());
  EXPECT_FALSE(client->IsPackageInstalled(3));
  EXPECT_FALSE(client->IsPackageInstalledOnVM("vm1", 3));
  // The adder takes the failure for "not installed".
  EXPECT_TRUE(client->AddPackageToTheRequestMessage(3));
  EXPECT_TRUE(PackageIds().empty());
}

TEST_F(InstalledPackagesTest, PredicatesAskTheLocalOrTheNamedClientsList) {
  Install(3);
  Install(7, "vm1");
  struct Case {
    const char* client;  // null: the local instance
    int id;
    bool installed;
  } cases[] = {{nullptr, 3, true}, {nullptr, 7, false}, {"vm1", 7, true}, {"vm1", 3, false}};
  for (const Case& c : cases) {
    const bool answer = c.client == nullptr ? client->IsPackageInstalled(c.id)
                                            : client->IsPackageInstalledOnVM(c.client, c.id);
    EXPECT_EQ(answer, c.installed) << (c.client ? c.client : "local") << " " << c.id;
  }
  EXPECT_TRUE(LogHas("] 2 Checking if package 3 is installed on local client"));
  EXPECT_TRUE(LogHas("] 2 Checking if package 7 is installed on client vm1"));
  EXPECT_TRUE(LogHas("] 0 Package Id 3 found"));
  EXPECT_TRUE(LogHas("] 0 Package Id 7 not found"));
}

TEST_F(InstalledPackagesTest, AddsOnlyAnInstalledPackageToTheRequest) {
  Install(3);
  EXPECT_TRUE(client->AddPackageToTheRequestMessage(9)) << "not installed is no failure";
  EXPECT_TRUE(PackageIds().empty());
  EXPECT_TRUE(LogHas("] 2 Package 9 is not installed. Not including in the request message"));

  ASSERT_TRUE(client->AddPackageToTheRequestMessage(3));
  ASSERT_EQ(PackageIds(), (std::vector<long long>{3}));
  PackageInformation& added = Packages()->front();
  EXPECT_TRUE(added.getXmlWriteFlag());
  EXPECT_EQ(oxmsg::GetText(added, PackageInformation::osType), "Unix");
  EXPECT_FALSE(oxmsg::IsSet(added, PackageInformation::packageInstalled));
  EXPECT_TRUE(LogHas("] 0 Successfully, added the requested pacakge to the request message."));
}

TEST_F(InstalledPackagesTest, AddingWithoutAMessageFailsInsteadOfCrashing) {
  Install(3);
  ClientSetup* owned = client->GetClientSetup();
  client->GetClientSetup() = nullptr;
  EXPECT_FALSE(client->AddPackageToTheRequestMessage(3));
  EXPECT_FALSE(client->IsPackageInstalled(3));
  EXPECT_TRUE(client->RetrieveAgentConfigFromRegistry());
  EXPECT_TRUE(LogHas("] 0 The XML request is not already initialized."));
  client->GetClientSetup() = owned;
}

TEST_F(InstalledPackagesTest, LaptopRoleNeedsTheAgentPackageAndTheRegistryFlag) {
  EXPECT_TRUE(client->RetrieveAgentConfigFromRegistry()) << "no composition: nothing to scan";
  EXPECT_EQ(Compositions(), nullptr);

  SetNumber("FileSystemAgent", "nLaptopAgent", 0);
  PutAgentPackage();
  EXPECT_TRUE(client->RetrieveAgentConfigFromRegistry());
  EXPECT_FALSE(LaptopRoleSet());

  SetNumber("FileSystemAgent", "nLaptopAgent", 1);
  EXPECT_TRUE(client->RetrieveAgentConfigFromRegistry());
  EXPECT_TRUE(LaptopRoleSet());
  EXPECT_TRUE(LogHas("] 2 Turned on laptop flag"));
}

TEST_F(InstalledPackagesTest, FullDescriptionSetsTheLaptopRoleEvenWhenPackagesFail) {
  SetNumber("FileSystemAgent", "nLaptopAgent", 1);
  PutAgentPackage();  // no installed-package list: the package step fails
  EXPECT_FALSE(client->RetrieveClientConfigWithSPInfo(true));
  EXPECT_TRUE(LaptopRoleSet());
  EXPECT_TRUE(
      LogHas("] -1 Failed to retrieve client configuration & package info from local registry"));
  EXPECT_FALSE(oxmsg::IsSet(Composition(), ClientsComposition::patchInformation));
}

TEST_F(InstalledPackagesTest, FullDescriptionAddsTheUpdateInformation) {
  Install(3);
  EXPECT_FALSE(client->RetrieveClientConfigWithSPInfo(false)) << "no full version recorded";
  EXPECT_TRUE(LogHas("] -1 Failed to retrieve client version info from local registry"));

  SetText("Base", "sVERSION", "11.0(BUILD80)");
  EXPECT_TRUE(client->RetrieveClientConfigWithSPInfo(false));
  EXPECT_TRUE(oxmsg::IsSet(Composition(), ClientsComposition::patchInformation));
}

TEST_F(InstalledPackagesTest, PhysicalClientDriverAddsUpdatesOnlyWhenAsked) {
  Install(3);
  SetText("Base", "sVERSION", "11.0");
  ASSERT_TRUE(client->RetrievePhysicalClientAndPackagesFromLocalRegistry(true, false));
  EXPECT_EQ(PackageIds(), (std::vector<long long>{3}));
  EXPECT_FALSE(oxmsg::IsSet(Composition(), ClientsComposition::patchInformation));
  EXPECT_TRUE(LogHas(
      "] 0 Succeeded to retrieve physical client and packages info from the local registry"));

  ASSERT_TRUE(client->RetrievePhysicalClientAndPackagesFromLocalRegistry(false, true));
  EXPECT_TRUE(oxmsg::IsSet(Composition(), ClientsComposition::patchInformation));

  Delete("Base", "sVERSION");
  EXPECT_FALSE(client->RetrievePhysicalClientAndPackagesFromLocalRegistry(false, true));
}

TEST_F(InstalledPackagesTest, AllClientsDriverDescribesEveryListedClientIntoOneComposition) {
  EXPECT_FALSE(client->RetrieveAllClientsAndPackagesFromLocalRegistry());
  EXPECT_TRUE(LogHas("] 0 Failed to get list of clients from regsitry"));

  Install(3);
  SetText("Machines/alpha", "sHOSTNAME", "alpha.example");
  SetText("Machines/beta", "sHOSTNAME", "beta.example");
  SetNumber("Base", "nPLATTYPE", 1 | 4);
  SetText("Base", "sVERSION", "11.0");
  ASSERT_TRUE(client->RetrieveClientConfigWithSPInfo(false));
  ASSERT_EQ(Compositions()->size(), 1u);
  EXPECT_EQ(PackageIds(), (std::vector<long long>{3, 3})) << "once per client";
  EXPECT_TRUE(LogHas("] 0 Getting package information for alpha"));
  EXPECT_TRUE(LogHas("] 0 Getting package information for beta"));
  EXPECT_TRUE(LogHas("] 0 Succeeded to retrieve all clients and packages from the local registry"));
}

}  // namespace
