// The version update and its registry-driven sender.
#include "requests/versionupdate/VersionUpdate.h"

#include <vector>

#include "message/CatalogueCodes.h"
#include "message/EntryGuard.h"
#include "message/LogModule.h"
#include "message/MessagePtr.h"
#include "message/messages/MessageValueSets.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/RegistryWriteLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/AutoRegisterState.h"
#include "requests/transport/ClientSetupTransport.h"
#include "requests/versionupdate/ConfigurationRequest.h"

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::SIMError;
using oxmsg::MessagePtr;

namespace {

using oxlog::kLogModule;

const char kSendLabel[] = "SendUpdateVersionToVL";
// The synchronising entry logs under its own label, while the send it triggers logs under
// kSendLabel.
const char kSynchLabel[] = "SynchClientConfigOnVL";

const char kUpdateFlagsKey[] = "UpdateFlags";
const char kSendStatusValue[] = "bSendUpdateStatus2VL2";
const char kPushJobIdValue[] = "nPushJobID";
const char kPushJobStatusValue[] = "PushJobStatusCode";
const char kSessionKey[] = "Session";
const char kAutoRegisterValue[] = "nAutoRegister";

// Adds the push job's number and status to the request when the registry holds a job number;
// without one the request is left unchanged. The same status goes into the clientError record of
// every client composition.
void MarkPushJob(ClientSetup& request, OXPlatformInfo& registry) {
  unsigned int jobId = 0;
  if (registry.getNumber(kUpdateFlagsKey, kPushJobIdValue, &jobId) == 0) return;
  unsigned int recorded = 0;
  if (registry.getNumber(kUpdateFlagsKey, kPushJobStatusValue, &recorded) == 0) recorded = 0;
  // A missing status and a recorded 0 are treated alike: both become kPushJobStatusNotRecorded. A
  // recorded 7, for example, is sent as 7.
  const long long status = recorded != 0 ? recorded : oxcodes::kPushJobStatusNotRecorded;
  oxmsg::SetInt(request, ClientSetup::JobID, jobId);
  // JobID is already set at this point, so a request without compositions still carries the job
  // number, only without a status.
  if (!oxmsg::IsSet(request, ClientSetup::clientComposition)) return;
  std::vector<ClientsComposition>* compositions =
      oxmsg::List<ClientsComposition>(request, ClientSetup::clientComposition, false);
  if (compositions == nullptr) return;
  for (ClientsComposition& composition : *compositions) {
    auto& error = oxmsg::Object<SIMError>(composition, ClientsComposition::clientError, true);
    oxmsg::SetInt(error, SIMError::ErrorCode, status);
  }
}

void MoveAutoRegisterState(OXSimLog& log, OXPlatformInfo& registry) {
  int state = AUTO_REGISTER_VERSION_UPDATE;
  if (registry.getRegInt(kSessionKey, kAutoRegisterValue, &state) == 0) {
    state = AUTO_REGISTER_VERSION_UPDATE;
  }
  if (state != AUTO_REGISTER_VERSION_UPDATE) {
    log.LogMessageV(kSendLabel, 0, "Skip nAutoRegister update as it is [%d]", state);
    return;
  }
  const int next = AUTO_REGISTER_REQUEST_SENT;
  oxlog::LogWrite(log, kSendLabel, registry.setRegInt(kSessionKey, kAutoRegisterValue, next),
                  oxlog::Line(-1, "Failed to update nAutoRegister flag to [%d]", next),
                  oxlog::Line(2, "Successfully updated nAutoRegister flag to [%d]", next));
}

bool SendUpdate(bool async, const char* instance) {
  long long flags = OXInstallManager::REQUEST_FLAG_VERSION_UPDATE;
  bool accepted = false;
  if (instance != nullptr && *instance != '\0') OXPI_Focus::setFocus(instance);
  OXSimLog log(kLogModule);
  log.LogMessageV(kSendLabel, 0,
                  "Received a request to update client SP version with async flag [%s]",
                  async ? "true" : "false");

  OXInstallClient client;
  MessagePtr request(client.GetClientSetup());
  if (!client.RetrieveClientConfigWithSPInfo(false)) {
    log.LogMessage(kSendLabel, -1,
                   "Failed to retrieve client configuration & package info from local registry");
    return false;
  }
  client.RetrieveFailoverVLSPInfo();

  oxconfigrequest::SetFocusOfProcess(*request);
  oxmsg::SetInt(*request, ClientSetup::RemoteClient, async ? 1 : 0);
  oxmsg::SetInt(*request, ClientSetup::operationType, OXInstallManager::SIM_OP_CLIENT_CONFIG);
  oxmsg::SetInt(*request, ClientSetup::requestType, OXInstallManager::REQUEST_SOURCE_INSTALLER);
  auto& installFlags =
      oxmsg::Object<OXInstallManager::InstallFlags>(*request, ClientSetup::installFlags, true);
  oxmsg::SetInt(installFlags, OXInstallManager::InstallFlags::upgradeMode, 1);

  OXPlatformInfo registry;
  if (async) flags |= OXInstallManager::REQUEST_FLAG_ASYNC;
  MarkPushJob(*request, registry);
  oxmsg::SetInt(*request, ClientSetup::requestFlags, flags);

  log.LogMessage(kSendLabel, 0, "Sending client update request to VL");
  MessagePtr answer;
  const int result = ProcessClientSetupRequest(request.get(), oxmsg::Out(answer));

  if (oxconfigrequest::GoodAnswer(result, answer.get())) {
    accepted = true;
    log.LogMessage(kSendLabel, 0, "Processed request to synchronize local client information");
  } else if (async && result == 0 && !oxconfigrequest::AnswerHasErrorCode(answer.get())) {
    // The Velmor takes an asynchronous request without answering it. A result
    // other than 0 means the request never left (nothing to accept).
    accepted = true;
    log.LogMessage(kSendLabel, 0, "Successfully sent async request to Velmor");
  } else {
    log.LogMessage(kSendLabel, -1,
                   "Failed to update client information in VL. Error code is missing");
  }

  if (async && accepted) MoveAutoRegisterState(log, registry);
  return accepted;
}

bool Synchronise(const char* instance) {
  if (instance != nullptr && *instance != '\0') OXPI_Focus::setFocus(instance);
  OXSimLog log(kLogModule);
  OXPlatformInfo registry;
  unsigned int wanted = 0;
  if (registry.getNumber(kUpdateFlagsKey, kSendStatusValue, &wanted) == 0) wanted = 0;
  if (wanted == 0) {
    log.LogMessage(kSynchLabel, 9,
                   "Skip sending update information to VL due to registry override");
    return true;
  }
  const bool sent = SendUpdateVersionToVL(false, nullptr);
  if (sent) {
    oxlog::LogWrite(log, kSynchLabel, registry.setNumber(kUpdateFlagsKey, kSendStatusValue, 0),
                    oxlog::Line(-1, "Failed to reset send-update-status registry info"),
                    oxlog::Line(2, "Successfully reset send-update-status registry info"));
  }
  return sent;
}

}  // namespace

bool SendUpdateVersionToVL(bool async, const char* instance) {
  return oxguard::Guarded(kSendLabel, false, [&] { return SendUpdate(async, instance); });
}

extern "C" bool SynchClientConfigOnVL(const char* instance) {
  return oxguard::Guarded(kSynchLabel, false, [&] { return Synchronise(instance); });
}
