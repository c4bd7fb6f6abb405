#include "registration/switch/ManagementServerSwitchCalls.h"

#include "installer_files/FirewallConfigFiles.h"
#include "message/LogModule.h"
#include "platform/firewall/OxFwClient.h"
#include "platform/log/OXSimLog.h"
#include "platform/rename/OxNameChange.h"

namespace oxswitch {
namespace {

SwitchCalls MakeDefaults() {
  SwitchCalls calls;
  // Replaced by the auto-registration driver when the library is loaded.
  calls.sendAsyncRequest = [](long long, bool) {
    OXSimLog log(oxlog::kLogModule);
    log.LogMessage("oxswitch::Calls", -1, "The auto-registration driver is not loaded");
    return -1;
  };
  calls.changeClientNameInFiles = [](const std::string& oldName, const std::string& newName) {
    OxFwClient::changeClientNameInFiles(oldName.c_str(), newName.c_str());
  };
  calls.updateConsoleServerName = [](const std::string& consoleDirectory,
                                     const std::string& newHost) {
    // The server side's rename service, with no client name, for this one call.
    OxNameChange service(true, nullptr);
    return service._updateGUIOEMPropertiesFile(consoleDirectory.c_str(), newHost.c_str());
  };
  calls.updateFirewallConfigFiles = [](const std::string& block) {
    return UpdateFirewallConfigFiles(block);
  };
  calls.getFirewallConfigFile = [](bool remove) { return GetFWConfigFile(remove); };
  return calls;
}

}  // namespace

SwitchCalls& Calls() {
  static SwitchCalls calls = MakeDefaults();
  return calls;
}

}  // namespace oxswitch
