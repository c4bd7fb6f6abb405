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
  // Every route is one gateway line and one server line: a name that split a
  // line would break the pairs.
  size_t gateways = 0, servers = 0;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (line.rfind("local @@GATEWAY", 0) == 0)
      ++gateways;
    else if (line.rfind("local @@VELMOR@@ proxy=@@GATEWAY", 0) == 0)
      ++servers;
    else if (line != "kept" && line != "[incoming]" && line != "[outgoing]" &&
             line.rfind("tunnel_ports=", 0) != 0) {
      std::fprintf(stderr, "unexpected line: %s\n", line.c_str());
      std::abort();
    }
    at = end + 1;
  }
  if (gateways != servers) {
    std::fprintf(stderr, "%zu gateway lines, %zu server lines\n", gateways, servers);
    std::abort();
  }
  return 0;
}
