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
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPI_Session.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/COxNetwork.h"
#include "registration/answer/AnswerCalls.h"
#include "registration/client/OXInstallClient.h"
#include "registration/state/AutoRegisterState.h"
#include "registration/state/RegistrationState.h"
#include "registration/switch/ManagementServerSwitch.h"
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

}  // namespace

bool OXInstallClient::ProcessClientInstallResponse(ClientSetup* answer, bool pushed,
                                                   bool namesGiven, bool& restart) {
  return oxguard::Guarded(kLabel, false, [&]() -> bool {
    // One answer at a time changes the registry of this process.
    static OxCriticalSection simClientUpdateLock;

    OXPlatformInfo registry;
    const char* physical = registry.getPhysicalMachine();
    if (physical == nullptr) {
      simLog.LogMessage(kLabel, -1, "Client name is not set in the registry");
      return false;
    }
    std::string clientName = physical;
    simLog.LogMessageV(kLabel, 0, "Starting to process XML response for [%s]", clientName.c_str());

    long long state = -1;
    std::string reason;
    int requestId = -1;
    long long operationType = kNoOperationType;
    std::string storedGuid;
    bool push = false;
    std::optional<OxCriticalSectionLock> lock;

    auto writeRequestId = [&](int id) {
      if (registry.setNumber("Session", "nXMLRequestID", static_cast<unsigned long>(id)) == 0) {
        simLog.LogMessageV(kLabel, -1, "Failed to update XML Request ID [%d] in registry", id);
      } else {
        simLog.LogMessageV(kLabel, 0, "Successfully set XML Request ID [%d] in registry", id);
      }
    };

    // The outcome goes into the registration state values.
    auto record = [&]() -> bool {
      if (state == AUTO_REGISTER_NONE) {
        simLog.LogMessage(kLabel, 0, "Successfully processed client response XML");
        reason.clear();
        if (registry.setNumber("UpdateFlags", "nPushJobID", 0) == 0) {
          simLog.LogMessage(kLabel, -1, "Failed to reset push job ID");
        } else {
          simLog.LogMessage(kLabel, 2, "Successfully reset push job ID");
        }
        unsigned long jobStatus = 0;
        if (registry.getNumber("UpdateFlags", "PushJobStatusCode", &jobStatus) == 1 &&
            jobStatus != 0) {
          (void)registry.setNumber("UpdateFlags", "PushJobStatusCode", 0);  // not checked
        }
        if (registry.delRegField("Firewall", "nIgnoreChatterFlag") == 0) {
          simLog.LogMessageV(kLabel, -1, "Failed to delete regkey [%s/%s]", "Firewall",
                             "nIgnoreChatterFlag");
        } else {
          simLog.LogMessageV(kLabel, 2, "Successfully deleted regkey [%s/%s]", "Firewall",
                             "nIgnoreChatterFlag");
        }
        (void)registry.delRegField("Session", "nGetResponseInterval");  // not checked
      }

      int answerRequestId = 0;
      const bool hasRequestId =
          answer != nullptr && XmlUtils::GetXMLRequestID(answer, answerRequestId) == 0;
      if (hasRequestId) requestId = answerRequestId;

      if (state == AUTO_REGISTER_NONE ||
          (state == AUTO_REGISTER_FAILED && (pushed || !hasRequestId))) {
        if (registry.setNumber("Session", "nAutoRegister", static_cast<unsigned long>(state)) ==
            0) {
          simLog.LogMessage(kLabel, -1, "Failed to update nAutoRegister flag");
        } else {
          simLog.LogMessageV(kLabel, 2, "Successfully updated nAutoRegister flag to [%d]",
                             static_cast<int>(state));
        }
      }
      if (registry.setString("Session", "sAutoRegisterErrorMsg", reason.data(), reason.size()) ==
          0) {
        simLog.LogMessageV(kLabel, -1, "Failed to update sAutoRegisterErrorMsg [%s]",
                           reason.c_str());
      } else {
        simLog.LogMessageV(kLabel, 2, "Successfully updated sAutoRegisterErrorMsg to [%s]",
                           reason.c_str());
      }
      if (state == AUTO_REGISTER_NONE || hasRequestId) {
        writeRequestId(requestId < 0 ? 0 : requestId);
      }
      if (pushed) oxreply::SetReplyErrorText(*clientSetup, 0, 0, kAsyncAnswered);
      return state == AUTO_REGISTER_NONE;
    };

    if (answer == nullptr) {
      reason = "No output file with response was found";
      return record();
    }
    push = (XmlUtils::GetRequestFlags(answer) & OXInstallManager::REQUEST_FLAG_PUSH) != 0;

    // A pushed answer must be meant for this client.
    if (pushed) {
      bool accepted = false;
      if (registry.getString(GuidKey(clientName).c_str(), "sGUID", &storedGuid) == 1) {
        std::string answerGuid;
        if (XmlUtils::GetClientGUID(answer, 0, answerGuid) == 0) {
          if (STRICMP(answerGuid, storedGuid) == 0) {
            simLog.LogMessageV(kLabel, 0, "Found matching client GUID [%s]", answerGuid.c_str());
            accepted = true;
          } else {
            simLog.LogMessageV(kLabel, 0, "Client GUID [%s] doesn't match the one in registry [%s]",
                               answerGuid.c_str(), storedGuid.c_str());
          }
        } else {
          simLog.LogMessageV(kLabel, 0, "Client GUID [%s] is missing in response",
                             storedGuid.c_str());
        }
      }
      std::string answerPassword;
      if (!accepted && XmlUtils::GetClientPassword(answer, 0, answerPassword) == 0) {
        OXPI_PlatformBase platform;
        OXPassword* networkPassword = platform.getNetworkPassword();
        if (networkPassword != nullptr &&
            networkPassword->compareEncPwd(answerPassword.c_str()) == 1) {
          simLog.LogMessage(kLabel, 0, "Found matching client password");
          accepted = true;
        } else {
          simLog.LogMessage(kLabel, 0, "Client password doesn't match");
        }
      }
      if (!accepted) {
        simLog.LogMessage(kLabel, -1, "Invalid async response");
        oxreply::SetReplyErrorText(*clientSetup, 0, 0, "Drop the invalid async response.");
        return false;
      }
    }

    // The server's verdict.
    unsigned long code = 0;
    std::string errorText;
    if (XmlUtils::GetResponseInfo(answer, code, errorText) == 0) {
      if (code != 0) {
        simLog.LogMessageV(kLabel, -1, "XML message returned error code [%d:%s]",
                           static_cast<int>(code), errorText.c_str());
        state = AUTO_REGISTER_FAILED;
        reason = errorText;
        return record();
      }
      state = AUTO_REGISTER_NONE;
    }

    XmlUtils::GetXMLRequestID(answer, requestId);
    SIMOperationType readType{};
    if (XmlUtils::GetOperationType(answer, readType) == 0) operationType = readType;

    // Nothing to apply for a client the server already knows.
    bool registered = false;
    if (operationType == OXInstallManager::SIM_OP_CLIENT_CONFIG) {
      registered = requestId > 0;
    } else if (operationType == OXInstallManager::SIM_OP_INSTALL_RESPONSE) {
      if (XmlUtils::GetClientOperationType(answer, 0, readType) == 0) operationType = readType;
      registered = operationType == OXInstallManager::SIM_OP_CLIENT_CONFIG;
    }
    if (registered && OXPI_Session(0, 1).IsAntiChatterFlagOn() == 0) {
      simLog.LogMessageV(kLabel, 0, "Client [%s] has been registered", clientName.c_str());
      state = AUTO_REGISTER_NONE;
      return true;
    }
    if (operationType == OXInstallManager::SIM_OP_SP_VERSION_UPDATE) {
      simLog.LogMessageV(kLabel, 0,
                         "SP version update request has been successfully returned for client [%s]",
                         clientName.c_str());
      state = AUTO_REGISTER_NONE;
      return record();
    }

    lock.emplace(&simClientUpdateLock);

    // A move to another server, or new server names.
    unsigned long flags = NEED_REGISTER_SEND_REQUEST;
    if (push) flags |= NEED_REGISTER_FIREWALL_ONLY;
    const int switched = oxanswer::Calls().serverSwitch(answer, flags);
    if (push) {
      if (switched == 2) {
        restart = true;
      } else if (switched != 0) {
        reason = "Failed to update VL client names or FW config in client registry";
        return record();
      }
    } else if (switched == 0) {
      reason = kAsyncAnswered;
      state = AUTO_REGISTER_NONE;
      simLog.LogMessage(kLabel, 0,
                        "Successfully submitted client config request to destination VL.");
      return true;
    } else if (switched != 1) {
      reason = "Failed to register to destination VL";
      return record();
    }

    // A new name for this client.
    std::string newName;
    if (!(namesGiven && XmlUtils::GetClientName(answer, 0, newName) == 0)) {
      newName.clear();
      XmlUtils::GetUpdatedClientNames(answer, newName);
    }
    if (!newName.empty() && STRICMP(newName, clientName) != 0) {
      if (!renameClientName(clientName.c_str(), newName.c_str())) {
        simLog.LogMessageV(kLabel, -1, "Failed to change client name from [%s] to [%s]",
                           clientName.c_str(), newName.c_str());
        reason = "Failed to update client name in client registry";
        return record();
      }
      clientName = newName;
      simLog.LogMessageV(kLabel, 0, "Client name is updated to [%s]. Turn on service restart flag",
                         clientName.c_str());
      restart = true;
    }

    // The server took the request and answers later.
    if (requestId >= 0) {
      writeRequestId(requestId);
      if (push) {
        if (registry.setNumber("Session", "nGetResponseInterval", kPushedResponseInterval) == 0) {
          simLog.LogMessage(
              kLabel, -1,
              "Failed to update registry with the time interval to pull client registration "
              "response");
        } else {
          simLog.LogMessageV(kLabel, 0,
                             "Successfully updated registry with time interval [%d] to get client "
                             "registration response",
                             static_cast<int>(kPushedResponseInterval));
        }
      }
      state = AUTO_REGISTER_NONE;
      return true;
    }

    // The final answer: the identities the server assigned.
    std::string velmorGuid;
    if (XmlUtils::GetVLGUID(answer, velmorGuid) == 0) {
      std::string storedVelmorGuid;
      registry.getString("Velmor", "sVLGUID", &storedVelmorGuid);
      if (STRICMP(velmorGuid, storedVelmorGuid) == 0) {
        simLog.LogMessage(kLabel, 2, "No need to update VL GUID");
      } else if (registry.setString("Velmor", "sVLGUID", velmorGuid.data(), velmorGuid.size()) !=
                 1) {
        simLog.LogMessageV(kLabel, -1, "Failed to update VL GUID to [%s] for client [%s]",
                           velmorGuid.c_str(), clientName.c_str());
        reason = "Failed to update VL GUID in client registry";
        return record();
      } else {
        simLog.LogMessageV(kLabel, 0, "VL GUID is updated to [%s] for client [%s]",
                           velmorGuid.c_str(), clientName.c_str());
      }
    }

    std::string clientGuid;
    if (XmlUtils::GetClientGUID(answer, 0, clientGuid) == 0 && !clientGuid.empty()) {
      // Under the current name: after a rename the old key no longer exists.
      const std::string key = GuidKey(clientName);
      if (storedGuid.empty()) registry.getString(key.c_str(), "sGUID", &storedGuid);
      if (STRICMP(clientGuid, storedGuid) == 0) {
        simLog.LogMessage(kLabel, 2, "No need to update client GUID");
      } else if (registry.setString(key.c_str(), "sGUID", clientGuid.data(), clientGuid.size()) !=
                 1) {
        simLog.LogMessageV(kLabel, -1, "Failed to update client GUID [%s] for client [%s]",
                           clientGuid.c_str(), clientName.c_str());
        reason = "Failed to update client GUID in client registry";
        return record();
      } else {
        simLog.LogMessageV(kLabel, 0, "Client GUID is updated to [%s] for client [%s]",
                           clientGuid.c_str(), clientName.c_str());
      }
    }

    if (registry.setNumber("Session", "nHideRegisterMe", 1) == 0) {
      reason = std::string("Failed to turn on nHideRegisterMe in client registry: ") +
               registry.getLastErrorMsg();
      simLog.LogMessage(kLabel, -1, reason.c_str());
      return record();
    }
    simLog.LogMessage(kLabel, 0, "Turned on nHideRegisterMe in client registry");

    std::string activation;
    if (XmlUtils::GetActivateClientDetails(answer, activation) == 0 && !activation.empty()) {
      const std::pair<int, std::string> saved = oxanswer::Calls().saveActivatedUser(activation);
      if (saved.first == 0) {
        // The details are an activation reply: its secret fields stay out of the log.
        std::string shown;
        if (!oxlog::MaskSecretsInXml(activation, shown)) shown = oxlog::MaskSecret(activation);
        simLog.LogMessageV(kLabel, 0, "Successfully updated UserActivation registry with [%d] [%s]",
                           0, shown.c_str());
      } else {
        simLog.LogMessageV(kLabel, 0, "Failed to update UserActivation registry with [%d] [%s]",
                           saved.first, saved.second.c_str());
      }
    }

    if (COxNetwork::clearAntiChatterFlag() == 0) {
      reason = std::string("Failed to turn off nChatterFlag in client registry: ") +
               registry.getLastErrorMsg();
      simLog.LogMessage(kLabel, -1, reason.c_str());
      return record();
    }
    simLog.LogMessage(kLabel, 0, "Turned off nChatterFlag in client registry");

    // The packages of the pre-image request are registered now.
    std::string preimagePath;
    getPreimageModeFileFullPath(preimagePath);
    if (FileExists(preimagePath)) {
      std::unique_ptr<ClientSetup> preimage(new ClientSetup());
      std::string loadError;
      if (PopulateClientSetupFromXmlFile(preimage.get(), preimagePath, loadError) == 0) {
        bool laptop = false;
        if (XmlUtils::GetLaptopBackupRole(preimage.get(), 0, laptop) == 0 && laptop) {
          simLog.LogMessage(kLabel, 0, "Need to restart services after laptop is registered");
          restart = true;
        }
        std::vector<PackageInformation>* packages = nullptr;
        if (XmlUtils::GetPackageList(preimage.get(), 0, packages) == 0 && packages != nullptr &&
            !packages->empty()) {
          for (PackageInformation& package : *packages) {
            if (!oxmsg::IsSet(package, PackageInformation::packageIdentifier)) continue;
            const long long id = oxmsg::GetInt(package, PackageInformation::packageIdentifier);
            if (id <= 0) continue;
            const std::string key = "Installer/Subsystems/" + std::to_string(id);
            (void)registry.setNumber(key.c_str(), "sREG2VL", 1);  // not checked
            simLog.LogMessageV(kLabel, 2, "Updated package regkey [%s]", key.c_str());
          }
        } else {
          simLog.LogMessage(kLabel, -1, "Unable to get package list");
        }
      } else {
        simLog.LogMessageV(kLabel, -1, "Failed to get data from [%s]: %s", preimagePath.c_str(),
                           loadError.c_str());
        reason = loadError;
      }
      if (::unlink(preimagePath.c_str()) != 0) {
        simLog.LogMessageV(kLabel, -1, "Failed to delete file [%s]", preimagePath.c_str());
      } else {
        simLog.LogMessageV(kLabel, 2, "Successfully deleted file [%s]", preimagePath.c_str());
      }
    }

    return record();
  });
}
