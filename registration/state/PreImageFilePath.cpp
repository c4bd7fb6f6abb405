// Where the saved pre-image registration request lies.
#include <string>

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/state/RegistrationState.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kLabel[] = "void getPreimageModeFileFullPath(std::string&)";
const char kDefaultFile[] = "/temp/PreImageModeFile.xml";

// The path the file has when none is recorded.
std::string DefaultPath() {
  OXPI_Base base;
  const char* home = base.getHomeDirectory();
  // Without a recorded home the file lies below the working folder.
  return std::string(home != nullptr ? home : ".") + kDefaultFile;
}

}  // namespace

void getPreimageModeFileFullPath(std::string& path) {
  OXPlatformInfo registry;
  if (registry.getString("Session", "sPreImageFile", &path) != 0) return;

  OXSimLog log(kModule);
  log.LogMessageV(kLabel, -1, "Failed to read preimaged XML file name from Registry: [%d] %s",
                  registry.getLastError(), registry.getLastErrorMsg());
  path = DefaultPath();
}

void oxstate::PreimageModeFilePathQuietly(std::string& path) {
  OXPlatformInfo registry;
  if (registry.getString("Session", "sPreImageFile", &path) == 0) path = DefaultPath();
}
