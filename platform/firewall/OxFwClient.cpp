#include "platform/firewall/OxFwClient.h"

#include <cerrno>
#include <cstring>

#include "platform/firewall/FirewallNameText.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"

const char* const OxFwClient::kNameFiles[] = {"FwConfig.txt", "FwConfigInstall.txt", "FWConfig.txt",
                                              nullptr};

namespace {

const char kModule[] = "OxInstallClient";
const char kLabel[] = "OxFwClient::changeClientNameInFiles";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A name the files can hold as one word.
bool UsableName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (IsBlank(*p) || *p == '\n' || *p == '\r') return false;
  }
  return true;
}

bool RewriteFiles(const char* oldName, const char* newName) {
  if (!UsableName(oldName) || !UsableName(newName)) return false;
  OXPI_Base base;
  const char* home = base.getHomeDirectory();
  OXSimLog log(kModule);
  if (home == nullptr) {
    log.LogMessage(kLabel, -1, "Failed to get base directory");
    return false;
  }
  std::string folder = home;
  if (folder.back() != '/') folder += '/';

  bool allDone = true;
  // The same lock as the firewall file updater's: neither loses the other's change.
  oxfile::FolderLock lock(folder);
  for (const char* const* name = OxFwClient::kNameFiles; *name != nullptr; ++name) {
    const std::string path = folder + *name;
    std::string contents;
    mode_t mode = 0;
    std::string why;
    if (!oxfile::ReadFileForRewrite(path, &contents, &mode, &why)) {
      if (errno == ENOENT) continue;
      log.LogMessageV(kLabel, -1, "Failed to read firewall file [%s]: %s", path.c_str(),
                      why.c_str());
      allDone = false;
      continue;
    }
    const std::string renamed = oxfw::ReplaceNameWords(contents, oldName, newName);
    if (renamed == contents) continue;
    if (!oxfile::ReplaceFileAtomically(path, renamed, mode, &why)) {
      log.LogMessageV(kLabel, -1, "Failed to update firewall file [%s]: %s", path.c_str(),
                      why.c_str());
      allDone = false;
    }
  }
  return allDone;
}

}  // namespace

bool OxFwClient::changeLocalClientNameInFiles(const char* oldName, const char* newName) {
  return RewriteFiles(oldName, newName);
}

bool OxFwClient::changeClientNameInFiles(const char* oldName, const char* newName) {
  return RewriteFiles(oldName, newName);
}
