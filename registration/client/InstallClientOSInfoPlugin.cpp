// The operating-system information refresh through the product's plug-in.
#include "registration/client/InstallClientOSInfoPlugin.h"

#include <dlfcn.h>

#include <cerrno>
#include <string>

#include "platform/registry/OXPI_Focus.h"
#include "platform/sys/OxPluginPath.h"
#include "registration/client/InstallClientLabels.h"

namespace {

const char kPluginFile[] = "OxPatchesUpdateDBClient.dll";
const char kEntryName[] = "fnOxComputeOSInfo";
using ComputeOSInfoEntry = int (*)(std::string instance);

}  // namespace

void RefreshOSInfoThroughPlugin(OXSimLog& simLog) {
  using oxinstallclient::kRetrieveLabel;
  errno = 0;
  // Kept open for the life of the process: the entry may be called again.
  const std::string path = oxplugin::PluginPath(kPluginFile);
  void* library = ::dlopen(path.c_str(), RTLD_LAZY);
  if (library == nullptr) {
    const int error = errno;
    const char* why = ::dlerror();
    simLog.LogMessageV(kRetrieveLabel, -1,
                       "Failed to load hOxPatchUpdateClientLib.dll with Error = %d", error);
    // The line above is the product's; this one says what was tried and why.
    simLog.LogMessageV(kRetrieveLabel, -1,
                       "The operating-system plug-in %s was not loaded: %s; install it in the "
                       "library's private folder or set %s to its folder",
                       path.c_str(), why != nullptr ? why : "no reason given by the loader",
                       oxplugin::kPluginDirVariable);
    return;
  }
  errno = 0;
  void* symbol = ::dlsym(library, kEntryName);
  if (symbol == nullptr) {
    const int error = errno;
    const char* why = ::dlerror();
    simLog.LogMessageV(kRetrieveLabel, -1, "Failed to load fnOxComputeOSInfo with Error = %d",
                       error);
    simLog.LogMessageV(kRetrieveLabel, -1,
                       "The operating-system plug-in %s has no entry %s: %s; install the "
                       "plug-in built with this library",
                       path.c_str(), kEntryName, why != nullptr ? why : "no reason given");
    return;
  }
  ComputeOSInfoEntry entry = reinterpret_cast<ComputeOSInfoEntry>(symbol);
  if (entry(std::string(OXPI_Focus::getFocus())) == 0) {
    simLog.LogMessage(kRetrieveLabel, -1, "Failed to update OS info in local registry.");
  } else {
    simLog.LogMessage(kRetrieveLabel, 2, "Successfully updated OS info in local registry.");
  }
}
