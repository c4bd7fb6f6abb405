/*
 * Looks up values recorded for one client, addressed by name. Each lookup checks the name before
 * it becomes part of a key, reads into a local, and writes the caller's output only on success.
 * Registry calls report failure as 0 while this class reports success as 0, so each result is
 * translated; for the id and the operating-system identifier, ENOENT separates an unrecorded value
 * from a registry error.
 */
#include "platform/registry/OXClient.h"

#include <cerrno>

#include "platform/registry/OXPI_PlatformBase.h"

namespace {

// A client name addresses exactly one key below "Machines".
bool IsOneKeyComponent(const std::string& name) {
  // A slash would address a deeper key, as "a/b" would give "Machines/a/b", and the dot names are
  // refused because they do not name a client's own key.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

// A null name is stored as "", which the lookups later refuse with kBadClientName; the constructor
// itself reports nothing.
OXClient::OXClient(const char* clientName, bool writable, int /*reserved*/)
    : clientName_(clientName != nullptr ? clientName : ""), writable_(writable) {}

OXClient::~OXClient() = default;

int OXClient::getClientId(unsigned long& id, void* /*reserved*/) {
  if (!IsOneKeyComponent(clientName_)) return kBadClientName;
  const std::string key = "Machines/" + clientName_;
  unsigned long value = 0;
  if (registry_.getNumber(key.c_str(), kClientIdValue, &value) == 0) {
    // A missing value (or key) means no id was recorded; anything else is
    // a registry that could not be read or holds no number.
    return registry_.getLastError() == ENOENT ? kNoClientId : kRegistryError;
  }
  id = value;
  return kSuccess;
}

int OXClient::getjobResultDirectory(std::string& directory, void* /*reserved*/) {
  if (!IsOneKeyComponent(clientName_)) return kBadClientName;
  OXPI_Pellit client;
  char buffer[1024] = {0};
  // Any failure becomes kNoValue, including a path of 1024 or more characters, which does not fit
  // the buffer with its terminator.
  if (client.getJobResultsDirectory(clientName_.c_str(), buffer, sizeof buffer) == 0)
    return kNoValue;
  directory = buffer;
  return kSuccess;
}

int OXClient::getOSID(int* osId, void* /*reserved*/) {
  // Checked before the name, so a null output together with a bad name gives kBadArgument.
  if (osId == nullptr) return kBadArgument;
  if (!IsOneKeyComponent(clientName_)) return kBadClientName;
  const std::string key = "Machines/" + clientName_;
  int value = 0;
  if (registry_.getRegInt(key.c_str(), kOSIdValue, &value) == 0)
    return registry_.getLastError() == ENOENT ? kNoValue : kRegistryError;
  *osId = value;
  return kSuccess;
}

const char* OXClient::getErrorString(int code) {
  switch (code) {
    case kSuccess:
      return "Success";
    case kBadClientName:
      return "Invalid client name";
    case kNoClientId:
      return "No client id is recorded for the client";
    case kRegistryError:
      return "The client's record could not be read from the local registry";
    case kNoValue:
      return "The value is not recorded for the client";
    case kBadArgument:
      return "No place for the value was given";
    default:
      return "Unknown client error";
  }
}
