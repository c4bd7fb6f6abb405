// The registry writers of the user-activation client.
#include <cstdio>
#include <string>

#include "platform/log/EvDebug.h"
#include "platform/log/RegistryWriteLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/activation/UserActivation.h"

namespace UserActivation {

namespace {

const char kAgentKey[] = "FileSystemAgent";
const char kOwnerKey[] = "Tarvokin";
const char kUsersKey[] = "UserCentricUsers";
const char kAllUsers[] = "AllUsers";
const char kSavingFailed[] = "Error in saving value in the registry";

// A part of a user name that can stand as one key component.
bool IsKeyComponent(const std::string& part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// The key of the record's per-user values; false (logged under operation)
// for an unknown mode or a user name that is no key.
bool UserKey(const ActivatedUserConfig& record, const char* operation, std::string& key) {
  if (record.activatedMode == App::ACTIVATED_MODE_ALL_USERS) {
    key = std::string(kUsersKey) + "/" + kAllUsers;
    return true;
  }
  if (record.activatedMode != App::ACTIVATED_MODE_USER) {
    g_evDebug.Log(EvDebug::kErrorLevel, operation, "Unknown mode");
    return false;
  }
  const size_t slash = record.userName.find('\\');
  const std::string domain =
      slash == std::string::npos ? record.userName : record.userName.substr(0, slash);
  const std::string user =
      slash == std::string::npos ? record.userName : record.userName.substr(slash + 1);
  // Each part is one key, so a name can never reach another user's values.
  if (!IsKeyComponent(domain) || !IsKeyComponent(user)) {
    g_evDebug.Log(EvDebug::kErrorLevel, operation, "Invalid user name [%s] for the registry",
                  record.userName.c_str());
    return false;
  }
  key = std::string(kUsersKey) + "/" + domain + "/" + user;
  return true;
}

// Writes one number of the activation records; false (and the debug line
// under label) when the registry refuses it.
bool SaveNumber(const char* key, const char* name, unsigned long value, const char* label) {
  OXPlatformInfo registry;
  return oxlog::LogWrite(g_evDebug, label, registry.setNumber(key, name, value),
                         oxlog::Line(EvDebug::kErrorLevel, "%s", kSavingFailed));
}

}  // namespace

bool UserActivationClient::SaveUsers(const char* name, const std::string& value) {
  if (!config) {
    g_evDebug.Log(EvDebug::kErrorLevel, "SaveUsers",
                  "User configuration not found to save to registry.");
    return false;
  }
  std::string key;
  if (!UserKey(*config, "SaveUsers", key)) return false;
  std::string encrypted = value;
  if (!Encrypt(encrypted)) {
    g_evDebug.Log(EvDebug::kErrorLevel, "SaveUsers", "Error in encrypting prop data");
    return false;
  }
  g_evDebug.Log(EvDebug::kDebugLevel, "SaveUsers", "Set Registry: path:[%s] key:[%s] value:[%s]",
                key.c_str(), name, encrypted.c_str());
  OXPlatformInfo registry;
  return oxlog::LogWrite(g_evDebug, "SaveUsers",
                         registry.setString(key.c_str(), name, encrypted.data(), encrypted.size()),
                         oxlog::Line(EvDebug::kErrorLevel, "%s", kSavingFailed));
}

bool UserActivationClient::SaveUsers(const char* name, const int& value) {
  return SaveUsers(name, std::to_string(value));
}

bool UserActivationClient::SaveUsers(const char* name, const unsigned int& value) {
  if (!config) {
    g_evDebug.Log(EvDebug::kErrorLevel, "SaveUsers",
                  "User configuration not found to save to registry.");
    return false;
  }
  std::string key;
  if (!UserKey(*config, "SaveUsers", key)) return false;
  OXPlatformInfo registry;
  return oxlog::LogWrite(
      g_evDebug, "SaveUsers", registry.setNumber(key.c_str(), name, value),
      oxlog::Line(EvDebug::kErrorLevel, "Error in setting refreshApp value in the registry"));
}

bool UserActivationClient::SaveActivationInfo(const char* name, const int& value) {
  char text[100] = {0};
  std::snprintf(text, sizeof text, "%d", value);
  OXPlatformInfo registry;
  return oxlog::LogWrite(g_evDebug, "SaveActivationInfo",
                         registry.setString(kAgentKey, name, text, sizeof text),
                         oxlog::Line(EvDebug::kErrorLevel, "%s", kSavingFailed));
}

bool UserActivationClient::SaveAutoActivationInfo(int value) {
  return SaveNumber(kAgentKey, "UserCentricAutoActivation", static_cast<unsigned long>(value),
                    "SaveAutoActivationInfo");
}

bool UserActivationClient::SaveLoggedInUserAsOwner(LOGGEDIN_USER_OWNER_STATE state) {
  return SaveNumber(kOwnerKey, "nSetLoggedInUserAsOwnersOnce", static_cast<unsigned long>(state),
                    "SaveLoggedInUserAsOwner");
}

ACTIVATE_RET UserActivationClient::SetAppRefresh() {
  const unsigned int refresh = 1;
  if (!SaveUsers("RefreshAppSettings", refresh)) {
    g_evDebug.Log(EvDebug::kErrorLevel, "SetAppRefresh",
                  "Error in setting refreshAppSettings to 1 in registry");
    return ACTIVATE_REGISTRY_ERROR;
  }
  return ACTIVATE_SUCCESS;
}

}  // namespace UserActivation
