// The management-server switch: stored Velmor names, firewall refresh and the
// hand-over of a move to the auto-registration driver.
#include "registration/switch/ManagementServerSwitch.h"

#include <strings.h>

#include <string>
#include <vector>

#include "installer_files/FirewallConfigFiles.h"
#include "message/LogModule.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/MessageValueSets.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ManagementServerSwitchCalls.h"
#include "registration/switch/ServerSwitchPending.h"
#include "registration/switch/ServerSwitchUndo.h"
#include "registration/switch/SwitchRecord.h"

using OXInstallManager::ClientSetup;
using oxswitch::SwitchPlan;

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

SwitchPlan Plan(ClientSetup* message, unsigned long flags, OXPlatformInfo& registry) {
  SwitchPlan plan;
  plan.flags = flags;
  std::string name;
  if (XmlUtils::GetVLClientName(message, name) == 0 && !name.empty()) {
    registry.getString("Velmor", "sVLCLIENTNAME", &plan.oldClient);
    plan.newClient = name;
    plan.client = plan.oldClient == name ? SwitchPlan::kSameClient : SwitchPlan::kNewClient;
    plan.placeholder = plan.client == SwitchPlan::kNewClient && plan.oldClient == kUnassigned;
  }
  std::string host, stored;
  if (XmlUtils::GetVLHostName(message, host) == 0 &&
      registry.getString("Velmor", "sVLHOSTNAME", &stored) != 0 &&
      ::strcasecmp(host.c_str(), stored.c_str()) != 0) {
    plan.newHost = true;
    plan.oldHost = stored;
    plan.host = host;
    if (stored == kUnassigned) plan.placeholder = true;
  }
  std::string block;
  if ((flags & NEED_REGISTER_FIREWALL_ONLY) != 0) {
    plan.hasBlock = XmlUtils::GetiFirewallConfigBlock(message, block) == 0 && !block.empty();
    plan.block = block;
  } else if (plan.newHost && !plan.placeholder) {
    // The message becomes the pre-image request, operation type 0.
    plan.move = true;
    oxmsg::SetInt(*message, ClientSetup::operationType, OXInstallManager::SIM_OP_CLIENT_CONFIG);
    plan.serialized = message->serialize(plan.preImage, false) == 0;
    if (XmlUtils::GetiFirewallConfigBlock(message, block) == 0) {
      std::string clientName;
      XmlUtils::GetClientName(message, 0, clientName);
      plan.hasBlock = true;
      plan.block = WithClientName(block, clientName);
    }
  }
  return plan;
}

// The Velmor's client name.
void UpdateVelmorClientName(const SwitchPlan& plan, OXPlatformInfo& registry, OXSimLog& log,
                            int& status) {
  if (plan.client == SwitchPlan::kSameClient) {
    log.LogMessageV(kLabel, 2, "No need to update VL name [%s]", plan.newClient.c_str());
  } else if (plan.client == SwitchPlan::kNewClient) {
    if (Store(registry, "sVLCLIENTNAME", plan.newClient)) {
      // Once the files name the new Velmor, repeating this finds nothing to change.
      oxswitch::Calls().changeClientNameInFiles(plan.oldClient, plan.newClient);
      log.LogMessageV(kLabel, 0, "VL name is updated to [%s] from [%s]", plan.newClient.c_str(),
                      plan.oldClient.c_str());
    } else {
      log.LogMessageV(kLabel, -1, "Failed to update VL name to [%s]", plan.newClient.c_str());
      status = -1;
    }
  }
}

// The Velmor's host name.
void UpdateVelmorHostName(const SwitchPlan& plan, OXPlatformInfo& registry, OXSimLog& log,
                          int& status) {
  if (!plan.newHost) {
    log.LogMessage(kLabel, 2, "No need to update VL host name");
    status = 1;
    return;
  }
  if (!Store(registry, "sVLHOSTNAME", plan.host)) {
    log.LogMessageV(kLabel, -1, "Failed to update VL host name to [%s]", plan.host.c_str());
    status = -1;
    return;
  }
  oxswitch::Calls().changeClientNameInFiles(plan.oldHost, plan.host);
  log.LogMessageV(kLabel, 0, "VL host name is updated to [%s] from [%s]", plan.host.c_str(),
                  plan.oldHost.c_str());
  UpdateConsole(registry, log, plan.host);
}

// The pre-image request, readable by its owner only (it describes this
// client to the new Velmor).
int SavePreImageRequest(const SwitchPlan& plan, OXSimLog& log) {
  if (!plan.serialized) {
    log.LogMessage(kLabel, -1, "Failed to serialize XML data");
    return -1;
  }
  std::string path, why;
  getPreimageModeFileFullPath(path);
  if (!oxfile::ReplaceFileAtomically(path, plan.preImage, 0600, &why)) {
    log.LogMessageV(kLabel, -1, "Failed to open file [%s]", path.c_str());
    log.LogMessageV(kLabel, 2, "%s", why.c_str());
    return -1;
  }
  return 0;
}

// A switch done again after a kill that came after its append finds the
// block already last in the file: it goes in once.
bool AppendBlock(const SwitchPlan& plan, bool repeating) {
  if (repeating && oxfwfiles::FirewallBlockIsLast(plan.block)) return true;
  return oxswitch::Calls().updateFirewallConfigFiles(plan.block);
}

int RefreshFirewallOnly(const SwitchPlan& plan, int status, OXSimLog& log, bool repeating) {
  if (plan.hasBlock) {
    if (!AppendBlock(plan, repeating)) {
      log.LogMessageV(kLabel, -1, "Failed to reload FW config files with %s", plan.block.c_str());
      status = -20;
    } else {
      log.LogMessageV(kLabel, 0, "FWConfig has been updated with [%s]", plan.block.c_str());
      status = 2;
    }
  }
  return status == 1 ? 0 : status;
}

// Every write of the plan, in order; the result before any send. Doing it
// again (repeating: the record of a killed call) gives the same state.
int Apply(const SwitchPlan& plan, OXPlatformInfo& registry, OXSimLog& log, bool repeating) {
  int status = 0;
  UpdateVelmorClientName(plan, registry, log, status);
  UpdateVelmorHostName(plan, registry, log, status);
  if ((plan.flags & NEED_REGISTER_FIREWALL_ONLY) != 0) {
    return RefreshFirewallOnly(plan, status, log, repeating);
  }
  if (status != 0) return status;
  if (plan.placeholder) return 1;
  if (SavePreImageRequest(plan, log) != 0) return -1;
  if (plan.hasBlock && !AppendBlock(plan, repeating)) return -1;
  return 0;
}

// Serialises a switch's writes with the finishing of a left one, between
// threads and processes: an exclusive lock on "ServerSwitchPending.lock"
// beside the pre-image request, held from before the record until after it
// is deleted (never across the send). Without a folder for it there is no
// lock, and the switch runs as it would alone.
class SwitchLock {
 public:
  SwitchLock() : lock_(LockPath()) {}

 private:
  static std::string LockPath() {
    std::string preImage;
    oxstate::PreimageModeFilePathQuietly(preImage);
    return oxfile::FolderOf(preImage) + "/ServerSwitchPending.lock";
  }
  oxfile::FileLock lock_;
};

// Finishes a left switch; the caller holds the switch lock.
bool FinishLocked(OXPlatformInfo& registry, OXSimLog& log) {
  // A killed move is undone first (which drops a record of its switch as
  // well): a switch made on top of it would be undone with it later. A move
  // under way (its undo record held) owns the names until it is over.
  (void)oxswitch::RollBackInterruptedMove(log);
  if (oxswitch::MoveRecorded()) return false;
  std::string text;
  if (registry.getString(oxswitch::kSwitchPendingKey, oxswitch::kSwitchPendingValue, &text) != 1) {
    return false;
  }
  SwitchPlan plan;
  if (!oxswitch::DecodeSwitchPlan(text, &plan)) {
    log.LogMessage(kLabel, -1, "Dropping an unreadable record of an interrupted VL switch");
    oxswitch::DropInterruptedSwitch();
    return false;
  }
  log.LogMessageV(kLabel, 0, "Finishing the interrupted switch to VL [%s] [%s]",
                  plan.newClient.c_str(), plan.host.c_str());
  (void)Apply(plan, registry, log, true);
  oxswitch::DropInterruptedSwitch();
  return true;
}

}  // namespace

namespace oxswitch {

const char kSwitchPendingKey[] = "Velmor";
const char kSwitchPendingValue[] = "sVLSwitchPending";

void DropInterruptedSwitch() {
  // Not checked: a record whose delete failed makes the next call repeat a
  // switch that is already whole, which writes nothing new.
  (void)OXPlatformInfo().delRegField(kSwitchPendingKey, kSwitchPendingValue);
}

bool FinishInterruptedSwitch(OXSimLog& log) {
  (void)RollBackInterruptedMove(log);
  OXPlatformInfo registry;
  std::string text;
  if (registry.getString(kSwitchPendingKey, kSwitchPendingValue, &text) != 1) return false;
  const SwitchLock lock;
  return FinishLocked(registry, log);
}

}  // namespace oxswitch

int NeedToRegisterToDifferentVL(ClientSetup* message, unsigned long flags) {
  OXSimLog log(oxlog::kLogModule);
  OXPlatformInfo registry;
  SwitchPlan plan;
  int result = 0;
  {
    const SwitchLock lock;
    // A switch cut short earlier is finished first: the names compared below
    // are the ones it stored.
    (void)FinishLocked(registry, log);
    plan = Plan(message, flags, registry);
    const bool recorded = plan.Writes();
    if (recorded) {
      const std::string record = oxswitch::EncodeSwitchPlan(plan);
      if (registry.setString(oxswitch::kSwitchPendingKey, oxswitch::kSwitchPendingValue,
                             record.data(), record.size()) == 0) {
        log.LogMessageV(kLabel, -1, "Failed to record the switch to another VL: %s",
                        registry.getLastErrorMsg());
        return -1;
      }
    }
    result = Apply(plan, registry, log, false);
    // Gone before the send: the new Velmor's answer comes back through here.
    if (recorded) oxswitch::DropInterruptedSwitch();
  }
  if (result != 0 || !plan.move) return result;
  const bool reregister = (flags & NEED_REGISTER_REREGISTER) != 0;
  if ((flags & NEED_REGISTER_SEND_REQUEST) == 0 && !reregister) return 0;
  return oxswitch::Calls().sendAsyncRequest(AUTO_REGISTER_PREIMAGE, reregister) == 0 ? 0 : -1;
}

bool ClearVLConnectionInfo() {
  OXSimLog log(oxlog::kLogModule);
  // A switch cut short earlier would otherwise bring its names back later.
  (void)oxswitch::FinishInterruptedSwitch(log);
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
