// The tunnel probe of the auto-registration driver: can the management
// server be reached, over its web console or through a firewall tunnel
// (docs/firewall.md)?
#pragma once

#include "platform/sys/OxExport.h"

extern "C" {

// True when the management server can be reached: the web console is the
// route for the request in xmlFile (asked only when tryWeb; a null xmlFile
// counts as an empty path), or a tunnel opened within 30 attempts (in pairs
// without and with the bypass flag, 30 seconds between pairs).
OX_API bool CheckTunnelToConnect(const char* xmlFile, bool tryWeb);

}  // extern "C"
