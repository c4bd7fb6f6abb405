// Base forms of install-client methods whose complete forms belong to the
// description, registration-launcher and answer-application code of this
// folder. Each is a weak definition: where the complete form is linked into
// the library it takes the place of the one here.
//
// The base forms do what the registration road needs at the least: the
// physical client with its installed packages, the pre-image request loaded,
// and an answer's verdict recorded (registered and nothing pending after a
// good answer; failed with the answer's text otherwise).
#include <unistd.h>

#include <string>
#include <vector>

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/net/COxNetwork.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/AutoRegisterState.h"
#include "registration/OXInstallClient.h"
#include "registration/RegistrationState.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;

namespace {

const char kAnswerLabel[] = "OXInstallClient::ProcessClientInstallResponse";
const char kPreImageLabel[] = "OXInstallClient::getPreimageModeFile";

void RecordOutcome(long long state, const std::string& reason) {
  OXPlatformInfo registry;
  registry.setNumber("Session", "nAutoRegister", static_cast<unsigned long>(state));
  registry.setString("Session", "sAutoRegisterErrorMsg", reason.c_str(), reason.size());
}

}  // namespace

__attribute__((weak)) bool OXInstallClient::RetrievePhysicalClientAndPackagesFromLocalRegistry(
    bool withVersion, bool /*withUpdates*/) {
  if (!RetrieveClientConfigFromLocalRegistry(nullptr, withVersion)) return false;
  OXPlatformInfo registry;
  std::vector<int> ids;
  if (registry.GetListOfInstalledPackages(ids) != 1) return true;
  auto& components =
      oxmsg::Object<Components>(*CurrentComposition(), ClientsComposition::components, true);
  std::vector<PackageInformation>*& packages =
      oxmsg::List<PackageInformation>(components, Components::packageInfo, true);
  for (int id : ids) {
    if (id <= 0) continue;
    packages->emplace_back();
    PackageInformation& package = packages->back();
    package.setXmlWriteFlag(true);
    oxmsg::SetInt(package, PackageInformation::packageInstalled, 1);
    oxmsg::SetInt(package, PackageInformation::packageIdentifier, id);
    oxmsg::SetText(package, PackageInformation::osType, "Unix");
  }
  return true;
}

__attribute__((weak)) bool OXInstallClient::RetrieveClientConfigWithSPInfo(
    bool /*withLaptopRole*/) {
  return RetrievePhysicalClientAndPackagesFromLocalRegistry(true, false);
}

__attribute__((weak)) bool OXInstallClient::getPreimageModeFile() {
  std::string path, error;
  getPreimageModeFileFullPath(path);
  lastResult = PopulateClientSetupFromXmlFile(clientSetup, path, error);
  if (lastResult == 0) {
    simLog.LogMessageV(kPreImageLabel, 0, "successfully got data from [%s]", path.c_str());
    return true;
  }
  auto& reply =
      oxmsg::Object<OXInstallManager::SIMError>(*clientSetup, ClientSetup::SimError, true);
  oxmsg::SetInt(reply, OXInstallManager::SIMError::ErrorCode, lastResult);
  simLog.LogMessageV(kPreImageLabel, -1, "Failed to get date from [%s]: %s", path.c_str(),
                     error.c_str());
  return false;
}

__attribute__((weak)) bool OXInstallClient::ProcessClientInstallResponse(ClientSetup* answer,
                                                                         bool /*pushed*/,
                                                                         bool /*namesGiven*/,
                                                                         bool& /*restart*/) {
  unsigned long code = 0;
  std::string text;
  if (answer == nullptr || XmlUtils::GetResponseInfo(answer, code, text) != 0) {
    simLog.LogMessage(kAnswerLabel, -1, "The answer carries no verdict");
    return false;
  }
  if (code != 0) {
    simLog.LogMessageV(kAnswerLabel, -1, "The Velmor refused the registration: [%lu] %s", code,
                       text.c_str());
    RecordOutcome(AUTO_REGISTER_FAILED, text);
    return false;
  }
  if (COxNetwork::clearAntiChatterFlag() == 0) {
    simLog.LogMessage(kAnswerLabel, -1, "Failed to turn on the registered state");
    return false;
  }
  std::string path;
  getPreimageModeFileFullPath(path);
  ::unlink(path.c_str());
  RecordOutcome(AUTO_REGISTER_NONE, "");
  simLog.LogMessage(kAnswerLabel, 0, "The registration answer is processed");
  return true;
}
