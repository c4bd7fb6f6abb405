// The network route configuration generator.
#include "installer_files/NetworkConfigUtils.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/log/EvDebug.h"
#include "platform/sys/FXString.h"

namespace OXInstallNetworkConfigUtils {

namespace {

// Used when a connection gives no port or one out of range, and for a two-way route without tunnel
// ports. writeIncomingSection spells the same number as text, so the two have to change together.
constexpr int kDefaultPort = 8403;
constexpr char kBlanks[] = " \t\r\n";

bool ValidPort(long port) { return port >= 1 && port <= 65535; }

// A name written into a line of the configuration: no blank, line feed or
// other control character, which would split its field or its line.
bool IsPlainName(const std::string& text) {
  // Reading the bytes as unsigned lets those above 0x7F, as in UTF-8 names, pass; as negative
  // values they would count as control characters. Empty text passes too, so callers that need a
  // name test for that themselves.
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

// A port text read as a signed decimal number (leading blanks skipped, digits
// up to the first other character; no digits: 0). Out of range: the default.
int ParsePort(const std::string& text) {
  // "443x" gives 443, while "70000", "-1" and "abc" all give 8403. A number too large for long is
  // clamped by strtol and so also ends at the default.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return ValidPort(value) ? static_cast<int>(value) : kDefaultPort;
}

// Any value without a case becomes "https", so code that must tell an invalid protocol apart has
// to check the range before calling, as getOptionsStr does.
const char* ProtocolName(int protocol) {
  switch (protocol) {
    case PROTOCOL_RAW:
      return "raw";
    case PROTOCOL_HTTP:
      return "http";
    case PROTOCOL_HTTPSA:
      return "httpsa";
    default:
      return "https";
  }
}

// Reads one piece of the connection list; false when its brackets do not
// pair up or its host is no plain name.
bool ParsePiece(std::string piece, OxFwConnectionInfo* info) {
  // "gw1:8500" gives host gw1 and port 8500, "[fe80::1]:9000" gives fe80::1 and 9000, and ":9000"
  // gives an empty host and 9000, which marks a local tunnel port.
  FXString::Trim(piece, kBlanks);
  const size_t open = piece.find('[');
  const size_t close = piece.find(']');
  std::string portText;
  if (open == std::string::npos && close == std::string::npos) {
    // The first colon ends a host without brackets, so an IPv6 address has to be written in
    // brackets. With no colon, substr takes the whole piece.
    const size_t colon = piece.find(':');
    info->host = piece.substr(0, colon);
    if (colon != std::string::npos) portText = piece.substr(colon + 1);
  } else if (open != std::string::npos && close != std::string::npos && open < close) {
    info->host = piece.substr(open + 1, close - open - 1);
    // The search starts at the closing bracket, so the colons inside the address are not taken for
    // the port separator.
    const size_t colon = piece.find(':', close);
    if (colon != std::string::npos) portText = piece.substr(colon + 1);
  } else {
    return false;
  }
  // Without port text, as in "gw1" or "gw1:", the default set by the constructor stays.
  if (!portText.empty()) info->port = ParsePort(portText);
  // A second trim is needed for blanks next to the colon or brackets: "gw1 :8500" leaves "gw1 ",
  // which IsPlainName would refuse.
  FXString::Trim(info->host, kBlanks);
  return IsPlainName(info->host);
}

// Takes just the entries without a host, the ones writeOutgoingSection skips. This is how a
// two-way route divides one list between its two sections.
void CollectTunnelPorts(const std::vector<OxFwConnectionInfo>& list,
                        FwIncomingSectionDetail& detail) {
  for (const OxFwConnectionInfo& info : list) {
    if (info.host.empty()) detail.tunnelPorts.insert(info.port);
  }
}

}  // namespace

NwError::NwError() : code(0) {}
NwError::NwError(int code, std::string message) : code(code), message(std::move(message)) {}
NwError::NwError(const NwError& other) = default;
NwError& NwError::operator=(const NwError& other) = default;
NwError::~NwError() = default;
bool NwError::IsError() const { return code != 0; }

OxFwConnectionInfo::OxFwConnectionInfo() : port(kDefaultPort) {}
OxFwConnectionInfo::OxFwConnectionInfo(const OxFwConnectionInfo& other) = default;
OxFwConnectionInfo::OxFwConnectionInfo(OxFwConnectionInfo&& other) noexcept = default;
OxFwConnectionInfo::~OxFwConnectionInfo() = default;

std::string OxFwCfgOptions::getOptionsStr() const {
  std::string text;
  switch (routeDirection) {
    case ONEWAY_TO:
      text += "Route direction : ONEWAY_TO\n";
      break;
    case ONEWAY_FROM:
      text += "Route direction : ONEWAY_FROM\n";
      break;
    case TWOWAY:
      text += "Route direction : TWOWAY\n";
      break;
    case NO_NETWORK_ROUTES:
      text += "Route direction : NO_NETWORK_ROUTES\n";
      break;
    default:
      text += "Invalid route direction : [" + std::to_string(routeDirection) + "]\n";
      break;
  }
  // The range test relies on the protocol values lying between PROTOCOL_RAW and PROTOCOL_HTTPSA; a
  // new one outside them would be reported as invalid.
  if (protocol >= PROTOCOL_RAW && protocol <= PROTOCOL_HTTPSA) {
    text += std::string("Protocol : ") + ProtocolName(protocol) + "\n";
  } else {
    text += "Invalid protocol : [" + std::to_string(protocol) + "]\n";
  }
  text += bypassable ? "Bypassable : 1" : "Bypassable : 0";
  if (!proxy.host.empty()) {
    text += "HTTP Proxy : " + proxy.host + "HTTP Proxy port : " + std::to_string(proxy.port);
  }
  return text;
}

// Turns the comma-separated text into a list and hands it to the overload below, which writes the
// sections. A null options pointer selects default-constructed options.
NwError NetworkConfigurationManager::GenerateNetworkSummary(std::string& out, const char* localName,
                                                            const char* connections,
                                                            OxFwCfgOptions* options) {
  if (localName == nullptr || *localName == '\0' || !IsPlainName(localName)) {
    return NwError(1, "Invalid local name");
  }
  if (connections == nullptr || *connections == '\0') {
    return NwError(1, "Invalid connection info");
  }
  try {
    std::vector<std::string> pieces;
    FXString::Split(connections, ",", pieces, 0);
    std::vector<OxFwConnectionInfo> list;
    for (const std::string& piece : pieces) {
      OxFwConnectionInfo info;
      // One bad piece refuses the whole list, and out has not been touched by then. A piece of
      // blanks alone is accepted as an empty host with port 8403.
      if (!ParsePiece(piece, &info)) {
        return NwError(1, std::string("Invalid connection string ") + connections);
      }
      list.push_back(std::move(info));
    }
    const OxFwCfgOptions defaults;
    return GenerateNetworkSummary(out, localName, list, options != nullptr ? *options : defaults);
  } catch (const std::bad_alloc&) {
    return NwError(1, "Out of memory");
  }
}

NwError NetworkConfigurationManager::GenerateNetworkSummary(
    std::string& out, const char* localName, const std::vector<OxFwConnectionInfo>& list,
    const OxFwCfgOptions& options) {
  if (localName == nullptr || *localName == '\0' || !IsPlainName(localName)) {
    return NwError(1, "Invalid local name");
  }
  try {
    // Checked here as well because callers can pass a list that never went through ParsePiece. A
    // blank or line feed in a host would break the line it is written into.
    for (const OxFwConnectionInfo& info : list) {
      if (!IsPlainName(info.host)) return NwError(1, "Invalid connection string " + info.host);
    }
    // Built apart and appended at the end, so that out is whole on failure.
    std::string text;
    FwIncomingSectionDetail detail;
    switch (options.routeDirection) {
      case ONEWAY_TO:
        writeOutgoingSection(localName, list, options, text);
        break;
      case ONEWAY_FROM:
        // An empty set is fine here, since writeIncomingSection then writes the default port.
        CollectTunnelPorts(list, detail);
        writeIncomingSection(detail, text);
        break;
      case TWOWAY:
        CollectTunnelPorts(list, detail);
        if (detail.tunnelPorts.empty()) detail.tunnelPorts.insert(kDefaultPort);
        writeIncomingSection(detail, text);
        writeOutgoingSection(localName, list, options, text);
        break;
      case NO_NETWORK_ROUTES:
        EvDebug().Debug(__PRETTY_FUNCTION__, "Clearing out FwConfig.txt");
        // The one route direction that discards what the caller already had in out; the others
        // append to it. Only the string is emptied here, no file is touched.
        out.clear();
        return NwError();
      default:
        return NwError(1, "Invalid network options : [" + options.getOptionsStr() + "]");
    }
    out += text;
    return NwError();
  } catch (const std::bad_alloc&) {
    return NwError(1, "Out of memory");
  }
}

// Replaces out instead of appending, so calling it on a string that already holds a network
// summary loses that summary. The local name is required but not written.
NwError NetworkConfigurationManager::GenerateNwHttpProxyConfig(std::string& out,
                                                               const char* localName,
                                                               const OxFwCfgOptions& options) {
  if (localName == nullptr || *localName == '\0') return NwError(1, "Invalid local name");
  try {
    const OxFwCfgHTTPProxy& proxy = options.proxy;
    if (proxy.host.empty() || !IsPlainName(proxy.host) || !ValidPort(proxy.port)) {
      return NwError(1, "Invalid HTTP proxy information. HTTP Proxy : [" + proxy.host +
                            "], port : [" + std::to_string(proxy.port) + "]");
    }
    out = "[http-proxy]\nhost=" + proxy.host + "\nport=" + std::to_string(proxy.port) + "\n";
    return NwError();
  } catch (const std::bad_alloc&) {
    return NwError(1, "Out of memory");
  }
}

}  // namespace OXInstallNetworkConfigUtils

using OXInstallNetworkConfigUtils::NwError;
using OXInstallNetworkConfigUtils::OxFwCfgOptions;
using OXInstallNetworkConfigUtils::OxFwConnectionInfo;

FwIncomingSectionDetail::FwIncomingSectionDetail() = default;
FwIncomingSectionDetail::~FwIncomingSectionDetail() = default;

// Appends one section with the ports joined by commas: 8403 and 9000 give
// "tunnel_ports=8403,9000".
NwError writeIncomingSection(const FwIncomingSectionDetail& detail, std::string& out) {
  out += "[incoming]\ntunnel_ports=";
  if (detail.tunnelPorts.empty()) {
    out += "8403";
  } else {
    bool first = true;
    for (int port : detail.tunnelPorts) {
      if (!first) out += ',';
      out += std::to_string(port);
      first = false;
    }
  }
  out += '\n';
  return NwError();
}

// Writes two lines for each entry with a host: one defines a numbered gateway, the other routes
// the Velmor placeholder through it.
NwError writeOutgoingSection(const char* localName, const std::vector<OxFwConnectionInfo>& list,
                             const OxFwCfgOptions& options, std::string& out) {
  const std::string local = localName != nullptr ? localName : "";
  const char* type =
      options.routeDirection == OXInstallNetworkConfigUtils::TWOWAY ? "ondemand" : "persistent";
  const char* bypass = options.bypassable ? " bypassable=1" : "";
  out += "[outgoing]\n";
  int number = 0;
  for (const OxFwConnectionInfo& info : list) {
    // Skipped before the counter moves, so gateway numbers have no gaps: for ":9000,gw1,gw2" gw1
    // becomes @@GATEWAY1@@ and gw2 @@GATEWAY2@@.
    if (info.host.empty()) continue;
    const std::string gateway = "@@GATEWAY" + std::to_string(++number) + "@@";
    // For local name n1, host gw1, port 8403, a one-way route, raw protocol and no bypass this
    // gives "n1 @@GATEWAY1@@ type=persistent proto=raw oxfwd=gw1:8403".
    out += local + " " + gateway + " type=" + type +
           " proto=" + OXInstallNetworkConfigUtils::ProtocolName(options.protocol) +
           " oxfwd=" + info.host + ":" + std::to_string(info.port) + bypass + "\n";
    // Repeats the same gateway name, which ties this route to the definition above it; the bypass
    // flag goes on both lines.
    out += local + " @@VELMOR@@ proxy=" + gateway + bypass + "\n";
  }
  return NwError();
}
