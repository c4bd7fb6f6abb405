// The client's password and numeric id, as this machine records them.
#include <string>

#include "message/CredentialHelpers.h"
#include "platform/log/EvDebug.h"
#include "platform/registry/OXClient.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/InstallClientLabels.h"
#include "registration/client/OXInstallClient.h"

namespace {

const int kErrorTextSize = 1024;
const size_t kMaxClientNameLength = 255;

}  // namespace

bool OXInstallClient::GetClientPasswordFromRegistry(std::string& password) {
  OXPlatformInfo registry;
  std::string stored;
  registry.getString("Session", "pCntInfo", &stored);

  char errorText[kErrorTextSize] = {};
  char* converted = nullptr;
  if (OXPasswordConvert_V8ToV3(stored.c_str(), &converted, errorText) != -1) {
    password = converted != nullptr ? converted : "";
  } else {
    simLog.LogMessageV(oxinstallclient::kPasswordLabel, -1,
                       "Failed to convert client password from V8 to V3: [%s].", errorText);
    password = stored;
  }
  delete[] converted;
  return true;
}

unsigned long OXInstallClient::getClientId() {
  EvDebug debug;
  OXPlatformInfo registry;
  // A refused instance name fails the read below, which is reported.
  (void)registry.setFocus(OXPI_Focus::getFocus());

  const char* machine = registry.getPhysicalMachine();
  if (machine == nullptr) {
    debug.Error("Failed to get the local client name.");
    return 0;
  }
  const std::string name = std::string(machine).substr(0, kMaxClientNameLength);
  OXClient client(name.c_str(), false, 0);
  unsigned long id = 0;
  if (client.getClientId(id, nullptr) == 0) return id;
  debug.Error("Failed to get the local client Id for client: [%s]", name.c_str());
  return 0;
}
