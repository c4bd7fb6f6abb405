// The management-server switch: stored Velmor names, firewall refresh and the
// hand-over of a move to the auto-registration driver.
#include "registration/switch/ManagementServerSwitch.h"

#include <strings.h>

#include <string>

#include "message/LogModule.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ManagementServerSwitchCalls.h"

using OXInstallManager::ClientSetup;

namespace {

const char kLabel[] =
    "int NeedToRegisterToDifferentVL(OXInstallManager::ClientSetup*, long unsigned int)";
const char kClearLabel[] = "bool ClearVLConnectionInfo()";
const char kUnassigned[] = "@@VELMOR@@";
const char kClientNameMark[] = "#ClientName#";

bool Store(OXPlatformInfo& registry, const char* name, const std::string& value) {
  return registry.setString("Velmor", name, value.c_str(), value.size()) != 0;
}

// Every "#ClientName#" of block, left to right, becomes clientName; the
// inserted text is not searched again.
std::string WithClientName(const std::string& block, const std::string& clientName) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = block.find(kClientNameMark); at != std::string::npos;
       at = block.find(kClientNameMark, from)) {
    out.append(block, from, at - from);
    out += clientName;
    from = at + sizeof kClientNameMark - 1;
  }
  out.append(block, from, std::string::npos);
  return out;
}

// The Velmor's client name.
void UpdateVelmorClientName(ClientSetup* message, OXPlatformInfo& registry, OXSimLog& log,
                            int& status, bool& placeholder) {
  std::string name;
  if (XmlUtils::GetVLClientName(message, name) != 0 || name.empty()) return;
  std::string stored;
  registry.getString("Velmor", "sVLCLIENTNAME", &stored);
  if (stored == name) {
    log.LogMessageV(kLabel, 2, "No need to update VL name [%s]", name.c_str());
    return;
  }
  placeholder = stored == kUnassigned;
  if (Store(registry, "sVLCLIENTNAME", name)) {
    oxswitch::Calls().changeClientNameInFiles(stored, name);
    log.LogMessageV(kLabel, 0, "VL name is updated to [%s] from [%s]", name.c_str(),
                    stored.c_str());
  } else {
    log.LogMessageV(kLabel, -1, "Failed to update VL name to [%s]", name.c_str());
    status = -1;
  }
}

// The console's properties file names the new host; never changes a result.
void UpdateConsole(OXPlatformInfo& registry, OXSimLog& log, const std::string& host) {
  std::string console;
  if (registry.getString("JavaGUI", "dHOME", &console) == 0) {
    log.LogMessage(kLabel, 2, "Failed to get javaGUIPath");
  } else if (console.empty()) {
    log.LogMessage(kLabel, 2, "javaGUIPath is empty");
  } else if (oxswitch::Calls().updateConsoleServerName(console, host) != 0) {
    log.LogMessageV(kLabel, 0,
                    "Console server name is updated to [%s] in OEM.properties file located at "
                    "path : [%s]",
                    host.c_str(), console.c_str());
  } else {
    log.LogMessageV(kLabel, -1,
                    "Failed to update Console server name to [%s] in OEM.properties file "
                    "located at path : [%s]",
                    host.c_str(), console.c_str());
  }
}

// The Velmor's host name.
void UpdateVelmorHostName(ClientSetup* message, OXPlatformInfo& registry, OXSimLog& log,
                          int& status, bool& placeholder) {
  std::string host, stored;
  if (XmlUtils::GetVLHostName(message, host) != 0 ||
      registry.getString("Velmor", "sVLHOSTNAME", &stored) == 0 ||
      ::strcasecmp(host.c_str(), stored.c_str()) == 0) {
    log.LogMessage(kLabel, 2, "No need to update VL host name");
    status = 1;
    return;
  }
  if (stored == kUnassigned) placeholder = true;
  if (!Store(registry, "sVLHOSTNAME", host)) {
    log.LogMessageV(kLabel, -1, "Failed to update VL host name to [%s]", host.c_str());
    status = -1;
    return;
  }
  oxswitch::Calls().changeClientNameInFiles(stored, host);
  log.LogMessageV(kLabel, 0, "VL host name is updated to [%s] from [%s]", host.c_str(),
                  stored.c_str());
  UpdateConsole(registry, log, host);
}

// The message becomes the pre-image request, readable by its
// owner only (it describes this client to the new Velmor).
int SavePreImageRequest(ClientSetup* message, OXSimLog& log) {
  oxmsg::SetInt(*message, ClientSetup::operationType, OXInstallManager::SIM_OP_CLIENT_CONFIG);
  std::string xml;
  if (message->serialize(xml, false) != 0) {
    log.LogMessage(kLabel, -1, "Failed to serialize XML data");
    return -1;
  }
  std::string path, why;
  getPreimageModeFileFullPath(path);
  if (!oxfile::ReplaceFileAtomically(path, xml, 0600, &why)) {
    log.LogMessageV(kLabel, -1, "Failed to open file [%s]", path.c_str());
    log.LogMessageV(kLabel, 2, "%s", why.c_str());
    return -1;
  }
  return 0;
}

int MoveToNewVelmor(ClientSetup* message, unsigned long flags, OXSimLog& log) {
  if (SavePreImageRequest(message, log) != 0) return -1;
  std::string block;
  if (XmlUtils::GetiFirewallConfigBlock(message, block) == 0) {
    std::string clientName;
    XmlUtils::GetClientName(message, 0, clientName);
    if (!oxswitch::Calls().updateFirewallConfigFiles(WithClientName(block, clientName))) return -1;
  }
  const bool reregister = (flags & NEED_REGISTER_REREGISTER) != 0;
  if ((flags & NEED_REGISTER_SEND_REQUEST) == 0 && !reregister) return 0;
  return oxswitch::Calls().sendAsyncRequest(AUTO_REGISTER_PREIMAGE, reregister) == 0 ? 0 : -1;
}

int RefreshFirewallOnly(ClientSetup* message, int status, OXSimLog& log) {
  std::string block;
  if (XmlUtils::GetiFirewallConfigBlock(message, block) == 0 && !block.empty()) {
    if (!oxswitch::Calls().updateFirewallConfigFiles(block)) {
      log.LogMessageV(kLabel, -1, "Failed to reload FW config files with %s", block.c_str());
      status = -20;
    } else {
      log.LogMessageV(kLabel, 0, "FWConfig has been updated with [%s]", block.c_str());
      status = 2;
    }
  }
  return status == 1 ? 0 : status;
}

}  // namespace

int NeedToRegisterToDifferentVL(ClientSetup* message, unsigned long flags) {
  OXSimLog log(oxlog::kLogModule);
  OXPlatformInfo registry;
  int status = 0;
  bool placeholder = false;
  UpdateVelmorClientName(message, registry, log, status, placeholder);
  UpdateVelmorHostName(message, registry, log, status, placeholder);

  if ((flags & NEED_REGISTER_FIREWALL_ONLY) != 0) return RefreshFirewallOnly(message, status, log);
  if (status != 0) return status;
  if (placeholder) return 1;
  // A null message names no Velmor, so it never gets here.
  return MoveToNewVelmor(message, flags, log);
}

bool ClearVLConnectionInfo() {
  OXSimLog log(oxlog::kLogModule);
  OXPlatformInfo registry;
  if (Store(registry, "sVLCLIENTNAME", "")) {
    log.LogMessage(kClearLabel, 0, "Cleared VL client name from registry");
  } else {
    log.LogMessageV(kClearLabel, -1, "Failed to cleared VL client name from registry: %s",
                    registry.getLastErrorMsg());
  }
  if (Store(registry, "sVLHOSTNAME", "")) {
    log.LogMessage(kClearLabel, 0, "Cleared VL host name from registry");
  } else {
    log.LogMessageV(kClearLabel, -1, "Failed to cleared VL host name from registry: %s",
                    registry.getLastErrorMsg());
  }
  oxswitch::Calls().getFirewallConfigFile(true);
  return true;
}
