// Loads an install request from XML text through the installed library and
// prints its error code: proof that headers, libraries and package files fit.
#include <cstdio>
#include <string>

#include "message/MessageFiles.h"

int main() {
  const std::string xml =
      "<OXInstallManager_ClientSetup operationType=\"35\">"
      "<SimError ErrorCode=\"7\"/></OXInstallManager_ClientSetup>";
  auto* request = new OXInstallManager::ClientSetup();
  std::string error;
  if (ConvertStringToClientSetup(xml, request, error) != 0) {
    std::printf("consumer: the request could not be loaded: %s\n", error.c_str());
    FreeMessageObject(request);
    return 1;
  }
  long long code = GetSIMErrorCodeFromXML(request);
  FreeMessageObject(request);
  std::printf("consumer: error code %lld\n", code);
  return code == 7 ? 0 : 1;
}
