// The operating-system information plug-in: records what the running kernel
// says about the operating system under the "OSInfo" key of an instance's
// local registry (values in docs/registration.md).

#include <sys/utsname.h>

#include <cstring>
#include <string>

#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxExport.h"

namespace {

const char kKey[] = "OSInfo";

bool Store(OXPlatformInfo& registry, const char* name, const char* text) {
  return registry.setString(kKey, name, text, std::strlen(text)) != 0;
}

}  // namespace

// Refreshes the operating-system values of the instance (the process focus,
// else "Instance001", when the name is empty). Non-zero when every value was
// written; 0 when the instance has no registry, the system information cannot
// be read or a value cannot be written. Never creates an instance.
extern "C" OX_API int fnOxComputeOSInfo(std::string instance) {
  const char* name = instance.empty() ? nullptr : instance.c_str();
  OXPI_PlatformBase platform;
  if (platform.setFocus(name) == 0 || platform.invalidOXPlatform() != 0) return 0;

  struct utsname system;
  if (::uname(&system) != 0) return 0;

  OXPlatformInfo registry(name);
  const bool written = Store(registry, "sOSNAME", system.sysname) &&
                       Store(registry, "sOSRELEASE", system.release) &&
                       Store(registry, "sOSVERSION", system.version) &&
                       Store(registry, "sPROCESSOR", system.machine) &&
                       registry.setLongLong(kKey, "lLASTREFRESH", oxclock::WallSeconds()) != 0;
  return written ? 1 : 0;
}
