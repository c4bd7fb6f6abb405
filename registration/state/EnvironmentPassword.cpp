// The database password that a calling program hands over through the
// environment.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message/CredentialHelpers.h"
#include "message/LogModule.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/OxSecretMask.h"
#include "platform/registry/OXPI_Focus.h"
#include "registration/state/RegistrationState.h"

namespace {

const char* const kModule = oxlog::kLogModule;
const char kLabel[] = "bool DecryptPassword(char*, unsigned long)";

}  // namespace

bool DecryptPassword(char* out, unsigned long outLength) {
  const char* encrypted = std::getenv("OX_DB_ACCESS");
  const char* instance = std::getenv("PEMBRO_INST");
  if (instance != nullptr) OXPI_Focus::setFocus(instance);

  OXSimLog log(kModule);
  if (encrypted == nullptr) {
    log.LogMessage(kLabel, -1, "Failed to get input password");
    return false;
  }
  std::string plain;
  const bool decrypted = UtilDecrypt(encrypted, plain) == 0;
  log.LogMessageV(kLabel, 2, "Decrypted string of [%s] has size [%d]",
                  oxlog::MaskSecret(encrypted).c_str(), static_cast<int>(plain.size()));
  if (decrypted && out != nullptr && outLength > 0) {
    const size_t copied = std::min<size_t>(plain.size(), outLength - 1);
    std::memcpy(out, plain.data(), copied);
    out[copied] = '\0';
  }
  // The clear text leaves this function only through out.
  std::fill(plain.begin(), plain.end(), '\0');
  log.LogMessageV(kLabel, 2, "Password decryption %s.", decrypted ? "completed" : "failed");
  return decrypted;
}
