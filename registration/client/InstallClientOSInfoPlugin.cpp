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
  void* library = ::dlopen(oxplugin::PluginPath(kPluginFile).c_str(), RTLD_LAZY);
  if (library == nullptr) {
    simLog.LogMessageV(kRetrieveLabel, -1,
                       "Failed to load hOxPatchUpdateClientLib.dll with Error = %d", errno);
    return;
  }
  errno = 0;
  void* symbol = ::dlsym(library, kEntryName);
  if (symbol == nullptr) {
    simLog.LogMessageV(kRetrieveLabel, -1, "Failed to load fnOxComputeOSInfo with Error = %d",
                       errno);
    return;
  }
  ComputeOSInfoEntry entry = reinterpret_cast<ComputeOSInfoEntry>(symbol);
  if (entry(std::string(OXPI_Focus::getFocus())) == 0) {
    simLog.LogMessage(kRetrieveLabel, -1, "Failed to update OS info in local registry.");
  } else {
    simLog.LogMessage(kRetrieveLabel, 2, "Successfully updated OS info in local registry.");
  }
}
