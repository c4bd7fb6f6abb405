// Renaming the local client: the registry, then the client's lines of the
// firewall files, bracketed by a record of the rename in progress
// (registration/answer/ClientRenameIntent.h).
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"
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

// The registry's part. Repeating a rename that was cut short finishes it:
// key folders already moved are not found under the old name, and the node
// name, written last, is renamed when it still holds the old one. When
// nothing holds the old name any more and the new one is there, it was done.
bool RenameInRegistry(OXPlatformInfo& registry, OXSimLog& log, const char* label,
                      const std::string& from, const std::string& to) {
  if (registry.renameClientName(from.c_str(), to.c_str()) != 0) return true;
  if (registry.getLastError() == ENOENT) {
    const char* node = registry.getPhysicalMachine();
    const std::vector<std::string> clients = registry.getClientList();
    if ((node != nullptr && ::strcasecmp(node, to.c_str()) == 0) ||
        std::find(clients.begin(), clients.end(), to) != clients.end()) {
      return true;
    }
  }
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

  // The same lock as the firewall file updater's: neither loses the other's change.
  oxfile::FolderLock lock(base);
  for (const char* name : kFirewallFiles) {
    const std::string path = base + name;
    std::string contents;
    mode_t mode = 0;
    std::string why;
    if (!oxfile::ReadFileForRewrite(path, &contents, &mode, &why)) {
      log.LogMessageV(label, -1, "Failed to open file [%s] to update", path.c_str());
      continue;
    }
    const std::string renamed = oxinstallclient::RenameClientLines(contents, from, to);
    if (renamed == contents) continue;
    // A crash leaves the old file or the new one, never a mixture.
    if (!oxfile::ReplaceFileAtomically(path, renamed, mode, &why)) {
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
  (void)registry.delRegField(kRenameIntentKey, kRenameIntentValue);
}

bool ReadIntent(OXPlatformInfo& registry, std::string* from, std::string* to) {
  std::string record;
  if (registry.getString(kRenameIntentKey, kRenameIntentValue, &record) != 1) return false;
  const size_t slash = record.find('/');
  if (slash == std::string::npos) {
    from->clear();
    to->clear();
  } else {
    *from = record.substr(0, slash);
    *to = record.substr(slash + 1);
  }
  return true;
}

}  // namespace

namespace oxinstallclient {

bool FinishInterruptedRename(OXSimLog& log) {
  OXPlatformInfo registry;
  std::string from, to;
  if (!ReadIntent(registry, &from, &to)) return false;
  bool done = false;
  if (IsUsableClientName(to) && !from.empty()) {
    log.LogMessageV(kFinishLabel, 0, "Finishing the interrupted rename of client [%s] to [%s]",
                    from.c_str(), to.c_str());
    done = RenameInRegistry(registry, log, kFinishLabel, from, to);
    // Files that cannot be reached are logged, as by the rename itself.
    if (done) (void)RenameInFirewallFiles(registry, log, kFinishLabel, from, to);
  }
  ClearIntent(registry);
  return done;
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
