// The console's properties file: which management server the console talks to.
#include "platform/rename/ConsoleProperties.h"
#include "platform/rename/OxNameChange.h"
#include "platform/sys/DurableFile.h"

namespace {

const char kFileName[] = "OEM.properties";

bool UsableHost(const char* host) {
  if (host == nullptr || *host == '\0') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(host); *p != 0; ++p) {
    // A backslash would start an escape in a properties file.
    if (*p <= ' ' || *p == 0x7F || *p == '\\') return false;
  }
  return true;
}

}  // namespace

int OxNameChange::_updateGUIOEMPropertiesFile(const char* consoleDirectory, const char* newHost) {
  if (consoleDirectory == nullptr || *consoleDirectory == '\0') {
    errorMsg = "No console directory given";
    return 0;
  }
  if (!UsableHost(newHost)) {
    errorMsg = "The host name is not usable in " + std::string(kFileName);
    return 0;
  }
  std::string path = consoleDirectory;
  if (path.back() != '/') path += '/';
  path += kFileName;

  std::string why;
  bool faultSet = false;
  const oxfile::RewriteResult result = oxfile::RewriteFile(
      path,
      [&](const std::string& contents) {
        // Under test, the failure comes after the read, where a real write fails.
        faultSet = consoleFailureSet();
        return faultSet ? contents : oxconsole::WithServerName(contents, newHost);
      },
      &why);
  switch (result) {
    case oxfile::RewriteResult::kMissing:
    case oxfile::RewriteResult::kNotRead:
      errorMsg = "Failed to read " + path + ": " + why;
      return 0;
    case oxfile::RewriteResult::kNotReplaced:
      errorMsg = "Failed to update " + path + ": " + why;
      return 0;
    case oxfile::RewriteResult::kReplaced:
    case oxfile::RewriteResult::kUnchanged:
      break;
  }
  if (faultSet) {
    errorMsg = "Failed to update " + path + " (fault set for testing)";
    return 0;
  }
  return 1;
}
