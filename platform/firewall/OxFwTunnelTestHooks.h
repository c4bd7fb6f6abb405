// Tests only: replaces the connect of oxfw_connect. Not exported by the
// library and not installed; tests reach it by linking the layers' object
// code. Not for production callers.
#pragma once

#include <functional>
#include <string>

#include "platform/firewall/OxFwTunnel.h"

namespace oxfw {
namespace testing {
// What oxfw_connect was asked.
struct ConnectCall {
  int addressFamily;
  std::string target;
  int directPort;
  int tunnelPort;
  int timeoutSeconds;
  int bypass;
};
// Replaces the connect of oxfw_connect (an empty function restores it), so
// tests can script a server that comes up late. The replacement fills error
// when it returns -1.
using Connector = std::function<int(const ConnectCall& call, OxFwConnectError& error)>;
void SetConnector(Connector connector);
}  // namespace testing
}  // namespace oxfw
