/*
 * Restarts the current instance's services by running the launcher in its home directory, and
 * reports the outcome as an event and a log line. The machine name goes into the event first, then
 * the instance and its home are resolved. The VL platform type returns early, with no run and no
 * event raised. A missing home directory ends in the same failure path as a launcher that failed.
 */
#include "requests/services/ClientServicesRestart.h"

#include <string>
#include <vector>

#include "message/LogModule.h"
#include "platform/log/EvEvent.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxProcess.h"
#include "requests/services/LauncherErrorText.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kLabel[] = "int restartClientServices()";
const char kDefaultInstance[] = "Instance001";

const unsigned long kServicesRestartedEvent = 0x44000119;
const unsigned long kServicesRestartFailedEvent = 0x440001C7;

}  // namespace

int restartClientServices() {
  OXSimLog log(kModule);
  EvEvent event;
  {
    OXPlatformInfo registry;
    const char* machine = registry.getPhysicalMachine();
    event << (machine != nullptr ? machine : "");
  }
  log.LogMessage(kLabel, 0, "Attempting service restart post name change operation");

  const char* focus = OXPI_Focus::getFocus();
  const std::string instance = focus != nullptr && *focus != '\0' ? focus : kDefaultInstance;
  OXPI_Base platform;
  platform.setFocus(instance.c_str());
  const char* homeDirectory = platform.getHomeDirectory();
  const std::string home = homeDirectory != nullptr ? homeDirectory : "";

  if (platform.isPlatformTypeVL() != 0) {
    log.LogMessage(kLabel, 0, "Services will not be started as the platform is a VL.");
    return 0;
  }

  std::string errors;
  // Starts as a failure, so the branch without a home directory, which runs nothing, still reaches
  // the failure path. This value also keeps LauncherErrorText from reporting an exit status.
  int result = OxProcess::kStartFailed;
  if (home.empty()) {
    errors = "The instance " + instance + " has no home directory";
  } else {
    const std::vector<std::string> command = {home + "/Pembro", "-instance", instance, "restart"};
    result = OxProcess::system(command, nullptr, &errors);
  }
  if (result != 0) {
    log.LogMessageV(kLabel, -1, "Failed to start services.Error string [%s]",
                    LauncherErrorText(result, errors).c_str());
    event.CriticalEvent(kServicesRestartFailedEvent, 0, 0);
    return -1;
  }
  event.InfoEvent(kServicesRestartedEvent, 0, 0);
  return 0;
}
