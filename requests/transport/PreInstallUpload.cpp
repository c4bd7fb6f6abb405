// The upload step of a configuration request: the files its client
// compositions list go to the Velmor on the request's own session, in order,
// before the request itself.
#include <cstdint>
#include <string>
#include <vector>

#include "message/LogModule.h"
#include "message/messages/FieldAccess.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "registration/state/RegistrationState.h"
#include "requests/transport/ClientSetupTransport.h"
#include "utilities/SystemUtils.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

// Sends the files listed in a configuration request to the Velmor before the request itself goes
// out. PerformPreInstallActivity filters by operation and instance, has GetListofFilesToSendToVL
// gather the paths from all client compositions, and on a remote client passes them one by one to
// the caller's session. The first failed transfer ends the step with false, and SendRequest then
// gives up the request.
bool GetListofFilesToSendToVL(ClientSetup* request, std::vector<std::string>* files) {
  OXSimLog log(oxlog::kLogModule);
  const char label[] = "GetListofFilesToSendToVL";
  log.LogMessage(label, 2, "Stated");
  if (request == nullptr || files == nullptr ||
      !oxmsg::IsSet(*request, ClientSetup::clientComposition)) {
    log.LogMessage(label, -1, "Client composition is missing in XML");
    return false;
  }
  std::vector<ClientsComposition>* compositions =
      oxmsg::List<ClientsComposition>(*request, ClientSetup::clientComposition, false);
  if (compositions != nullptr) {
    for (ClientsComposition& composition : *compositions) {
      if (!oxmsg::IsSet(composition, ClientsComposition::filesToSendToVL)) continue;
      log.LogMessage(label, 0, "We need to send file(s) over to Velmor.");
      std::vector<std::string>* listed =
          oxmsg::TextList(composition, ClientsComposition::filesToSendToVL, false);
      // Paths are appended to what the caller's vector already holds, and a path listed twice is
      // kept twice.
      if (listed != nullptr) files->insert(files->end(), listed->begin(), listed->end());
    }
  }
  log.LogMessage(label, 2, "Finished");
  return true;
}

// True also means that there was nothing to do: no request, another operation, an unknown instance
// or an empty list. Only a failed transfer gives false.
bool PerformPreInstallActivity(ClientSetup* request, OXInstallNetwork* session,
                               OXInstallManager::SIMError&) {
  OXSimLog log(oxlog::kLogModule);
  const char label[] = "PerformPreInstallActivity";
  if (request == nullptr) return true;
  long long operation = oxmsg::IsSet(*request, ClientSetup::operationType)
                            ? oxmsg::GetInt(*request, ClientSetup::operationType)
                            : 0;
  // The operation is compared by its low 32 bits, so 0x100000005 counts as 5. A missing operation
  // counts as 0.
  if (static_cast<int32_t>(static_cast<uint32_t>(operation)) !=
      OXInstallManager::SIM_OP_CLIENT_CONFIG)  // only configuration requests carry uploads
    return true;

  std::string focus = oxmsg::IsSet(*request, ClientSetup::Focus)
                          ? oxmsg::GetText(*request, ClientSetup::Focus)
                          : std::string();
  if (!IsFocusExist(focus.c_str())) {
    log.LogMessage(label, 2, "Focus does not exist, returning");
    return true;
  }

  log.LogMessage(label, 2, "Checking if we need to send some files to VL");
  std::vector<std::string> files;
  // The result can be ignored: on false the vector is still empty, the loop does not run and the
  // request goes on without uploads.
  GetListofFilesToSendToVL(request, &files);
  OXPI_Velmor velmor;
  const char* pembro = velmor.getPembroDirectory();
  // Building a std::string from a null pointer is undefined, hence the test.
  std::string velmorDirectory = pembro != nullptr ? pembro : "";

  for (std::string& path : files) {
    if (IsRemoteClient(false)) {
      log.LogMessageV(label, 0, "Sending file %s to VL", path.c_str());
      // A missing session cannot carry the file: that is a failed upload.
      if (session == nullptr || session->SendFile(path) != 0) {
        log.LogMessageV(label, -1, "Failed to send file %s to VL", path.c_str());
        return false;
      }
      log.LogMessageV(label, 0, "Successfully sent file %s to VL", path.c_str());
    } else {
      log.LogMessageV(label, 0, "Copying file %s to %s ", path.c_str(), velmorDirectory.c_str());
    }
  }
  log.LogMessage(label, 2, "Finished checking if we need to send some files to VL");
  return true;
}
