// The network route configuration text.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "installer_files/NetworkConfigUtils.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

using namespace OXInstallNetworkConfigUtils;

// Runs the text form of the generator for local name "c1". A caller that passes no error pointer
// expects success, so a failure is reported here with its message; one that passes a pointer
// judges the result itself. The check is not fatal, so the text is returned either way.
std::string Summary(const char* connections, OxFwCfgOptions* options, NwError* error = nullptr) {
  std::string out;
  NwError result =
      NetworkConfigurationManager::GenerateNetworkSummary(out, "c1", connections, options);
  if (error != nullptr) *error = result;
  EXPECT_FALSE(result.IsError() && error == nullptr) << result.message;
  return out;
}

// TWOWAY writes both sections and marks the route ondemand. The 443 belongs to the outgoing
// gateway only: no entry without a host names a port to listen on, so tunnel_ports falls back to
// 8403.
TEST(NetworkConfigTest, WorkedExampleByteForByte) {
  OxFwCfgOptions options;
  options.routeDirection = TWOWAY;
  options.protocol = PROTOCOL_HTTPS;
  options.bypassable = true;
  EXPECT_EQ(Summary("gw1:443", &options),
            "[incoming]\n"
            "tunnel_ports=8403\n"
            "[outgoing]\n"
            "c1 @@GATEWAY1@@ type=ondemand proto=https oxfwd=gw1:443 bypassable=1\n"
            "c1 @@VELMOR@@ proxy=@@GATEWAY1@@ bypassable=1\n");
}

// Null options mean outgoing routes only, hence no [incoming] section. Blanks around a piece are
// trimmed, gw2 gets the default port 8403, and the bypassable field is left out rather than
// written as 0.
TEST(NetworkConfigTest, DefaultOptionsGiveOutgoingPersistentHttpsRoutes) {
  EXPECT_EQ(Summary(" gw1:443 , gw2 ", nullptr),
            "[outgoing]\n"
            "c1 @@GATEWAY1@@ type=persistent proto=https oxfwd=gw1:443\n"
            "c1 @@VELMOR@@ proxy=@@GATEWAY1@@\n"
            "c1 @@GATEWAY2@@ type=persistent proto=https oxfwd=gw2:8403\n"
            "c1 @@VELMOR@@ proxy=@@GATEWAY2@@\n");
}

// An unbracketed host ends at its first colon, so "fe80::1:9000" gives host fe80 and a port text
// without leading digits, which becomes 8403; an IPv6 address needs brackets. Port text is read up
// to its first non-digit, so "80x" is 80. Zero, negative, too large or missing numbers fall back
// to 8403 instead of failing the call.
TEST(NetworkConfigTest, HostsAndPortsOfEachPieceForm) {
  const struct {
    const char* piece;
    const char* route;  // host:port as written
  } cases[] = {
      {"[fe80::1]:9000", "fe80::1:9000"},
      {"[fe80::1]", "fe80::1:8403"},
      {"fe80::1:9000", "fe80:8403"},
      {"gw1:0", "gw1:8403"},
      {"gw1:70000", "gw1:8403"},
      {"gw1:abc", "gw1:8403"},
      {"gw1:80x", "gw1:80"},
      {"gw1: 81", "gw1:81"},
      {"gw1:-5", "gw1:8403"},
      {"[ gw1 ] :82", "gw1:82"},
      {"gw1:", "gw1:8403"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    // The leading blank and the closing newline pin the whole field, so an expected port 80 cannot
    // match a longer port that starts with 80.
    EXPECT_NE(Summary(c.piece, nullptr).find(std::string(" oxfwd=") + c.route + "\n"),
              std::string::npos);
  }
}

// Of the four pieces the second and third have no host, so gw2 becomes GATEWAY2, not GATEWAY4.
// Port 8600 appears nowhere because the default direction writes no incoming section.
TEST(NetworkConfigTest, GatewaysWithoutHostAreSkippedAndTakeNoNumber) {
  EXPECT_EQ(Summary("gw1,,:8600,gw2", nullptr),
            "[outgoing]\n"
            "c1 @@GATEWAY1@@ type=persistent proto=https oxfwd=gw1:8403\n"
            "c1 @@VELMOR@@ proxy=@@GATEWAY1@@\n"
            "c1 @@GATEWAY2@@ type=persistent proto=https oxfwd=gw2:8403\n"
            "c1 @@VELMOR@@ proxy=@@GATEWAY2@@\n");
}

// Ports to listen on are sorted and written once: 8601, 8600, 8601 gives 8600,8601. The port of
// gw1:443 is not among them, and a list that names no such port yields 8403.
TEST(NetworkConfigTest, IncomingPortsComeFromGatewaysWithoutHost) {
  OxFwCfgOptions from;
  from.routeDirection = ONEWAY_FROM;
  EXPECT_EQ(Summary(":8601,:8600,gw1:443,:8601", &from), "[incoming]\ntunnel_ports=8600,8601\n");
  EXPECT_EQ(Summary("gw1:443", &from), "[incoming]\ntunnel_ports=8403\n");
  EXPECT_EQ(Summary("gw1,,gw2", &from), "[incoming]\ntunnel_ports=8403\n");

  OxFwCfgOptions both;
  both.routeDirection = TWOWAY;
  both.protocol = PROTOCOL_RAW;
  EXPECT_EQ(Summary(":8700,gw1:443", &both),
            "[incoming]\ntunnel_ports=8700\n[outgoing]\n"
            "c1 @@GATEWAY1@@ type=ondemand proto=raw oxfwd=gw1:443\n"
            "c1 @@VELMOR@@ proxy=@@GATEWAY1@@\n");
}

// A number outside 0 to 3, here 9, is written as https and does not fail. The blank after the name
// in the search keeps "http" from matching "https", and "https" from matching "httpsa".
TEST(NetworkConfigTest, ProtocolNames) {
  const struct {
    int protocol;
    const char* name;
  } cases[] = {{0, "raw"}, {1, "http"}, {2, "https"}, {3, "httpsa"}, {9, "https"}};
  for (const auto& c : cases) {
    OxFwCfgOptions options;
    options.protocol = c.protocol;
    EXPECT_NE(Summary("gw1", &options).find(std::string(" proto=") + c.name + " "),
              std::string::npos)
        << c.protocol;
  }
}

// Sections are added behind what the caller already has, so "before" survives the first call.
// NO_NETWORK_ROUTES instead empties the whole string, earlier text included.
TEST(NetworkConfigTest, SectionsAppendAndNoRoutesClears) {
  const std::string logDir = MakeTempDir("oxnwlog");
  ::setenv("OX_LOG_DIR", logDir.c_str(), 1);
  std::string out = "before\n";
  OxFwCfgOptions options;
  ASSERT_FALSE(
      NetworkConfigurationManager::GenerateNetworkSummary(out, "c1", "gw1", &options).IsError());
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the text.
  EXPECT_EQ(out.rfind("before\n[outgoing]\n", 0), 0u);
  options.routeDirection = NO_NETWORK_ROUTES;
  ASSERT_FALSE(
      NetworkConfigurationManager::GenerateNetworkSummary(out, "c1", "gw1", &options).IsError());
  EXPECT_EQ(out, "");
  ::unsetenv("OX_LOG_DIR");
  const std::string debug = ReadFile(logDir + "/OxDebug.log");
  EXPECT_NE(debug.find("Clearing out FwConfig.txt"), std::string::npos) << debug;
  EXPECT_NE(debug.find("NetworkConfigurationManager::GenerateNetworkSummary("), std::string::npos);
}

// Each failure returns code 1 and leaves the output as it was. One bad piece refuses the whole
// list: in "gw0,gw1]:80" the good gw0 is not written either, and the message quotes the complete
// string.
TEST(NetworkConfigTest, FailuresLeaveTheOutputAlone) {
  OxFwCfgOptions bad;
  bad.routeDirection = 7;
  const struct {
    const char* local;
    const char* connections;
    OxFwCfgOptions* options;
    std::string message;
  } cases[] = {
      {nullptr, "gw1", nullptr, "Invalid local name"},
      {"", "gw1", nullptr, "Invalid local name"},
      {"c1", nullptr, nullptr, "Invalid connection info"},
      {"c1", "", nullptr, "Invalid connection info"},
      {"c1", "gw0,gw1]:80", nullptr, "Invalid connection string gw0,gw1]:80"},
      {"c1", "[gw1:80", nullptr, "Invalid connection string [gw1:80"},
      {"c1", "]gw1[", nullptr, "Invalid connection string ]gw1["},
      // A host or local name that would split a field or a line of the file.
      {"c1", "gw1\nc1 @@VELMOR@@ proxy=evil", nullptr,
       "Invalid connection string gw1\nc1 @@VELMOR@@ proxy=evil"},
      {"c1", "[gw 1]:80", nullptr, "Invalid connection string [gw 1]:80"},
      {"c1\nx", "gw1", nullptr, "Invalid local name"},
      {"c1", "gw1", &bad,
       "Invalid network options : [Invalid route direction : [7]\nProtocol : https\n"
       "Bypassable : 0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out = "kept";
    const NwError error =
        NetworkConfigurationManager::GenerateNetworkSummary(out, c.local, c.connections, c.options);
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(out, "kept");
  }
}

// With hosts already separated, the message names just the offending host, not the list. The valid
// first entry must not reach the output before the second is refused.
TEST(NetworkConfigTest, ListFormRefusesHostsThatWouldSplitALine) {
  std::vector<OxFwConnectionInfo> list(2);
  list[0].host = "gw1";
  list[1].host = "gw2\tx";
  std::string out = "kept";
  const NwError error =
      NetworkConfigurationManager::GenerateNetworkSummary(out, "c1", list, OxFwCfgOptions());
  EXPECT_EQ(error.message, "Invalid connection string gw2\tx");
  EXPECT_EQ(out, "kept");
}

// The proxy parts follow without a newline, so the expected text runs "Bypassable : 1HTTP Proxy :
// p1HTTP Proxy port : 3128".
TEST(NetworkConfigTest, OptionsInWords) {
  OxFwCfgOptions options;
  options.routeDirection = ONEWAY_FROM;
  options.protocol = 5;
  options.bypassable = true;
  options.proxy.host = "p1";
  options.proxy.port = 3128;
  EXPECT_EQ(options.getOptionsStr(),
            "Route direction : ONEWAY_FROM\nInvalid protocol : [5]\nBypassable : 1"
            "HTTP Proxy : p1HTTP Proxy port : 3128");
}

// Success replaces the caller's text, unlike the route summary, which appends; a failure leaves it
// alone.
TEST(NetworkConfigTest, HttpProxySection) {
  OxFwCfgOptions options;
  std::string out = "replaced";
  NwError error = NetworkConfigurationManager::GenerateNwHttpProxyConfig(out, "c1", options);
  EXPECT_EQ(error.message, "Invalid HTTP proxy information. HTTP Proxy : [], port : [0]");
  EXPECT_EQ(out, "replaced");

  options.proxy.host = "p1";
  // These are the two values just outside the TCP port range of 1 to 65535.
  for (int port : {0, 65536}) {
    options.proxy.port = port;
    EXPECT_TRUE(
        NetworkConfigurationManager::GenerateNwHttpProxyConfig(out, "c1", options).IsError());
  }
  options.proxy.port = 3128;
  // Written as it stands, this host would add a second port line to the section, so it is refused.
  options.proxy.host = "p1\nport=1";
  EXPECT_TRUE(NetworkConfigurationManager::GenerateNwHttpProxyConfig(out, "c1", options).IsError());
  options.proxy.host = "p1";
  EXPECT_TRUE(
      NetworkConfigurationManager::GenerateNwHttpProxyConfig(out, nullptr, options).IsError());
  ASSERT_FALSE(
      NetworkConfigurationManager::GenerateNwHttpProxyConfig(out, "c1", options).IsError());
  EXPECT_EQ(out, "[http-proxy]\nhost=p1\nport=3128\n");
}

// A copied or assigned error keeps both its state and its text. The option defaults checked here
// match the routes that null options produce.
TEST(NetworkConfigTest, NwErrorAndDefaults) {
  const NwError ok;
  EXPECT_FALSE(ok.IsError());
  EXPECT_EQ(ok.message, "");
  NwError copy(1, "text");
  NwError assigned;
  assigned = copy;
  EXPECT_TRUE(assigned.IsError());
  EXPECT_EQ(assigned.message, "text");
  EXPECT_EQ(OxFwConnectionInfo().port, 8403);
  const OxFwCfgOptions options;
  EXPECT_EQ(options.routeDirection, ONEWAY_TO);
  EXPECT_EQ(options.protocol, PROTOCOL_HTTPS);
  EXPECT_FALSE(options.bypassable);
}

}  // namespace
}  // namespace oxtest
