// The base form of the answer application, whose complete form belongs to
// the answer-application code of this folder. It is a weak definition: where
// the complete form is linked into the library it takes the place of this
// one.
//
// The base form does what the registration road needs at the least: the
// answer's verdict recorded (registered and nothing pending after a good
// answer, the pre-image request removed; failed with the answer's text
// otherwise).
#include <unistd.h>

#include <string>
#include <vector>

#include "message/MessageFiles.h"
#include "message/messages/FieldAccess.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/net/COxNetwork.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/AutoRegisterState.h"
#include "registration/OXInstallClient.h"
#include "registration/RegistrationState.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;

namespace {

const char kAnswerLabel[] = "OXInstallClient::ProcessClientInstallResponse";

void RecordOutcome(long long state, const std::string& reason) {
  OXPlatformInfo registry;
  registry.setNumber("Session", "nAutoRegister", static_cast<unsigned long>(state));
  registry.setString("Session", "sAutoRegisterErrorMsg", reason.c_str(), reason.size());
}

}  // namespace

__attribute__((weak)) bool OXInstallClient::ProcessClientInstallResponse(ClientSetup* answer,
                                                                         bool /*pushed*/,
                                                                         bool /*namesGiven*/,
                                                                         bool& /*restart*/) {
  unsigned long code = 0;
  std::string text;
  if (answer == nullptr || XmlUtils::GetResponseInfo(answer, code, text) != 0) {
    simLog.LogMessage(kAnswerLabel, -1, "The answer carries no verdict");
    return false;
  }
  if (code != 0) {
    simLog.LogMessageV(kAnswerLabel, -1, "The Velmor refused the registration: [%lu] %s", code,
                       text.c_str());
    RecordOutcome(AUTO_REGISTER_FAILED, text);
    return false;
  }
  if (COxNetwork::clearAntiChatterFlag() == 0) {
    simLog.LogMessage(kAnswerLabel, -1, "Failed to turn on the registered state");
    return false;
  }
  std::string path;
  getPreimageModeFileFullPath(path);
  ::unlink(path.c_str());
  RecordOutcome(AUTO_REGISTER_NONE, "");
  simLog.LogMessage(kAnswerLabel, 0, "The registration answer is processed");
  return true;
}
