// Renaming the local client: the registry, then the client's lines of the
// firewall files, bracketed by a record of the rename in progress
// (registration/answer/ClientRenameIntent.h).
#include <cerrno>
#include <string>

#include "platform/firewall/OxFwClient.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "registration/answer/ClientNameCheck.h"
#include "registration/answer/ClientRenameIntent.h"
#include "registration/answer/FirewallClientLines.h"
#include "registration/client/OXInstallClient.h"
#include "utilities/CaseCompare.h"

namespace oxinstallclient {

const char kRenameIntentKey[] = "Session";
const char kRenameIntentValue[] = "sClientRenamePending";

}  // namespace oxinstallclient

namespace {

using oxinstallclient::kRenameIntentKey;
using oxinstallclient::kRenameIntentValue;

const char kLabel[] = "bool OXInstallClient::renameClientName(const char*, const char*)";
const char kFinishLabel[] = "bool FinishInterruptedRename()";

// The firewall files whose lines name clients, in the order they are done.
const char* const kFirewallFiles[] = {"FwConfig.txt", "FwConfigInstall.txt"};

void LogRegistryFailure(OXSimLog& log, const char* label, OXPlatformInfo& registry,
                        const std::string& from, const std::string& to) {
  log.LogMessageV(label, -1, "Failed to change client name from [%s] to [%s]: [%d] %s",
                  from.c_str(), to.c_str(), registry.getLastError(), registry.getLastErrorMsg());
}

// The registry's part. Repeating a rename that was cut short finishes it
// (key folders already moved are not found under the old name, and the node
// name, written last, is renamed when it still holds the old one), and one
// that was done already succeeds (OXPlatformInfo::renameClientName).
bool RenameInRegistry(OXPlatformInfo& registry, OXSimLog& log, const char* label,
                      const std::string& from, const std::string& to) {
  if (registry.renameClientName(from.c_str(), to.c_str()) != 0) return true;
  LogRegistryFailure(log, label, registry, from, to);
  return false;
}

// The firewall files' part; a line already renamed no longer starts with the
// old name, so doing it twice changes nothing more.
bool RenameInFirewallFiles(OXPlatformInfo& registry, OXSimLog& log, const char* label,
                           const std::string& from, const std::string& to) {
  std::string base;
  if (registry.getString("Base", "dBASEHOME", &base) == 0 || base.empty()) {
    log.LogMessageV(label, -1, "Failed to get base directory: [%d] %s", registry.getLastError(),
                    registry.getLastErrorMsg());
    return false;
  }
  if (base.back() != '/') base += '/';

  // Each file is rewritten under the same lock as the firewall file
  // updater's (RewriteFile takes it): neither loses the other's change, and a
  // crash leaves the old file or the new one, never a mixture.
  for (const char* name : kFirewallFiles) {
    const std::string path = base + name;
    std::string why;
    const oxfile::RewriteResult result = oxfile::RewriteFile(
        path,
        [&](const std::string& contents) {
          return oxinstallclient::RenameClientLines(contents, from, to);
        },
        &why);
    if (result == oxfile::RewriteResult::kMissing || result == oxfile::RewriteResult::kNotRead) {
      log.LogMessageV(label, -1, "Failed to open file [%s] to update", path.c_str());
    } else if (result == oxfile::RewriteResult::kNotReplaced) {
      log.LogMessageV(label, -1, "Failed to update file [%s]: %s", path.c_str(), why.c_str());
    }
  }
  return true;
}

bool WriteIntent(OXPlatformInfo& registry, const std::string& from, const std::string& to) {
  const std::string record = from + "/" + to;
  return registry.setString(kRenameIntentKey, kRenameIntentValue, record.data(), record.size()) !=
         0;
}

// Removed only when the registry holds the new name or kept the old one, so
// a left-over record always means "finish this rename".
void ClearIntent(OXPlatformInfo& registry) {
  // Not checked: a record whose delete failed makes the next call finish a
  // rename that is already whole, which changes nothing.
  (void)registry.delRegField(kRenameIntentKey, kRenameIntentValue);
}

bool ReadIntent(OXPlatformInfo& registry, oxinstallclient::RenameRecord* intent) {
  std::string record;
  if (registry.getString(kRenameIntentKey, kRenameIntentValue, &record) != 1) return false;
  *intent = oxinstallclient::ParseRenameRecord(record);
  return true;
}

// A server-driven rename left: the registry's part (when it names a client
// to rename), then the steps after it. The rename service's other changes
// (host and web server names, heap limits) are not in the record; the
// server sends them again.
bool FinishServerRename(OXPlatformInfo& registry, OXSimLog& log,
                        const oxinstallclient::RenameRecord& intent) {
  const bool rename = !intent.from.empty() && oxinstallclient::IsUsableClientName(intent.to) &&
                      intent.from != intent.to;
  if (rename && !RenameInRegistry(registry, log, kFinishLabel, intent.from, intent.to)) {
    return false;
  }
  oxinstallclient::CompleteServerRename(intent.from, intent.to, intent.trigger);
  return true;
}

}  // namespace

namespace oxinstallclient {

bool FinishInterruptedRename(OXSimLog& log) {
  OXPlatformInfo registry;
  RenameRecord intent;
  if (!ReadIntent(registry, &intent)) return false;
  bool done = false;
  if (intent.usable) {
    log.LogMessageV(kFinishLabel, 0, "Finishing the interrupted rename of client [%s] to [%s]",
                    intent.from.c_str(), intent.to.c_str());
    if (intent.serverDriven) {
      done = FinishServerRename(registry, log, intent);
    } else {
      done = RenameInRegistry(registry, log, kFinishLabel, intent.from, intent.to);
      // Files that cannot be reached are logged, as by the rename itself.
      if (done) (void)RenameInFirewallFiles(registry, log, kFinishLabel, intent.from, intent.to);
    }
  }
  ClearIntent(registry);
  return done;
}

RenameRecord ParseRenameRecord(const std::string& record) {
  RenameRecord intent;
  const size_t slash = record.find('/');
  if (slash == std::string::npos) return intent;
  intent.from = record.substr(0, slash);
  intent.to = record.substr(slash + 1);
  const size_t second = intent.to.find('/');
  if (second == std::string::npos) {
    intent.usable = IsUsableClientName(intent.to) && !intent.from.empty();
    return intent;
  }
  const std::string number = intent.to.substr(second + 1);
  intent.to.resize(second);
  intent.serverDriven = true;
  intent.usable = !number.empty() && number.size() <= 19 &&
                  number.find_first_not_of("0123456789") == std::string::npos;
  if (intent.usable) intent.trigger = std::stoul(number);
  return intent;
}

bool RecordServerRename(OXPlatformInfo& registry, const std::string& from, const std::string& to,
                        unsigned long trigger) {
  auto usable = [](const std::string& name) { return name.find('/') == std::string::npos; };
  const std::string record =
      (usable(from) ? from : "") + "/" + (usable(to) ? to : "") + "/" + std::to_string(trigger);
  return registry.setString(kRenameIntentKey, kRenameIntentValue, record.data(), record.size()) !=
         0;
}

void CompleteServerRename(const std::string& from, const std::string& to, unsigned long trigger) {
  OXPlatformInfo registry;
  // Once the files name the new client, doing this again finds nothing to change.
  OxFwClient::changeLocalClientNameInFiles(from.c_str(), to.c_str());
  // Like every write of the server-driven rename these two are not checked;
  // the service restart picks the new name up.
  (void)registry.setNumber("Oxd", "nCNameChangedTrigger", trigger);
  (void)registry.setNumber("Oxd", "nFwConfigLoaded", 0);
}

void ClearRenameRecord() {
  OXPlatformInfo registry;
  ClearIntent(registry);
}

}  // namespace oxinstallclient

bool OXInstallClient::renameClientName(const char* oldName, const char* newName) {
  // A rename cut short earlier is finished first: its names may be these.
  (void)oxinstallclient::FinishInterruptedRename(simLog);
  const std::string from = oldName != nullptr ? oldName : "";
  const std::string to = newName != nullptr ? newName : "";
  if (STRICMP(from, to) == 0) {
    simLog.LogMessageV(kLabel, 0, "No need to update FW files for client [%s]", from.c_str());
    return true;
  }

  OXPlatformInfo registry;
  // The new name becomes the first word of firewall lines: a blank or a line
  // break in it would change what those files say.
  if (!oxinstallclient::IsUsableClientName(to)) {
    simLog.LogMessageV(kLabel, -1, "Failed to change client name from [%s] to [%s]: [%d] %s",
                       from.c_str(), to.c_str(), EINVAL,
                       "the new name holds a slash, a blank or a control character");
    return false;
  }
  if (!WriteIntent(registry, from, to)) {
    LogRegistryFailure(simLog, kLabel, registry, from, to);
    return false;
  }
  if (registry.renameClientName(from.c_str(), to.c_str()) == 0) {
    LogRegistryFailure(simLog, kLabel, registry, from, to);
    ClearIntent(registry);
    return false;
  }
  const bool filesDone = RenameInFirewallFiles(registry, simLog, kLabel, from, to);
  ClearIntent(registry);
  return filesDone;
}
