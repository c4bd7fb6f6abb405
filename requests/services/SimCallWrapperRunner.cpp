#include "requests/services/SimCallWrapperRunner.h"

#include <string>
#include <vector>

#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/sys/OxProcess.h"
#include "requests/services/LauncherErrorText.h"

namespace {

const char kModule[] = "OxInstallClient";
const char kLabel[] = "bool RunSimCallWrapper(const char*, bool)";

}  // namespace

bool RunSimCallWrapper(const char* arguments, bool wait) {
  OXSimLog log(kModule);
  OXPI_Base platform;
  const char* homeDirectory = platform.getHomeDirectory();
  const std::string program =
      std::string(homeDirectory != nullptr ? homeDirectory : ".") + "/SIMCallWrapper";
  const std::string argumentText = arguments != nullptr ? arguments : "";
  const std::string command = program + " " + argumentText;
  log.LogMessageV(kLabel, 2, "Starting command: %s", command.c_str());

  // The program path is one argument whatever it holds; only the caller's
  // text is split.
  std::vector<std::string> argv = OxProcess::SplitCommandLine(argumentText);
  argv.insert(argv.begin(), program);

  std::string errors;
  int result = 0;
  if (wait) {
    result = OxProcess::system(argv, nullptr, &errors, 0, false);
  } else {
    result = OxProcess::StartProcess(nullptr, argv, &errors, 0);
  }
  if (result != 0) {
    const std::string message =
        "Couldn't start \"" + command + "\"" + (wait ? LauncherErrorText(result, errors) : errors);
    log.LogMessage(kLabel, -1, message.c_str());
    return false;
  }
  return true;
}
