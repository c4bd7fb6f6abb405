// Session settings of the focus instance (ports, anti-chatter flag,
// file-transfer folder). Views over "Session" values of the registry.
//
// Not thread-safe.
#pragma once

#include <string>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxExport.h"

class OX_API OXPI_Session {
 public:
  // Default ports when the registry holds none.
  static constexpr int kDefaultOXDPort = 8400;
  static constexpr int kDefaultEMCPort = 8402;

  // The two arguments are accepted for compatibility and have no effect.
  explicit OXPI_Session(int reserved = 0, int openMode = 1);

  int setFocus(const char* instance) { return registry.setFocus(instance); }

  // Non-zero when "Session"/"nChatterFlag" is set and not 0.
  int IsAntiChatterFlagOn();
  // "Session"/"nOXDPORT" and "nEVMGRCPORT", else the defaults above.
  int getOXDPort();
  int getEMCPort();
  // "Session"/"dFILEXFERDIR"; null when unset or empty. Valid until the next
  // call.
  const char* getFileXferDirectory();

 private:
  OXPlatformInfo registry;
  std::string fileXfer;
};
