// The local registration: the registration helper program started for a
// request pushed by the management server.
#include <string>
#include <vector>

#include "message/ReplyError.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "message/xmlutils/FieldPath.h"
#include "platform/log/OxSecretMask.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/CRyFile.h"
#include "platform/sys/OxProcess.h"
#include "registration/client/OXInstallClient.h"
#include "registration/launcher/ClientReplyErrors.h"

#ifndef OX_REGISTRATION_HELPER_TOKEN
#error "The build supplies OX_REGISTRATION_HELPER_TOKEN, the default key token of the helper"
#endif

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using UserAccounts::UserPassword;
using namespace XmlUtils::path;

namespace {

const char kLabel[] = "DoLocalClientRegistration";
const char kHelperName[] = "SIMCallWrapper";
const char kDefaultInstance[] = "Instance001";
// A request kind of the helper program: register or check this machine.
const char kHelperRequestKind[] = "1000";

// Where the key token of the helper can be set; the build gives its default.
const char kTokenKey[] = "Session";
const char kTokenValue[] = "sRegistrationHelperToken";

std::string HelperToken() {
  std::string token;
  OXPlatformInfo registry;
  if (registry.getString(kTokenKey, kTokenValue, &token) == 0 || token.empty()) {
    token = OX_REGISTRATION_HELPER_TOKEN;
  }
  return token;
}

// The argument list for the log: the values of the secret options masked.
std::string LoggedArguments(const std::vector<std::string>& arguments) {
  std::string text;
  bool maskNext = false;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += maskNext ? oxlog::MaskSecret(argument) : argument;
    maskNext = argument == "-enc" || argument == "-password" || argument == "-authCode";
  }
  return text;
}

// What the helper is asked to register, read from the pushed request.
struct HelperRequest {
  // The user's credentials; the password stays encrypted as it came.
  std::string userName, password, authCode;
  std::string clientName, displayName;
  int takeOverClientId = 0;
  std::string velmorHost, velmorName;
};

void ReadCredentials(ClientSetup* request, HelperRequest& helper) {
  if (auto* account = Reach<UserPassword>(
          request, {ClientSetup::ClientAuthentication,
                    OXInstallManager::ClientAuthentication::userAccountToLogin})) {
    helper.userName = TextOr(account, {UserPassword::userName}, "");
    if (oxmsg::IsSet(*account, UserPassword::password)) {
      const pstring* held = oxmsg::Password(*account, UserPassword::password);
      if (held != nullptr) helper.password = held->c_str();
    }
  }
  helper.authCode = TextOr(
      request,
      {ClientSetup::organizationProperties, OXInstallManager::OrganizationProperties::authCode},
      "");
}

// The names of the client and of the Velmor, from the first client
// composition.
void ReadNames(ClientSetup* request, ClientsComposition* first, HelperRequest& helper) {
  helper.clientName = TextOr(first,
                             {ClientsComposition::clientInfo, App::ClientInfo::client,
                              App::Client::clientEntity, ClientEntity::clientName},
                             "");
  helper.displayName = TextOr(first,
                              {ClientsComposition::clientInfo, App::ClientInfo::client,
                               App::Client::clientEntity, ClientEntity::displayName},
                              "");
  helper.takeOverClientId = Low32(
      ValueOr(first,
              {ClientsComposition::userActivationInfo,
               OXInstallManager::UserActivationInfo::reassociateLaptop, ClientEntity::clientId},
              0));
  helper.velmorHost = TextOr(request, {ClientSetup::VelmorHostName}, "");
  helper.velmorName =
      TextOr(request,
             {ClientSetup::VelmorInfo, OXInstallManager::VLClientInfo::VelmorHostInfo,
              ClientEntity::clientName},
             "");
}

// The helper's answer file, cleared of an earlier answer.
std::string ClearedOutputFile(OXSimLog& log, const std::string& home, bool configCheck) {
  const std::string output =
      home + "/Temp/" + (configCheck ? "nPreInstallOut.xml" : "nRegistrationOut.xml");
  const CRyError deleted = CRyFile::Delete(output.c_str(), false);
  if (deleted.IsError()) {
    log.LogMessageV(kLabel, -1, "Error in deleting outfile [%s] [%s]", output.c_str(),
                    deleted.AsString());
  }
  return output;
}

// The helper's arguments; false when the request holds no credentials.
bool HelperArguments(OXSimLog& log, const HelperRequest& helper, const std::string& instance,
                     const std::string& output, bool configCheck,
                     std::vector<std::string>& arguments) {
  arguments = {kHelperName,       "-instance", instance,           "-enc",
               HelperToken(),     "-OpType",   kHelperRequestKind, "-ClientName",
               helper.clientName, "-VLHost",   helper.velmorHost,  "-ClientHostName",
               helper.clientName};
  if (!helper.displayName.empty()) {
    arguments.insert(arguments.end(), {"-displayName", helper.displayName});
    log.LogMessageV(kLabel, 2, "Display name [%s] added to arguments.", helper.displayName.c_str());
  }
  if (!helper.userName.empty()) {
    arguments.insert(arguments.end(), {"-user", helper.userName, "-password", helper.password,
                                       "-passwordEncrypted"});
    log.LogMessage(kLabel, 2, "user and password added to arguments.");
  } else if (!helper.authCode.empty()) {
    arguments.insert(arguments.end(), {"-authCode", helper.authCode});
    log.LogMessage(kLabel, 2, "authcode added to arguments.");
  } else {
    log.LogMessage(kLabel, -1, "Input request doesn't contain user credentials.");
    return false;
  }
  if (helper.takeOverClientId != 0) {
    arguments.insert(arguments.end(),
                     {"-reassociateClientID", std::to_string(helper.takeOverClientId)});
    log.LogMessageV(kLabel, 2, "Take over clientId:[%d] added to arguments.",
                    helper.takeOverClientId);
  }
  if (!helper.velmorName.empty()) arguments.insert(arguments.end(), {"-VLName", helper.velmorName});
  arguments.insert(arguments.end(), {"-output", output});
  if (configCheck) {
    arguments.push_back("-ClientConfigCheck");
  } else {
    arguments.insert(arguments.end(), {"-registerme", "-restartservices"});
  }
  return true;
}

bool StartHelper(OXSimLog& log, const std::string& home,
                 const std::vector<std::string>& arguments) {
  const std::string program = home + "/" + kHelperName;
  log.LogMessageV(kLabel, 0, "Starting '%s' '%s'", program.c_str(),
                  LoggedArguments(arguments).c_str());
  std::string failure;
  const int started = OxProcess::StartProcess(program.c_str(), arguments, &failure, 0);
  if (started != 0) {
    log.LogMessageV(kLabel, -1, "Ret code:[%d] Error:[%s]", started, failure.c_str());
    return false;
  }
  log.LogMessage(kLabel, 0, "Launched the process successfully");
  return true;
}

}  // namespace

bool OXInstallClient::DoLocalClientRegistration(ClientSetup* request) {
  HelperRequest helper;
  ReadCredentials(request, helper);
  std::vector<ClientsComposition>* compositions =
      request == nullptr
          ? nullptr
          : oxmsg::List<ClientsComposition>(*request, ClientSetup::clientComposition, false);
  if (compositions == nullptr || compositions->empty()) {
    simLog.LogMessage(kLabel, -1,
                      "oxsHandleLocalClientRegistration: client name not set for registration");
    oxreply::SetReplyError(*clientSetup, oxinstallclient::kNoClientError,
                           oxinstallclient::kReplyErrorLevel, oxreply::RequestLocale(request));
    return false;
  }
  ReadNames(request, &compositions->front(), helper);

  const std::string focus = OXPI_Focus::getFocus();
  const std::string instance = focus.empty() ? kDefaultInstance : focus;
  OXPI_Base base;
  const char* homeDirectory = base.getHomeDirectory();
  if (homeDirectory == nullptr) {
    // Without a home there is neither a helper to start nor a folder for its
    // answer.
    simLog.LogMessageV(kLabel, -1, "The home directory of instance [%s] is not set",
                       instance.c_str());
    return false;
  }
  const std::string home = homeDirectory;

  const bool configCheck = oxmsg::IsSet(*request, ClientSetup::operationType) &&
                           oxmsg::GetInt(*request, ClientSetup::operationType) ==
                               OXInstallManager::SIM_OP_CLIENT_CONFIG_CHECK;
  const std::string output = ClearedOutputFile(simLog, home, configCheck);
  std::vector<std::string> arguments;
  if (!HelperArguments(simLog, helper, instance, output, configCheck, arguments)) return false;
  return StartHelper(simLog, home, arguments);
}
