#include "installer_files/FirewallConfigFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "platform/firewall/OxFwClient.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"

// FindFile walks this table without a count, so the empty last entry has to stay. The order
// decides which file is reported or deleted when both exist.
extern "C" const char* const FW_FILES[3] = {"FwConfig.txt", "FwConfigInstall.txt", ""};

namespace {

using oxlog::kLogModule;

const char kUpdateLabel[] = "bool UpdateFirewallConfigFiles(std::string)";
const char kFindLabel[] = "bool GetFWConfigFile(bool)";

// The file the updater appends to; see docs/firewall.md for why its name
// differs from the first entry of FW_FILES.
const char kUpdatedFile[] = "FWConfig.txt";
// What goes before each block the updater appends.
const char kBlockSeparator[] = "\n\n";
// Permission bits of a file the updater makes.
const mode_t kNewFileMode = 0644;

// A result of 0 from getString means failure. An empty value still gives true here, so the caller
// has to deal with an empty directory itself.
bool ReadBaseDirectory(OXSimLog& log, const char* label, std::string* directory) {
  OXPlatformInfo registry;
  std::string value;
  if (registry.getString("Base", "dBASEHOME", &value) == 0) {
    log.LogMessageV(label, -1, "Failed to get base directory: [%d] %s", registry.getLastError(),
                    registry.getLastErrorMsg());
    return false;
  }
  *directory = value;
  return true;
}

bool UpdateFiles(const std::string& block) {
  OXSimLog log(kLogModule);
  std::string base;
  if (!ReadBaseDirectory(log, kUpdateLabel, &base)) return false;

  std::string path;
  if (!base.empty()) path = base + (base.back() == '/' ? "" : "/") + kUpdatedFile;
  log.LogMessageV(kUpdateLabel, 2, "Updating file [%s] with [%s]", path.c_str(), block.c_str());
  if (path.empty()) {
    log.LogMessageV(kUpdateLabel, -1, "Failed to open file [%s]", path.c_str());
    return false;
  }

  {
    oxfile::FolderLock lock(base);
    // The open for appending makes a missing file and fails, as the append
    // would, when the folder is missing or the file cannot be written to.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
      log.LogMessageV(kUpdateLabel, -1, "Failed to open file [%s]", path.c_str());
      return false;
    }
    ::close(fd);
    std::string contents;
    mode_t mode = kNewFileMode;
    std::string why;
    if (!oxfile::ReadFileForRewrite(path, &contents, &mode, &why)) {
      if (errno != ENOENT) {
        log.LogMessageV(kUpdateLabel, -1, "Failed to open file [%s]", path.c_str());
        log.LogMessageV(kUpdateLabel, -1, "Reason: %s", why.c_str());
        return false;
      }
      contents.clear();
      mode = kNewFileMode;
    }
    contents += kBlockSeparator;
    contents += block;
    if (!oxfile::ReplaceFileAtomically(path, contents, mode, &why)) {
      log.LogMessageV(kUpdateLabel, -1, "Failed to write file [%s]: %s", path.c_str(), why.c_str());
      return false;
    }
  }

  OxFwError reload = OxFwClient::oxfwdReloadCfg();
  if (reload.isSet()) {
    log.LogMessageV(kUpdateLabel, -1, "Failed to reload FW config files: %s",
                    reload.message.c_str());
  } else {
    log.LogMessage(kUpdateLabel, 0, "Reloaded FW config files");
  }
  return true;
}

bool FindFile(bool remove) {
  OXSimLog log(kLogModule);
  OXPlatformInfo registry;
  std::string base;
  // Unlike the updater, this treats an empty directory as a failed read, which also keeps
  // base.back() below valid.
  if (registry.getString("Base", "dBASEHOME", &base) == 0 || base.empty()) {
    log.LogMessageV(kFindLabel, -1, "Failed to get base directory: [%d] %s",
                    registry.getLastError(), registry.getLastErrorMsg());
    return false;
  }
  if (base.back() != '/') base += '/';

  for (const char* const* name = FW_FILES; **name != '\0'; ++name) {
    const std::string path = base + *name;
    struct stat info;
    // Any stat failure counts as absent, not just a missing file. stat follows symbolic links, so
    // a dangling link is passed over, while the unlink below removes a link and not its target.
    if (::stat(path.c_str(), &info) != 0) continue;
    if (!remove) {
      log.LogMessageV(kFindLabel, 2, "Found FW file [%s]", path.c_str());
      return true;
    }
    if (::unlink(path.c_str()) != 0) {
      log.LogMessageV(kFindLabel, -1, "Failed to delete file [%s]: %d", path.c_str(), errno);
    } else {
      log.LogMessageV(kFindLabel, 2, "Deleted FW file [%s]", path.c_str());
    }
    return true;
  }
  log.LogMessage(kFindLabel, 2, "No FW file is found");
  return false;
}

}  // namespace

extern "C" bool UpdateFirewallConfigFiles(std::string block) {
  return oxguard::Guarded(kUpdateLabel, false, [&] { return UpdateFiles(block); });
}

extern "C" bool GetFWConfigFile(bool remove) {
  return oxguard::Guarded(kFindLabel, false, [&] { return FindFile(remove); });
}

namespace oxfwfiles {

bool FirewallBlockIsLast(const std::string& block) {
  OXPI_Base platform;
  const char* home = platform.getHomeDirectory();
  if (home == nullptr) return false;
  std::string path = home;
  path += (path.back() == '/' ? "" : "/") + std::string(kUpdatedFile);
  std::string contents, why;
  mode_t mode = 0;
  if (!oxfile::ReadFileForRewrite(path, &contents, &mode, &why)) return false;
  const std::string tail = kBlockSeparator + block;
  return contents.size() >= tail.size() &&
         contents.compare(contents.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace oxfwfiles
