/*
 * Reads the session's settings from the registry and turns missing or unusable values into
 * defaults or empty strings. Each Registry function builds its own accessor object, so nothing is
 * cached here between calls. A result of 0 from getString, getNumber or setNumber is treated as
 * failure.
 */
#include "platform/session/SessionSettings.h"

#include "platform/registry/OXPI_Session.h"
#include "platform/registry/OXPlatformInfo.h"

namespace oxnet {
namespace {

// The name the registry holds while no Velmor is assigned.
constexpr char kUnassigned[] = "@@VELMOR@@";

std::string ReadName(OXPlatformInfo& registry, const char* name) {
  std::string value;
  if (registry.getString("Velmor", name, &value) == 0 || value == kUnassigned) return std::string();
  return value;
}

}  // namespace

void RegistryVelmorNames(std::string* host, std::string* clientName) {
  OXPlatformInfo registry;
  *host = ReadName(registry, "sVLHOSTNAME");
  *clientName = ReadName(registry, "sVLCLIENTNAME");
}

int RegistrySessionPort() {
  OXPlatformInfo registry;
  unsigned long port = kDefaultSessionPort;
  // The range is checked before the cast to int: 0 or 70000 gives 8400, while 65535 is kept.
  if (registry.getNumber("Session", "nOXDPORT", &port) == 0 || port == 0 || port > 65535)
    return kDefaultSessionPort;
  return static_cast<int>(port);
}

std::string RegistryFileXferDirectory() {
  OXPI_Session session(0, 1);
  const char* dir = session.getFileXferDirectory();
  return dir != nullptr ? std::string(dir) : std::string();
}

SessionSecurity RegistrySessionSecurity() {
  OXPlatformInfo registry;
  SessionSecurity security;
  unsigned long plain = 0;
  // Only a successful read of exactly 1 selects plain TCP; a failed read or a value of 2 leaves
  // TLS on.
  security.plainTcp = registry.getNumber("Session", "nAllowPlainTcp", &plain) != 0 && plain == 1;
  std::string home;
  if (registry.getString("Base", "dBASEHOME", &home) == 0) home.clear();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A non-empty setting wins, then the default name below home, then an empty path: with home
  // "/opt/ox/" and no setting, the trust anchor is "/opt/ox/Certificates/trust-anchor.pem".
  auto file = [&](const char* name, const char* defaultName) {
    std::string value;
    if (registry.getString("Session", name, &value) != 0 && !value.empty()) return value;
    if (home.empty()) return std::string();
    return home + "/" + kTlsFolder + "/" + defaultName;
  };
  security.files.trustAnchor = file("sTlsTrustAnchorFile", kTrustAnchorFileName);
  security.files.certificate = file("sTlsCertificateFile", kCertificateFileName);
  security.files.privateKey = file("sTlsPrivateKeyFile", kPrivateKeyFileName);
  return security;
}

bool RegistryClearChatterFlag() {
  OXPlatformInfo registry;
  return registry.setNumber("Session", "nChatterFlag", 0) != 0;
}

}  // namespace oxnet
