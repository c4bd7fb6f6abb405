// An instance with a described physical node and helpers to read what the
// install-client object wrote into its message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace oxtest {

class InstalledPackagesFixture : public RegistrationFixture {
 protected:
  using ClientsComposition = OXInstallManager::ClientsComposition;
  using ClientSetup = OXInstallManager::ClientSetup;
  using PackageInformation = OXInstallManager::PackageInformation;

  void SetUp() override {
    RegistrationFixture::SetUp();
    SetText("", "sPhysicalNodeName", "node1");
    SetNumber("Base", "nPLATTYPE", 4);
    client = std::make_unique<OXInstallClient>();
  }
  void TearDown() override {
    if (client) oxmsg::TakeMessage(client->GetClientSetup()).reset();
    client.reset();
    RegistrationFixture::TearDown();
  }

  // Records an installed package of the local instance (or of a client).
  void Install(int id, const std::string& onClient = "") const {
    const std::string key =
        onClient.empty() ? "Installer/Subsystems/" + std::to_string(id)
                         : "Installer/Machines/" + onClient + "/Subsystems/" + std::to_string(id);
    SetText(key.c_str(), "sVERSION", "11.0");
  }

  std::vector<ClientsComposition>* Compositions() const {
    return oxmsg::List<ClientsComposition>(*client->GetClientSetup(),
                                           ClientSetup::clientComposition, false);
  }
  ClientsComposition& Composition() const { return Compositions()->front(); }

  // The package list of the first composition (null when it has none).
  std::vector<PackageInformation>* Packages() const {
    if (Compositions() == nullptr || Compositions()->empty()) return nullptr;
    if (!oxmsg::IsSet(Composition(), ClientsComposition::components)) return nullptr;
    auto& components = oxmsg::Object<OXInstallManager::Components>(
        Composition(), ClientsComposition::components, false);
    return oxmsg::List<PackageInformation>(components, OXInstallManager::Components::packageInfo,
                                           false);
  }
  std::vector<long long> PackageIds() const {
    std::vector<long long> ids;
    if (auto* packages = Packages()) {
      for (PackageInformation& package : *packages) {
        ids.push_back(oxmsg::GetInt(package, PackageInformation::packageIdentifier));
      }
    }
    return ids;
  }

  bool LogHas(const std::string& line) const {
    return InstallLog().find(line) != std::string::npos;
  }

  std::unique_ptr<OXInstallClient> client;
};

}  // namespace oxtest
