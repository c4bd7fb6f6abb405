// The registry's password values: enciphered texts handed to and taken from
// the password encoder. Only the encoder's V8 text is ever stored.

#include <cerrno>
#include <memory>
#include <string>

#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/registry/RegistryValueFile.h"

namespace {

// The V8 form of an enciphered text: itself when the encoder accepts it as
// V8, else its conversion (from V3). False when it is neither.
bool ToV8(const std::string& encrypted, std::string* v8, unsigned long* error) {
  // A scratch object does the probing, so the caller's password object is not touched while the
  // text's form is still undecided.
  OXPassword probe;
  if (probe.setEncrypted(encrypted.c_str()) != 0) {
    *v8 = encrypted;
    return true;
  }
  unsigned long length = 0;
  // The first call passes no buffer and only asks for the length; the second one converts. A text
  // the encoder cannot convert already fails here, and its error code goes to the caller.
  if (probe.ConvertToV8(encrypted.c_str(), nullptr, &length) == 0) {
    *error = probe.getLastError();
    return false;
  }
  // One byte more than the reported length leaves space for a terminator: a length of 40 gives a
  // buffer of 41.
  std::string out(length + 1, '\0');
  unsigned long room = length + 1;
  if (probe.ConvertToV8(encrypted.c_str(), &out[0], &room) == 0) {
    *error = probe.getLastError();
    return false;
  }
  // Cuts the buffer to the length the encoder left in room, so that no padding becomes part of the
  // text.
  out.resize(room);
  *v8 = out;
  return true;
}

}  // namespace

int OXPlatformInfo::getPassword(const char* key, const char* name, OXPassword& password) {
  std::string stored;
  if (readText(key, name, &stored) == 0) return 0;
  std::string v8;
  unsigned long error = 0;
  // The caller's object receives the text only after ToV8 succeeded. An older text is converted
  // for this read alone; the stored value stays as it is.
  if (!ToV8(stored, &v8, &error) || password.setEncrypted(v8.c_str()) == 0) {
    fail(EBADMSG, "the password value \"" + std::string(name) +
                      "\" is not a text the encoder accepts (encoder error " +
                      std::to_string(error ? error : password.getLastError()) + ")");
    return 0;
  }
  return 1;
}

int OXPlatformInfo::setPassword(const char* key, const char* name, const OXPassword& password) {
  const char* encrypted = password.getEncrypted();
  // An empty password is refused before writing, so a value already stored under this name
  // survives the call.
  if (encrypted == nullptr || encrypted[0] == '\0') {
    fail(EINVAL, "the password object holds no password");
    return 0;
  }
  return writeValue(key, name, static_cast<int>(oxregistry::ValueType::kPassword), encrypted);
}

int OXPlatformInfo::setEncryptedPasswordAsV8(const char* key, const char* name,
                                             const char* encrypted) {
  // Must come before ToV8, whose std::string parameter cannot be built from a null pointer.
  if (encrypted == nullptr || encrypted[0] == '\0') {
    fail(EINVAL, "no enciphered password given");
    return 0;
  }
  std::string v8;
  unsigned long error = 0;
  if (!ToV8(encrypted, &v8, &error)) {
    fail(EINVAL, "not an enciphered password text (encoder error " + std::to_string(error) + ")");
    return 0;
  }
  return writeValue(key, name, static_cast<int>(oxregistry::ValueType::kPassword), v8);
}

// The returned pointer is owned by networkPassword, so callers must not delete it. A later
// successful call replaces that object; a failed one returns null and leaves the earlier object in
// place.
OXPassword* OXPI_PlatformBase::getNetworkPassword() {
  auto password = std::make_shared<OXPassword>();
  if (registry.getPassword("Session", "pCntInfo", *password) == 0) {
    lastError = registry.getLastError();
    return nullptr;
  }
  networkPassword = password;
  return networkPassword.get();
}
