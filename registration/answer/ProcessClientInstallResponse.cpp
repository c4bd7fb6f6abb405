// Applying the management server's registration answer to this machine.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "message/EntryGuard.h"
#include "message/MessageFiles.h"
#include "message/ReplyError.h"
#include "message/messages/FieldAccess.h"
#include "message/xmlutils/XmlUtils.h"
#include "platform/log/OxSecretMask.h"
#include "platform/log/RegistryWriteLog.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPI_Session.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/COxNetwork.h"
#include "registration/answer/AnswerCalls.h"
#include "registration/answer/ClientRenameIntent.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ManagementServerSwitch.h"
#include "registration/switch/ServerSwitchPending.h"
#include "utilities/CaseCompare.h"
#include "utilities/OxCriticalSection.h"

using OXInstallManager::ClientSetup;
using OXInstallManager::PackageInformation;
using OXInstallManager::SIMOperationType;

namespace {

const char kLabel[] =
    "bool OXInstallClient::ProcessClientInstallResponse(OXInstallManager::ClientSetup*, bool, "
    "bool, bool&)";

// An answer without an operation type matches neither the already-registered
// test nor the software-version test, so it is applied under the lock.
const long long kNoOperationType = -1;
// How often, in milliseconds, the driver fetches the answer to a pushed
// request that the server acknowledged.
const unsigned long kPushedResponseInterval = 60000;
const char kAsyncAnswered[] = "Client respond to the async request.";

std::string GuidKey(const std::string& clientName) { return "Machines//" + clientName; }

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// One answer's application, step by step; each step that ends the answer
// says so by its result (the answer's result), the others go on.
class AnswerSteps {
 public:
  AnswerSteps(OXInstallClient& client, OXSimLog& log, ClientSetup& reply, ClientSetup* answer,
              bool pushed, bool namesGiven, bool& restart)
      : client_(client),
        log_(log),
        reply_(reply),
        answer_(answer),
        pushed_(pushed),
        namesGiven_(namesGiven),
        restart_(restart) {}

  bool Run(OxCriticalSection& lock);

 private:
  bool ReadClientName();
  bool IdentityAccepted();
  bool PasswordAccepted();
  bool ReadVerdict();
  void ReadOperationType();
  bool AlreadyRegistered();
  bool FollowServerSwitch(bool* done);
  bool Rename();
  bool Acknowledge();
  bool StoreVelmorGuid();
  bool StoreClientGuid();
  bool MarkRegistered();
  void SaveActivation();
  void MarkPreImagePackages();
  void MarkPackages(ClientSetup* preimage);
  void ResetPendingValues();
  void WriteRequestId(int id);
  bool Record();

  OXInstallClient& client_;
  OXSimLog& log_;
  ClientSetup& reply_;
  ClientSetup* const answer_;
  const bool pushed_;
  const bool namesGiven_;
  bool& restart_;

  OXPlatformInfo registry_;
  std::string clientName_;
  long long state_ = -1;
  std::string reason_;
  int requestId_ = -1;
  long long operationType_ = kNoOperationType;
  std::string storedGuid_;
  bool push_ = false;
};

bool AnswerSteps::Run(OxCriticalSection& lock) {
  {
    // A rename that a killed process left is finished first: the identity
    // check reads the GUID under the client's name.
    OxCriticalSectionLock held(&lock);
    if (oxinstallclient::FinishInterruptedRename(log_)) restart_ = true;
    // So is a switch of Velmor names that one left.
    (void)oxswitch::FinishInterruptedSwitch(log_);
  }
  if (!ReadClientName()) return false;
  if (answer_ == nullptr) {
    reason_ = "No output file with response was found";
    return Record();
  }
  push_ = (XmlUtils::GetRequestFlags(answer_) & OXInstallManager::REQUEST_FLAG_PUSH) != 0;
  if (pushed_ && !IdentityAccepted()) return false;
  if (!ReadVerdict()) return Record();
  ReadOperationType();
  if (AlreadyRegistered()) return true;
  if (operationType_ == OXInstallManager::SIM_OP_SP_VERSION_UPDATE) {
    log_.LogMessageV(kLabel, 0,
                     "SP version update request has been successfully returned for client [%s]",
                     clientName_.c_str());
    state_ = AUTO_REGISTER_NONE;
    return Record();
  }

  OxCriticalSectionLock held(&lock);
  bool done = false;
  if (!FollowServerSwitch(&done)) return done || Record();
  if (!Rename()) return Record();
  if (requestId_ >= 0) return Acknowledge();
  if (StoreVelmorGuid() && StoreClientGuid() && MarkRegistered()) MarkPreImagePackages();
  return Record();
}

bool AnswerSteps::ReadClientName() {
  const char* physical = registry_.getPhysicalMachine();
  if (physical == nullptr) {
    log_.LogMessage(kLabel, -1, "Client name is not set in the registry");
    return false;
  }
  clientName_ = physical;
  log_.LogMessageV(kLabel, 0, "Starting to process XML response for [%s]", clientName_.c_str());
  return true;
}

// A pushed answer must be meant for this client.
bool AnswerSteps::IdentityAccepted() {
  bool accepted = false;
  if (registry_.getString(GuidKey(clientName_).c_str(), "sGUID", &storedGuid_) == 1) {
    std::string answerGuid;
    if (XmlUtils::GetClientGUID(answer_, 0, answerGuid) != 0) {
      log_.LogMessageV(kLabel, 0, "Client GUID [%s] is missing in response", storedGuid_.c_str());
    } else if (STRICMP(answerGuid, storedGuid_) == 0) {
      log_.LogMessageV(kLabel, 0, "Found matching client GUID [%s]", answerGuid.c_str());
      accepted = true;
    } else {
      log_.LogMessageV(kLabel, 0, "Client GUID [%s] doesn't match the one in registry [%s]",
                       answerGuid.c_str(), storedGuid_.c_str());
    }
  }
  if (!accepted) accepted = PasswordAccepted();
  if (!accepted) {
    log_.LogMessage(kLabel, -1, "Invalid async response");
    oxreply::SetReplyErrorText(reply_, 0, 0, "Drop the invalid async response.");
  }
  return accepted;
}

bool AnswerSteps::PasswordAccepted() {
  std::string answerPassword;
  if (XmlUtils::GetClientPassword(answer_, 0, answerPassword) != 0) return false;
  OXPI_PlatformBase platform;
  OXPassword* networkPassword = platform.getNetworkPassword();
  if (networkPassword != nullptr && networkPassword->compareEncPwd(answerPassword.c_str()) == 1) {
    log_.LogMessage(kLabel, 0, "Found matching client password");
    return true;
  }
  log_.LogMessage(kLabel, 0, "Client password doesn't match");
  return false;
}

// The server's verdict; false when it carries an error.
bool AnswerSteps::ReadVerdict() {
  unsigned long code = 0;
  std::string errorText;
  if (XmlUtils::GetResponseInfo(answer_, code, errorText) != 0) return true;
  if (code != 0) {
    log_.LogMessageV(kLabel, -1, "XML message returned error code [%d:%s]", static_cast<int>(code),
                     errorText.c_str());
    state_ = AUTO_REGISTER_FAILED;
    reason_ = errorText;
    return false;
  }
  state_ = AUTO_REGISTER_NONE;
  return true;
}

void AnswerSteps::ReadOperationType() {
  XmlUtils::GetXMLRequestID(answer_, requestId_);
  SIMOperationType readType{};
  if (XmlUtils::GetOperationType(answer_, readType) == 0) operationType_ = readType;
}

// Nothing to apply for a client the server already knows.
bool AnswerSteps::AlreadyRegistered() {
  bool registered = false;
  if (operationType_ == OXInstallManager::SIM_OP_CLIENT_CONFIG) {
    registered = requestId_ > 0;
  } else if (operationType_ == OXInstallManager::SIM_OP_INSTALL_RESPONSE) {
    SIMOperationType readType{};
    if (XmlUtils::GetClientOperationType(answer_, 0, readType) == 0) operationType_ = readType;
    registered = operationType_ == OXInstallManager::SIM_OP_CLIENT_CONFIG;
  }
  if (!registered || OXPI_Session(0, 1).IsAntiChatterFlagOn() != 0) return false;
  log_.LogMessageV(kLabel, 0, "Client [%s] has been registered", clientName_.c_str());
  state_ = AUTO_REGISTER_NONE;
  return true;
}

// A move to another server, or new server names. False ends the answer:
// *done tells a move handed to the new server (true) from a failure.
bool AnswerSteps::FollowServerSwitch(bool* done) {
  unsigned long flags = NEED_REGISTER_SEND_REQUEST;
  if (push_) flags |= NEED_REGISTER_FIREWALL_ONLY;
  const int switched = oxanswer::Calls().serverSwitch(answer_, flags);
  if (push_) {
    if (switched == 2) restart_ = true;
    if (switched == 2 || switched == 0) return true;
    reason_ = "Failed to update VL client names or FW config in client registry";
    return false;
  }
  if (switched == 1) return true;
  if (switched == 0) {
    reason_ = kAsyncAnswered;
    state_ = AUTO_REGISTER_NONE;
    log_.LogMessage(kLabel, 0, "Successfully submitted client config request to destination VL.");
    *done = true;
    return false;
  }
  reason_ = "Failed to register to destination VL";
  return false;
}

// A new name for this client.
bool AnswerSteps::Rename() {
  std::string newName;
  if (!(namesGiven_ && XmlUtils::GetClientName(answer_, 0, newName) == 0)) {
    newName.clear();
    XmlUtils::GetUpdatedClientNames(answer_, newName);
  }
  if (newName.empty() || STRICMP(newName, clientName_) == 0) return true;
  if (!client_.renameClientName(clientName_.c_str(), newName.c_str())) {
    log_.LogMessageV(kLabel, -1, "Failed to change client name from [%s] to [%s]",
                     clientName_.c_str(), newName.c_str());
    reason_ = "Failed to update client name in client registry";
    return false;
  }
  clientName_ = newName;
  log_.LogMessageV(kLabel, 0, "Client name is updated to [%s]. Turn on service restart flag",
                   clientName_.c_str());
  restart_ = true;
  return true;
}

// The server took the request and answers later.
bool AnswerSteps::Acknowledge() {
  WriteRequestId(requestId_);
  if (push_) {
    (void)oxlog::LogWrite(
        log_, kLabel,
        registry_.setNumber("Session", "nGetResponseInterval", kPushedResponseInterval),
        oxlog::Line(-1,
                    "Failed to update registry with the time interval to pull client "
                    "registration response"),
        oxlog::Line(0,
                    "Successfully updated registry with time interval [%d] to get client "
                    "registration response",
                    static_cast<int>(kPushedResponseInterval)));
  }
  state_ = AUTO_REGISTER_NONE;
  return true;
}

// The final answer: the identities the server assigned.
bool AnswerSteps::StoreVelmorGuid() {
  std::string velmorGuid;
  if (XmlUtils::GetVLGUID(answer_, velmorGuid) != 0) return true;
  std::string storedVelmorGuid;
  registry_.getString("Velmor", "sVLGUID", &storedVelmorGuid);
  if (STRICMP(velmorGuid, storedVelmorGuid) == 0) {
    log_.LogMessage(kLabel, 2, "No need to update VL GUID");
    return true;
  }
  if (!oxlog::LogWrite(
          log_, kLabel,
          registry_.setString("Velmor", "sVLGUID", velmorGuid.data(), velmorGuid.size()),
          oxlog::Line(-1, "Failed to update VL GUID to [%s] for client [%s]", velmorGuid.c_str(),
                      clientName_.c_str()),
          oxlog::Line(0, "VL GUID is updated to [%s] for client [%s]", velmorGuid.c_str(),
                      clientName_.c_str()))) {
    reason_ = "Failed to update VL GUID in client registry";
    return false;
  }
  return true;
}

bool AnswerSteps::StoreClientGuid() {
  std::string clientGuid;
  if (XmlUtils::GetClientGUID(answer_, 0, clientGuid) != 0 || clientGuid.empty()) return true;
  // Under the current name: after a rename the old key no longer exists.
  const std::string key = GuidKey(clientName_);
  if (storedGuid_.empty()) registry_.getString(key.c_str(), "sGUID", &storedGuid_);
  if (STRICMP(clientGuid, storedGuid_) == 0) {
    log_.LogMessage(kLabel, 2, "No need to update client GUID");
    return true;
  }
  if (!oxlog::LogWrite(
          log_, kLabel,
          registry_.setString(key.c_str(), "sGUID", clientGuid.data(), clientGuid.size()),
          oxlog::Line(-1, "Failed to update client GUID [%s] for client [%s]", clientGuid.c_str(),
                      clientName_.c_str()),
          oxlog::Line(0, "Client GUID is updated to [%s] for client [%s]", clientGuid.c_str(),
                      clientName_.c_str()))) {
    reason_ = "Failed to update client GUID in client registry";
    return false;
  }
  return true;
}

// "nHideRegisterMe", the activated user and the registered state.
bool AnswerSteps::MarkRegistered() {
  // The failure line names the registry's error, which is read after the write.
  const int hidden = registry_.setNumber("Session", "nHideRegisterMe", 1);
  const std::string failure =
      std::string("Failed to turn on nHideRegisterMe in client registry: ") +
      registry_.getLastErrorMsg();
  if (!oxlog::LogWrite(log_, kLabel, hidden, oxlog::Line(-1, "%s", failure.c_str()),
                       oxlog::Line(0, "Turned on nHideRegisterMe in client registry"))) {
    reason_ = failure;
    return false;
  }
  SaveActivation();
  if (COxNetwork::clearAntiChatterFlag() == 0) {
    reason_ = std::string("Failed to turn off nChatterFlag in client registry: ") +
              registry_.getLastErrorMsg();
    log_.LogMessage(kLabel, -1, reason_.c_str());
    return false;
  }
  log_.LogMessage(kLabel, 0, "Turned off nChatterFlag in client registry");
  return true;
}

void AnswerSteps::SaveActivation() {
  std::string activation;
  if (XmlUtils::GetActivateClientDetails(answer_, activation) != 0 || activation.empty()) return;
  const std::pair<int, std::string> saved = oxanswer::Calls().saveActivatedUser(activation);
  if (saved.first == 0) {
    // The details are an activation reply: its secret fields stay out of the log.
    std::string shown;
    if (!oxlog::MaskSecretsInXml(activation, shown)) shown = oxlog::MaskSecret(activation);
    log_.LogMessageV(kLabel, 0, "Successfully updated UserActivation registry with [%d] [%s]", 0,
                     shown.c_str());
  } else {
    log_.LogMessageV(kLabel, 0, "Failed to update UserActivation registry with [%d] [%s]",
                     saved.first, saved.second.c_str());
  }
}

// The packages of the pre-image request are registered now.
void AnswerSteps::MarkPreImagePackages() {
  std::string preimagePath;
  getPreimageModeFileFullPath(preimagePath);
  if (!FileExists(preimagePath)) return;
  std::unique_ptr<ClientSetup> preimage(new ClientSetup());
  std::string loadError;
  if (PopulateClientSetupFromXmlFile(preimage.get(), preimagePath, loadError) == 0) {
    MarkPackages(preimage.get());
  } else {
    log_.LogMessageV(kLabel, -1, "Failed to get data from [%s]: %s", preimagePath.c_str(),
                     loadError.c_str());
    reason_ = loadError;
  }
  if (::unlink(preimagePath.c_str()) != 0) {
    log_.LogMessageV(kLabel, -1, "Failed to delete file [%s]", preimagePath.c_str());
  } else {
    log_.LogMessageV(kLabel, 2, "Successfully deleted file [%s]", preimagePath.c_str());
  }
}

void AnswerSteps::MarkPackages(ClientSetup* preimage) {
  bool laptop = false;
  if (XmlUtils::GetLaptopBackupRole(preimage, 0, laptop) == 0 && laptop) {
    log_.LogMessage(kLabel, 0, "Need to restart services after laptop is registered");
    restart_ = true;
  }
  std::vector<PackageInformation>* packages = nullptr;
  if (XmlUtils::GetPackageList(preimage, 0, packages) != 0 || packages == nullptr ||
      packages->empty()) {
    log_.LogMessage(kLabel, -1, "Unable to get package list");
    return;
  }
  for (PackageInformation& package : *packages) {
    if (!oxmsg::IsSet(package, PackageInformation::packageIdentifier)) continue;
    const long long id = oxmsg::GetInt(package, PackageInformation::packageIdentifier);
    if (id <= 0) continue;
    const std::string key = "Installer/Subsystems/" + std::to_string(id);
    (void)registry_.setNumber(key.c_str(), "sREG2VL", 1);  // not checked
    log_.LogMessageV(kLabel, 2, "Updated package regkey [%s]", key.c_str());
  }
}

void AnswerSteps::WriteRequestId(int id) {
  (void)oxlog::LogWrite(
      log_, kLabel, registry_.setNumber("Session", "nXMLRequestID", static_cast<unsigned long>(id)),
      oxlog::Line(-1, "Failed to update XML Request ID [%d] in registry", id),
      oxlog::Line(0, "Successfully set XML Request ID [%d] in registry", id));
}

// A processed answer ends what was pending.
void AnswerSteps::ResetPendingValues() {
  log_.LogMessage(kLabel, 0, "Successfully processed client response XML");
  reason_.clear();
  (void)oxlog::LogWrite(log_, kLabel, registry_.setNumber("UpdateFlags", "nPushJobID", 0),
                        oxlog::Line(-1, "Failed to reset push job ID"),
                        oxlog::Line(2, "Successfully reset push job ID"));
  unsigned long jobStatus = 0;
  if (registry_.getNumber("UpdateFlags", "PushJobStatusCode", &jobStatus) == 1 && jobStatus != 0) {
    (void)registry_.setNumber("UpdateFlags", "PushJobStatusCode", 0);  // not checked
  }
  (void)oxlog::LogWrite(
      log_, kLabel, registry_.delRegField("Firewall", "nIgnoreChatterFlag"),
      oxlog::Line(-1, "Failed to delete regkey [%s/%s]", "Firewall", "nIgnoreChatterFlag"),
      oxlog::Line(2, "Successfully deleted regkey [%s/%s]", "Firewall", "nIgnoreChatterFlag"));
  (void)registry_.delRegField("Session", "nGetResponseInterval");  // not checked
}

// The outcome goes into the registration state values.
bool AnswerSteps::Record() {
  if (state_ == AUTO_REGISTER_NONE) ResetPendingValues();
  int answerRequestId = 0;
  const bool hasRequestId =
      answer_ != nullptr && XmlUtils::GetXMLRequestID(answer_, answerRequestId) == 0;
  if (hasRequestId) requestId_ = answerRequestId;

  if (state_ == AUTO_REGISTER_NONE ||
      (state_ == AUTO_REGISTER_FAILED && (pushed_ || !hasRequestId))) {
    (void)oxlog::LogWrite(
        log_, kLabel,
        registry_.setNumber("Session", "nAutoRegister", static_cast<unsigned long>(state_)),
        oxlog::Line(-1, "Failed to update nAutoRegister flag"),
        oxlog::Line(2, "Successfully updated nAutoRegister flag to [%d]",
                    static_cast<int>(state_)));
  }
  (void)oxlog::LogWrite(
      log_, kLabel,
      registry_.setString("Session", "sAutoRegisterErrorMsg", reason_.data(), reason_.size()),
      oxlog::Line(-1, "Failed to update sAutoRegisterErrorMsg [%s]", reason_.c_str()),
      oxlog::Line(2, "Successfully updated sAutoRegisterErrorMsg to [%s]", reason_.c_str()));
  if (state_ == AUTO_REGISTER_NONE || hasRequestId) WriteRequestId(requestId_ < 0 ? 0 : requestId_);
  if (pushed_) oxreply::SetReplyErrorText(reply_, 0, 0, kAsyncAnswered);
  return state_ == AUTO_REGISTER_NONE;
}

}  // namespace

bool OXInstallClient::ProcessClientInstallResponse(ClientSetup* answer, bool pushed,
                                                   bool namesGiven, bool& restart) {
  return oxguard::Guarded(kLabel, false, [&]() -> bool {
    // One answer at a time changes the registry of this process.
    static OxCriticalSection simClientUpdateLock;
    AnswerSteps steps(*this, simLog, *clientSetup, answer, pushed, namesGiven, restart);
    return steps.Run(simClientUpdateLock);
  });
}
