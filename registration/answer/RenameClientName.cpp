// Renaming the local client: the registry, then the client's lines of the
// firewall files.
#include <cerrno>
#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"
#include "registration/answer/ClientNameCheck.h"
#include "registration/answer/FirewallClientLines.h"
#include "registration/client/OXInstallClient.h"
#include "utilities/CaseCompare.h"

namespace {

const char kLabel[] = "bool OXInstallClient::renameClientName(const char*, const char*)";

// The firewall files whose lines name clients, in the order they are done.
const char* const kFirewallFiles[] = {"FwConfig.txt", "FwConfigInstall.txt"};

}  // namespace

bool OXInstallClient::renameClientName(const char* oldName, const char* newName) {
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
  if (registry.renameClientName(from.c_str(), to.c_str()) == 0) {
    simLog.LogMessageV(kLabel, -1, "Failed to change client name from [%s] to [%s]: [%d] %s",
                       from.c_str(), to.c_str(), registry.getLastError(),
                       registry.getLastErrorMsg());
    return false;
  }

  std::string base;
  if (registry.getString("Base", "dBASEHOME", &base) == 0 || base.empty()) {
    simLog.LogMessageV(kLabel, -1, "Failed to get base directory: [%d] %s", registry.getLastError(),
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
      simLog.LogMessageV(kLabel, -1, "Failed to open file [%s] to update", path.c_str());
      continue;
    }
    const std::string renamed = oxinstallclient::RenameClientLines(contents, from, to);
    if (renamed == contents) continue;
    // A crash leaves the old file or the new one, never a mixture.
    if (!oxfile::ReplaceFileAtomically(path, renamed, mode, &why)) {
      simLog.LogMessageV(kLabel, -1, "Failed to update file [%s]: %s", path.c_str(), why.c_str());
    }
  }
  return true;
}
