#include "registration/client/SharedInstallLocation.h"

#include <string>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "platform/sys/FXString.h"

namespace {

// True when the number was read and equals 1.
bool FlagIsOne(OXPlatformInfo& registry, const char* name) {
  unsigned long value = 0;
  return registry.getNumber("Installer", name, &value) != 0 && value == 1;
}

}  // namespace

bool GetSILProperties(OXPlatformInfo& registry, OXInstallManager::ClientsComposition* composition) {
  using OXInstallManager::ClientsComposition;
  using OXInstallManager::SILInstall;
  if (composition == nullptr) return true;

  std::string mountPath;
  if (registry.getString("Installer", "sSILMountPath", &mountPath) == 0 || mountPath.empty()) {
    return true;
  }
  std::vector<std::string> pieces;
  // Empty pieces (a trailing or doubled "/") name no folder.
  if (FXString::Split(mountPath, "/", pieces, FXString::kSkipEmpty) == 0 || pieces.empty())
    return true;

  auto& location =
      oxmsg::Object<SILInstall>(*composition, ClientsComposition::sharedInstallLocation, true);
  oxmsg::SetText(location, SILInstall::mountName, pieces.back());
  if (FlagIsOne(registry, "nSILServer")) {
    oxmsg::SetInt(location, SILInstall::silType, kSilTypeServer);
  } else if (FlagIsOne(registry, "nSILClient")) {
    oxmsg::SetInt(location, SILInstall::silType, kSilTypeClient);
  }
  return true;
}
