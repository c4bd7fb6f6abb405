#include "registration/ManagementServerSwitchCalls.h"

#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"

namespace oxswitch {
namespace {

const char kLabel[] = "oxswitch::Calls";

void NotAvailable(const char* what) {
  OXSimLog log(oxlog::kLogModule);
  log.LogMessageV(kLabel, 2, "%s is not available here", what);
}

SwitchCalls MakeDefaults() {
  SwitchCalls calls;
  calls.sendAsyncRequest = [](long long, bool) {
    OXSimLog log(oxlog::kLogModule);
    log.LogMessage(kLabel, -1, "The auto-registration driver is not loaded");
    return -1;
  };
  calls.changeClientNameInFiles = [](const std::string&, const std::string&) {
    NotAvailable("The firewall name change");
  };
  calls.updateConsoleServerName = [](const std::string&, const std::string&) {
    NotAvailable("The console name change");
    return 0;
  };
  calls.updateFirewallConfigFiles = [](const std::string&) {
    NotAvailable("The firewall configuration update");
    return false;
  };
  calls.getFirewallConfigFile = [](bool) {
    NotAvailable("The firewall configuration file lookup");
    return false;
  };
  return calls;
}

}  // namespace

SwitchCalls& Calls() {
  // The language makes this initialisation run once, even when threads race for it. Replacing a
  // member afterwards has no such protection, so do it before other threads use the set.
  static SwitchCalls calls = MakeDefaults();
  return calls;
}

}  // namespace oxswitch
