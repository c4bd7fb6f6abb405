// What the management server's description of this client adds to the own
// one, and whether an operating-system description changed.
#include <string>
#include <vector>

#include "message/EntryGuard.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "message/xmlutils/XmlUtils.h"
#include "registration/client/OXInstallClient.h"
#include "utilities/CaseCompare.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;

namespace {

const char kMergeLabel[] =
    "int OXInstallClient::MergeClientConfigs(OXInstallManager::ClientSetup*)";
const char kCompareLabel[] =
    "bool OXInstallClient::CompareOsInformation(App::OperatingSystem, App::OperatingSystem)";

// The texts that tell one operating system from another.
bool SameOs(const App::OperatingSystem& first, const App::OperatingSystem& second) {
  for (const FieldRef* field :
       {&App::OperatingSystem::Type, &App::OperatingSystem::SubType,
        &App::OperatingSystem::PlatformType, &App::OperatingSystem::Version}) {
    if (STRICMP(oxmsg::GetText(first, *field), oxmsg::GetText(second, *field)) != 0) return false;
  }
  return true;
}

}  // namespace

int OXInstallClient::MergeClientConfigs(ClientSetup* description) {
  return oxguard::Guarded(kMergeLabel, -1, [&]() -> int {
    simLog.LogMessage(kMergeLabel, 0,
                      "Merging client configuration retrieved from VL with the one in local "
                      "registry");
    if (description == nullptr || !oxmsg::IsSet(*description, ClientSetup::clientComposition)) {
      simLog.LogMessage(kMergeLabel, -1, "Client composition is missing from XML");
      return -1;
    }
    std::vector<ClientsComposition>* compositions =
        oxmsg::List<ClientsComposition>(*description, ClientSetup::clientComposition, false);
    if (compositions == nullptr || compositions->empty()) {
      simLog.LogMessage(kMergeLabel, -1, "Client list is missing from XML");
      return -1;
    }
    ClientsComposition* theirs =
        compositionIndex < 0 ? nullptr
                             : XmlUtils::GetClientComposition(
                                   description, static_cast<unsigned long>(compositionIndex));
    if (theirs == nullptr || !oxmsg::IsSet(*theirs, ClientsComposition::clientInfo)) {
      simLog.LogMessage(kMergeLabel, -1, "Client/client props are missing in the XML");
      return -1;
    }
    auto& theirInfo =
        oxmsg::Object<App::ClientInfo>(*theirs, ClientsComposition::clientInfo, false);
    if (!oxmsg::IsSet(theirInfo, App::ClientInfo::client) ||
        !oxmsg::IsSet(theirInfo, App::ClientInfo::clientProps)) {
      simLog.LogMessage(kMergeLabel, -1, "Client/client props are missing in the XML");
      return -1;
    }
    auto& theirClient = oxmsg::Object<App::Client>(theirInfo, App::ClientInfo::client, false);
    if (!oxmsg::IsSet(theirClient, App::Client::versionInfo)) {
      simLog.LogMessage(kMergeLabel, -1, "version information is missing in the XML");
      return -1;
    }
    ClientsComposition* own = CurrentComposition();
    if (own == nullptr) {
      simLog.LogMessage(kMergeLabel, -1, "Client composition is missing from XML");
      return -1;
    }

    auto& ownInfo = oxmsg::Object<App::ClientInfo>(*own, ClientsComposition::clientInfo, true);
    auto& ownClient = oxmsg::Object<App::Client>(ownInfo, App::ClientInfo::client, true);
    oxmsg::SetObject(ownClient, App::Client::versionInfo,
                     oxmsg::Object<App::VersionInfo>(theirClient, App::Client::versionInfo, false));
    oxmsg::SetObject(
        ownInfo, App::ClientInfo::clientProps,
        oxmsg::Object<App::ClientProps>(theirInfo, App::ClientInfo::clientProps, false));
    if (oxmsg::IsSet(*own, ClientsComposition::components)) {
      auto& components = oxmsg::Object<Components>(*own, ClientsComposition::components, true);
      std::vector<PackageInformation>* packages =
          oxmsg::List<PackageInformation>(components, Components::packageInfo, false);
      if (packages != nullptr) packages->clear();
    }

    simLog.LogXML(kMergeLabel, ownInfo, 3, 3);
    simLog.LogMessage(kMergeLabel, 0, "Successfully merged client information");
    return 0;
  });
}

bool OXInstallClient::CompareOsInformation(App::OperatingSystem first,
                                           App::OperatingSystem second) {
  if (SameOs(first, second)) {
    simLog.LogMessage(kCompareLabel, 2, "OS information has not changed.");
    return true;
  }
  simLog.LogXML(kCompareLabel, second, 0, 3);
  simLog.LogXML(kCompareLabel, first, 0, 3);
  simLog.LogMessage(kCompareLabel, 2, "OS information has changed.");
  return false;
}
