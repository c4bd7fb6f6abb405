// Instance-wide platform information of the focus instance: directories,
// installed kinds and version. Views over the registry (mapping in
// docs/registry.md); nothing is cached between calls.
//
// Returned texts stay valid until the same getter is called again on the
// object. Not thread-safe.
#pragma once

#include <string>

#include "platform/registry/OXPI_EventManager.h"
#include "platform/sys/OxExport.h"

// Installed-kind bits of the platform type.
enum OXPlatformKind : unsigned long {
  OX_PLATFORM_VELMOR = 1,
  OX_PLATFORM_MEDIAAGENT = 2,
  OX_PLATFORM_CLIENT = 4,
  OX_PLATFORM_KIND32 = 32,
};

class OX_API OXPI_Base : public OXPI_EventManager {
 public:
  OXPI_Base() = default;

  // "Base"/"dBASEHOME"; null when unset or empty.
  const char* getHomeDirectory();
  // "Base"/"dPEMBROHOME"; null when unset or empty.
  const char* getPembroDirectory();
  // "Base"/"nPLATTYPE", 0 when unset: bits 1 management server, 2
  // MediaAgent, 4 client, 32 kind 32.
  unsigned long getPlatformType();
  // Non-zero when this host is the management server (bit 1).
  int isPlatformTypeVL();
  // "Base"/"sVERSION" ("release(build)"); "" when unknown.
  const char* getVersion();

 private:
  std::string home;
  std::string pembro;
  std::string version;
};
