/*
 * Turns a numeric client id into a registry key, then reads or writes single values under that
 * key. The lookups and setGUID go through clientKey(), which scans the client list at most once
 * and keeps the outcome in key_, looked_ and registryFailed_ for the life of the object. An empty
 * key means the search failed, and registryFailed_ decides whether that is reported as a missing
 * client or as a registry error.
 */
#include "platform/registry/ClientProperties.h"

#include <cerrno>

#include "platform/registry/OXClient.h"

ClientProperties::ClientProperties(unsigned long clientId) : clientId_(clientId) {}

ClientProperties::~ClientProperties() = default;

const std::string& ClientProperties::clientKey() {
  if (looked_) return key_;
  // Set before the search, so a failed one is remembered too: this object will not find a client
  // recorded afterwards.
  looked_ = true;
  if (clientId_ == 0) return key_;  // 0 is the id of no client (a lookup that failed)
  for (const std::string& name : registry_.getClientList()) {
    const std::string key = "Machines/" + name;
    unsigned long id = 0;
    if (registry_.getNumber(key.c_str(), OXClient::kClientIdValue, &id) != 0) {
      // The first client with the id wins; a second one with the same id is never reached.
      if (id == clientId_) {
        key_ = key;
        break;
      }
    } else if (registry_.getLastError() != ENOENT) {
      // The scan goes on, because a later client may still match. The flag counts only if key_
      // stays empty.
      registryFailed_ = true;
    }
  }
  return key_;
}

int ClientProperties::read(const char* name, std::string& value) {
  const std::string& key = clientKey();
  if (key.empty()) return registryFailed_ ? kRegistryError : kNoSuchClient;
  std::string text;
  // getString returns 0 on failure, the reverse of this class's codes, and reading into a local
  // keeps the caller's text untouched then.
  if (registry_.getString(key.c_str(), name, &text) == 0)
    return registry_.getLastError() == ENOENT ? kNoValue : kRegistryError;
  value = text;
  return kSuccess;
}

int ClientProperties::getJobResultsDirUserName(std::string& user, void* /*reserved*/) {
  return read("sJOBRESULTSDIRUSER", user);
}

int ClientProperties::getJobResultsDirUserPassword(std::string& password, void* /*reserved*/) {
  return read("pJOBRESULTSDIRPASSWORD", password);
}

int ClientProperties::setGUID(std::string& guid, void* /*reserved*/) {
  const std::string& key = clientKey();
  if (key.empty()) return registryFailed_ ? kRegistryError : kNoSuchClient;
  return registry_.setString(key.c_str(), "sGUID", guid.c_str(), guid.size()) != 0 ? kSuccess
                                                                                   : kRegistryError;
}

const char* ClientProperties::getErrorString(int code) {
  switch (code) {
    case kSuccess:
      return "Success";
    case kNoSuchClient:
      return "No client has the given id";
    case kNoValue:
      return "The value is not recorded for the client";
    case kRegistryError:
      return "The client's record could not be read or written in the local registry";
    default:
      return "Unknown client properties error";
  }
}
