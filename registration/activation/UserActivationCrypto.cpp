// Encryption of the per-user activation values.
#include <string.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/registry/OXPassword.h"
#include "registration/activation/UserActivation.h"

namespace UserActivation {

namespace {

const size_t kDecryptBufferSize = 1024;

void Wipe(void* data, size_t size) { ::explicit_bzero(data, size); }

}  // namespace

bool Encrypt(std::string& value) {
  OXPassword encoder(0);
  unsigned long size = 0;
  if (encoder.encrypt(value.c_str(), nullptr, &size) == 0) {
    g_evDebug.Log(EvDebug::kErrorLevel, "Encrypt", "Could not find encrypted propValue size");
    return false;
  }
  std::vector<char> buffer;
  try {
    buffer.assign(size + 2, '\0');
  } catch (const std::bad_alloc&) {
    g_evDebug.Log(EvDebug::kErrorLevel, "Encrypt",
                  "No memory available for the encrypted propValue");
    return false;
  }
  unsigned long length = static_cast<unsigned long>(buffer.size());
  const bool encrypted = encoder.encrypt(value.c_str(), buffer.data(), &length) != 0;
  if (encrypted) value.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  Wipe(buffer.data(), buffer.size());
  if (!encrypted) {
    g_evDebug.Log(EvDebug::kErrorLevel, "Encrypt", "Failed to encrypt the propValue");
    return false;
  }
  return true;
}

bool Decrypt(std::string& value) {
  char buffer[kDecryptBufferSize] = {0};
  unsigned long length = sizeof buffer;
  OXPassword encoder(0);
  const bool decrypted = encoder.decrypt(value.c_str(), buffer, &length) != 0;
  // A text that fills the buffer has no terminator: its length bounds it.
  if (decrypted) value.assign(buffer, ::strnlen(buffer, sizeof buffer));
  Wipe(buffer, sizeof buffer);
  if (!decrypted) {
    g_evDebug.Log(EvDebug::kErrorLevel, "Decrypt", "unable to decrypt propValue");
    value.clear();
    return false;
  }
  return true;
}

}  // namespace UserActivation
