// A certificate authority for tests, made with the OpenSSL API once per test
// process, with the certificates the session tests need (EC P-256 keys, PEM
// files in a temporary folder removed at exit; key files mode 0600).
//
//   velmor     the loopback Velmor: names 127.0.0.1, ::1 and localhost
//   client     this machine (an instance's own certificate): the same names
//   wrongName  from the authority, but naming only elsewhere.invalid
//   commonNameOnly  from the authority, with the common name localhost and
//              no subject alternative names at all
//   expired    from the authority, loopback names, expired a day ago
//   foreign    loopback names, issued by another authority (foreignAnchor)
//   oversized  from the authority, loopback names, carrying a comment that
//              makes it larger than a peer's certificate may be
#pragma once

#include <string>

namespace oxtest {

struct TlsIdentity {
  std::string certificateFile;
  std::string privateKeyFile;
};

struct TestAuthority {
  std::string folder;
  std::string anchorFile;
  std::string foreignAnchorFile;
  TlsIdentity velmor;
  TlsIdentity client;
  TlsIdentity wrongName;
  TlsIdentity commonNameOnly;
  TlsIdentity expired;
  TlsIdentity foreign;
  TlsIdentity oversized;

  // The authority of this process (made on first use; fails the test when
  // it cannot be made).
  static const TestAuthority& Get();
};

// Copies a trust anchor and an identity into `folder` (created) under the
// default file names of an instance's TLS files; the key gets mode 0600.
// False when a file could not be written.
bool InstallTlsFiles(const std::string& folder, const std::string& anchorFile,
                     const TlsIdentity& identity);

}  // namespace oxtest
