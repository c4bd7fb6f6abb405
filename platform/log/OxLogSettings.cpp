/*
 * Picks the log folder and level threshold from environment variables, the instance registry and
 * fixed defaults, reading them again on each call so a change takes effect at once.
 */
#include "platform/log/OxLogSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/registry/OXPlatformInfo.h"

namespace oxlog {
namespace {

const char kDefaultFolder[] = "/tmp";
const int kDefaultThreshold = 9;

// The focus instance's own setting; empty when the registry has none or cannot
// be read.
std::string RegistryLogFolder() {
  try {
    OXPlatformInfo registry;
    std::string folder;
    if (registry.getString("EventManager", "dEVLOGDIR", &folder) == 0) return std::string();
    return folder;
  } catch (...) {
    return std::string();
  }
}

}  // namespace

std::string ResolveLogFolder() {
  const char* override_dir = std::getenv("OX_LOG_DIR");
  if (override_dir != nullptr && *override_dir != '\0') return override_dir;
  // Trailing slashes are cut from the registry's folder, so "/logs//" gives "/logs" and "/" stays;
  // OX_LOG_DIR is returned as it stands.
  std::string folder = RegistryLogFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? kDefaultFolder : folder;
}

int LevelThreshold() {
  const char* text = std::getenv("OX_LOG_LEVEL");
  if (text == nullptr || *text == '\0') return kDefaultThreshold;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // "7x" stops at 'x' and gives 9; errno catches overflow of long, the INT bounds values too large
  // for the cast.
  if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX) {
    return kDefaultThreshold;
  }
  return static_cast<int>(value);
}

bool LevelEnabled(int level) { return level <= -1 || level <= LevelThreshold(); }

}  // namespace oxlog
