// The network route configuration generator: turns how this machine reaches
// the management server (gateways, route direction, tunnel protocol, bypass
// flag, HTTP proxy) into the text of the firewall daemon's configuration.
// It only builds text; writing it to a file is the caller's business.
//
// Output (every line ends with "\n"):
//   [incoming]
//   tunnel_ports=<ports ascending, "," between; 8403 when none>
//   [outgoing]
//   <local> @@GATEWAY<n>@@ type=<ondemand|persistent> proto=<p> oxfwd=<host>:<port>[ bypassable=1]
//   <local> @@VELMOR@@ proxy=@@GATEWAY<n>@@[ bypassable=1]
//   [http-proxy]
//   host=<host>
//   port=<port>
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/sys/OxExport.h"

namespace OXInstallNetworkConfigUtils {

// The result of every operation: code 0 success, 1 error with a text.
class OX_API NwError {
 public:
  NwError();
  NwError(int code, std::string message);
  NwError(const NwError& other);
  NwError& operator=(const NwError& other);
  ~NwError();

  bool IsError() const;

  int code;
  std::string message;
};

// One gateway towards the management server.
struct OX_API OxFwConnectionInfo {
  OxFwConnectionInfo();
  OxFwConnectionInfo(const OxFwConnectionInfo& other);
  OxFwConnectionInfo(OxFwConnectionInfo&& other) noexcept;
  OxFwConnectionInfo& operator=(const OxFwConnectionInfo& other) = default;
  OxFwConnectionInfo& operator=(OxFwConnectionInfo&& other) = default;
  ~OxFwConnectionInfo();

  std::string host;
  int port;  // 8403 unless given
};

struct OxFwCfgHTTPProxy {
  std::string host;
  int port = 0;  // no proxy unless set to a port from 1 to 65535
};

// Route directions.
enum : int { ONEWAY_TO = 0, ONEWAY_FROM = 1, TWOWAY = 2, NO_NETWORK_ROUTES = 3 };
// Tunnel protocols.
enum : int { PROTOCOL_RAW = 0, PROTOCOL_HTTP = 1, PROTOCOL_HTTPS = 2, PROTOCOL_HTTPSA = 3 };

struct OxFwCfgOptions {
  OxFwCfgHTTPProxy proxy;
  int routeDirection = ONEWAY_TO;
  int protocol = PROTOCOL_HTTPS;
  bool bypassable = false;  // mark every route as bypassable

  // The options in words, for error texts.
  OX_API std::string getOptionsStr() const;
};

class OX_API NetworkConfigurationManager {
 public:
  // Parses connections ("host[:port]" or "[host][:port]" pieces separated by
  // ",") and writes what the route direction asks for. Null options: the
  // defaults. On failure out is left as it was.
  static NwError GenerateNetworkSummary(std::string& out, const char* localName,
                                        const char* connections, OxFwCfgOptions* options);
  // Appends the sections of the route direction to out (NO_NETWORK_ROUTES
  // empties it).
  static NwError GenerateNetworkSummary(std::string& out, const char* localName,
                                        const std::vector<OxFwConnectionInfo>& list,
                                        const OxFwCfgOptions& options);
  // Replaces out with the HTTP proxy section.
  static NwError GenerateNwHttpProxyConfig(std::string& out, const char* localName,
                                           const OxFwCfgOptions& options);
};

}  // namespace OXInstallNetworkConfigUtils

// The tunnel ports of the incoming section, ascending, without duplicates.
struct OX_API FwIncomingSectionDetail {
  FwIncomingSectionDetail();
  ~FwIncomingSectionDetail();

  std::set<int> tunnelPorts;
};

// The section writers: both append to out and always succeed.
OX_API OXInstallNetworkConfigUtils::NwError writeIncomingSection(
    const FwIncomingSectionDetail& detail, std::string& out);
OX_API OXInstallNetworkConfigUtils::NwError writeOutgoingSection(
    const char* localName, const std::vector<OXInstallNetworkConfigUtils::OxFwConnectionInfo>& list,
    const OXInstallNetworkConfigUtils::OxFwCfgOptions& options, std::string& out);
