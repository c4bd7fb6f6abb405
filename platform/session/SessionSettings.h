// The registry values the session reads and writes, in one place.
//
//   "Velmor"/"sVLHOSTNAME"    the Velmor's host when the connection
//                             information names none ("@@VELMOR@@" = none);
//                             an accepted connection's peer must be it
//   "Velmor"/"sVLCLIENTNAME"  the Velmor's client name, likewise
//   "Session"/"nOXDPORT"      the Velmor's session port, 8400 when unset
//   "Session"/"dFILEXFERDIR"  the file-transfer directory of the instance
//   "Session"/"nChatterFlag"  set to 0 by clearAntiChatterFlag
//   "Session"/"sTlsTrustAnchorFile", "sTlsCertificateFile",
//   "sTlsPrivateKeyFile"      the session's TLS files; unset or empty: the
//                             files named below in <"Base"/"dBASEHOME">/
//                             Certificates
//   "Session"/"nAllowPlainTcp"  1: the sessions run over plain TCP, without
//                             TLS (any other value or unset: TLS)
// All of them are read from the instance of the process focus.
#pragma once

#include <string>

#include "platform/session/SessionTls.h"

namespace oxnet {

// The default place of the TLS files, below the instance's home.
constexpr char kTlsFolder[] = "Certificates";
constexpr char kTrustAnchorFileName[] = "trust-anchor.pem";
constexpr char kCertificateFileName[] = "certificate.pem";
constexpr char kPrivateKeyFileName[] = "private-key.pem";

struct SessionSecurity {
  bool plainTcp = false;
  TlsFiles files;  // a path stays empty when neither the setting nor the home names it
};
// How the focus instance's sessions are secured.
SessionSecurity RegistrySessionSecurity();

constexpr int kDefaultSessionPort = 8400;

// The Velmor's host and client names from the registry ("" when unset).
void RegistryVelmorNames(std::string* host, std::string* clientName);
// The session port (1..65535), kDefaultSessionPort when unset or invalid.
int RegistrySessionPort();
// The file-transfer directory, "" when none is configured.
std::string RegistryFileXferDirectory();
// Writes "Session"/"nChatterFlag" = 0; false when the write failed.
bool RegistryClearChatterFlag();

}  // namespace oxnet
