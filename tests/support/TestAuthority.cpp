#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

#include "platform/session/SessionSettings.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

constexpr long kDay = 24 * 60 * 60;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

Key NewKey() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// The context gives OpenSSL the two certificates it needs to compute values such as "hash" (from
// the subject's public key) and "keyid" (from the issuer's key identifier). X509_add_ext stores a
// copy, so the extension made here is freed afterwards.
void AddExtension(X509* x, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr && X509_add_ext(x, ext, -1) == 1, "extension");
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, signed by issuer (itself when
// null), valid from `fromSeconds` to `toSeconds` relative to now.
Cert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                     const char* altNames, long fromSeconds, long toSeconds, long serial,
                     const std::string& comment = std::string()) {
  Cert x(X509_new());
  Check(x != nullptr, "certificate");
  X509_set_version(x.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(x.get()), fromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), toSeconds);
  X509_set_pubkey(x.get(), key);
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : x.get();
  X509_set_issuer_name(x.get(), X509_get_subject_name(signer));
  AddExtension(x.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    AddExtension(x.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(x.get(), signer, NID_authority_key_identifier, "keyid");
    AddExtension(x.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(x.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(x.get(), signer, NID_ext_key_usage, "serverAuth,clientAuth");
    if (altNames != nullptr) AddExtension(x.get(), signer, NID_subject_alt_name, altNames);
    if (!comment.empty()) AddExtension(x.get(), signer, NID_netscape_comment, comment.c_str());
  }
  Check(X509_sign(x.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return x;
}

std::string CertificatePem(X509* x) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  // BIO_get_mem_data returns a pointer into the BIO's own buffer, so the bytes are copied out
  // before BIO_free.
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

std::string KeyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

void Write(const std::string& path, const std::string& contents, int mode) {
  // The mode given to open applies only to a new file and is reduced by the umask; chmod sets it
  // exactly.
  Check(WriteFile(path, contents, mode) && ::chmod(path.c_str(), mode) == 0, "writing a file");
}

// Each identity gets a fresh key, and its file names come from name: "client" gives client.pem and
// client-key.pem in folder. The key itself is freed on return, leaving the files as its only copy.
TlsIdentity Issue(const std::string& folder, const char* name, X509* issuer, EVP_PKEY* issuerKey,
                  const char* altNames, long from, long to, long serial,
                  const std::string& comment = std::string()) {
  Key key = NewKey();
  Cert x = MakeCertificate(key.get(), name, issuer, issuerKey, altNames, from, to, serial, comment);
  TlsIdentity identity{folder + "/" + name + ".pem", folder + "/" + name + "-key.pem"};
  Write(identity.certificateFile, CertificatePem(x.get()), 0644);
  Write(identity.privateKeyFile, KeyPem(key.get()), 0600);
  return identity;
}

TestAuthority Make() {
  constexpr char kLoopbackNames[] = "IP:127.0.0.1,IP:::1,DNS:localhost";
  TestAuthority authority;
  authority.folder = MakeTempDir("oxtestauthority");
  Check(!authority.folder.empty(), "temporary folder");
  const std::string& dir = authority.folder;

  Key anchorKey = NewKey();
  Cert anchor = MakeCertificate(anchorKey.get(), "Test authority", nullptr, nullptr, nullptr, -kDay,
                                30 * kDay, 1);
  authority.anchorFile = dir + "/anchor.pem";
  Write(authority.anchorFile, CertificatePem(anchor.get()), 0644);
  Key foreignKey = NewKey();
  Cert foreign = MakeCertificate(foreignKey.get(), "Foreign authority", nullptr, nullptr, nullptr,
                                 -kDay, 30 * kDay, 2);
  authority.foreignAnchorFile = dir + "/foreign-anchor.pem";
  Write(authority.foreignAnchorFile, CertificatePem(foreign.get()), 0644);

  X509* a = anchor.get();
  EVP_PKEY* k = anchorKey.get();
  authority.velmor = Issue(dir, "velmor", a, k, kLoopbackNames, -kDay, 30 * kDay, 10);
  authority.client = Issue(dir, "client", a, k, kLoopbackNames, -kDay, 30 * kDay, 11);
  authority.wrongName =
      Issue(dir, "wrong-name", a, k, "DNS:elsewhere.invalid", -kDay, 30 * kDay, 12);
  authority.commonNameOnly = Issue(dir, "localhost", a, k, nullptr, -kDay, 30 * kDay, 16);
  authority.expired = Issue(dir, "expired", a, k, kLoopbackNames, -2 * kDay, -kDay, 13);
  authority.oversized = Issue(dir, "oversized", a, k, kLoopbackNames, -kDay, 30 * kDay, 15,
                              std::string(80 * 1024, 'x'));
  authority.foreign =
      Issue(dir, "foreign", foreign.get(), foreignKey.get(), kLoopbackNames, -kDay, 30 * kDay, 14);
  return authority;
}

}  // namespace

const TestAuthority& TestAuthority::Get() {
  // The static runs its initializer once, even with several threads calling. After a failure the
  // empty authority is kept: later callers get empty paths, and neither the attempt nor the
  // failure report is repeated.
  static const TestAuthority authority = [] {
    try {
      return Make();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return TestAuthority();
    }
  }();
  return authority;
}

// The result of mkdir is ignored since the folder may already exist; if it could not be made, the
// first write fails. The key's final chmod also tightens a key file that was there before with a
// wider mode.
bool InstallTlsFiles(const std::string& folder, const std::string& anchorFile,
                     const TlsIdentity& identity) {
  ::mkdir(folder.c_str(), 0700);
  return WriteFile(folder + "/" + oxnet::kTrustAnchorFileName, ReadFile(anchorFile), 0644) &&
         WriteFile(folder + "/" + oxnet::kCertificateFileName, ReadFile(identity.certificateFile),
                   0644) &&
         WriteFile(folder + "/" + oxnet::kPrivateKeyFileName, ReadFile(identity.privateKeyFile),
                   0600) &&
         ::chmod((folder + "/" + oxnet::kPrivateKeyFileName).c_str(), 0600) == 0;
}

}  // namespace oxtest
