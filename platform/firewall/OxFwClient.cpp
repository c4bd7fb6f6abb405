#include "platform/firewall/OxFwClient.h"

#include "platform/firewall/FirewallNameText.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/sys/DurableFile.h"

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
  for (const char* const* name = OxFwClient::kNameFiles; *name != nullptr; ++name) {
    const std::string path = folder + *name;
    std::string why;
    // Under the same folder lock as the firewall file updater's: neither loses
    // the other's change.
    const oxfile::RewriteResult result = oxfile::RewriteFile(
        path,
        [&](const std::string& contents) {
          return oxfw::ReplaceNameWords(contents, oldName, newName);
        },
        &why);
    if (result == oxfile::RewriteResult::kNotRead) {
      log.LogMessageV(kLabel, -1, "Failed to read firewall file [%s]: %s", path.c_str(),
                      why.c_str());
      allDone = false;
    } else if (result == oxfile::RewriteResult::kNotReplaced) {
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
