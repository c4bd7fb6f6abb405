// Fuzz entry for the route options parser: any connection list and options
// must give a result; a failure leaves the output alone and every text
// written is whole lines, one gateway line pair per route.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "installer_files/NetworkConfigUtils.h"

using namespace OXInstallNetworkConfigUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the options, the rest is the connection list.
  OxFwCfgOptions options;
  options.routeDirection = (data[0] & 0x07) % 5;  // 4: an invalid direction
  options.protocol = (data[0] >> 3) & 0x07;
  options.bypassable = (data[0] & 0x40) != 0;
  if (options.routeDirection == NO_NETWORK_ROUTES) options.routeDirection = TWOWAY;
  const std::string connections(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string out = "kept\n";
  const NwError error = NetworkConfigurationManager::GenerateNetworkSummary(
      out, "local", connections.c_str(), &options);
  if (error.IsError()) {
    if (out != "kept\n" || error.code != 1 || error.message.empty()) std::abort();
    return 0;
  }
  if (out.compare(0, 5, "kept\n") != 0 || out.back() != '\n') std::abort();
  size_t gateways = 0, servers = 0;
  for (size_t at = out.find("@@GATEWAY"); at != std::string::npos;
       at = out.find("@@GATEWAY", at + 1)) {
    (out.compare(at - 1, 1, "=") == 0 ? servers : gateways) += 1;
  }
  if (gateways != servers) {
    std::fprintf(stderr, "%zu gateway lines, %zu server lines\n", gateways, servers);
    std::abort();
  }
  return 0;
}
