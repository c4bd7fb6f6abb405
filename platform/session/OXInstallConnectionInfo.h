// The address of one Velmor session: its host name and its client name.
// Empty fields are taken from the registry when the session connects.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class OX_API OXInstallConnectionInfo {
 public:
  OXInstallConnectionInfo() = default;
  ~OXInstallConnectionInfo() {}

  // Fills both names from the registry ("Velmor"/"sVLHOSTNAME" and
  // "sVLCLIENTNAME" of the focus instance); fields stay empty when unset.
  void SetConnectToVLDefaults();

  std::string hostName;    // the Velmor's host (a name or a numeric address)
  std::string clientName;  // the Velmor's client name
};
