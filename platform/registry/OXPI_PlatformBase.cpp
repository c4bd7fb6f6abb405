/*
 * Serves platform values for one role of an instance, with the platform number choosing the
 * registry key through roleKey(). Text getters go through readText, which keeps each result in a
 * member string so that the returned pointer outlives the call. Failing methods store a code in
 * lastError, and success does not clear it, so it tells something only right after a failure.
 */
#include "platform/registry/OXPI_PlatformBase.h"

#include <strings.h>

#include <cerrno>
#include <cstring>

#include "platform/registry/RegistryFileSystem.h"
#include "platform/registry/RegistryKeys.h"

OXPI_PlatformBase::OXPI_PlatformBase(unsigned long number) : platformNumber(number) {}

OXPI_PlatformBase::~OXPI_PlatformBase() = default;

int OXPI_PlatformBase::setFocus(const char* instance) {
  int ok = registry.setFocus(instance);
  if (ok == 0) lastError = registry.getLastError();
  return ok;
}

// Numbers other than 1, 2 and 4 have no role and give "", never null, so callers can test the
// first character directly.
const char* OXPI_PlatformBase::roleKey() const {
  switch (platformNumber) {
    case 1:
      return "Velmor";
    case 2:
      return "MediaAgent";
    case 4:
      return "Tarvokin";
    default:
      return "";
  }
}

// Each getter passes its own cache string, so a host name pointer survives a later call for the
// client name. A failed read leaves the cache unchanged.
const char* OXPI_PlatformBase::readText(const char* key, const char* name, std::string& cache) {
  std::string text;
  if (registry.getString(key, name, &text) == 0 || text.empty()) {
    lastError = registry.getLastError();
    return nullptr;
  }
  cache = text;
  return cache.c_str();
}

unsigned long OXPI_PlatformBase::getClassEnumPlatformType() {
  unsigned long type = 0;
  if (registry.getNumber("Base", "nPLATTYPE", &type) == 0) lastError = registry.getLastError();
  return type;
}

const char* OXPI_PlatformBase::getVelmorClientName() {
  return readText("Velmor", "sVLCLIENTNAME", velmorClient);
}

const char* OXPI_PlatformBase::getVelmorHostName() {
  return readText("Velmor", "sVLHOSTNAME", velmorHost);
}

const char* OXPI_PlatformBase::getPembroDirectory() {
  return readText("Base", "dPEMBROHOME", pembro);
}

const char* OXPI_PlatformBase::getHomeDirectory() {
  if (roleKey()[0] == '\0') return readText("Base", "dBASEHOME", home);
  return readText(roleKey(), "dHOME", home);
}

// Starts from this node's own role key and switches to the client's record only when the name
// differs, ignoring case, from the physical node. For number 4 and another client "web1" the key
// is "Machines/web1/Tarvokin". A 0 result can be a stored 0 or a failure.
int OXPI_PlatformBase::getInstallStatus(const char* clientName, bool /*refresh*/) {
  if (roleKey()[0] == '\0') {
    lastError = EINVAL;
    return 0;
  }
  std::string key = roleKey();
  if (clientName != nullptr && clientName[0] != '\0') {
    const char* node = registry.getPhysicalMachine();
    if (node == nullptr || strcasecmp(node, clientName) != 0) {
      // The name is checked before it is built into a key; a name equal to this node's never
      // enters one and skips the check.
      if (!oxregistry::IsValidClientName(clientName)) {
        lastError = EINVAL;
        return 0;
      }
      key = std::string("Machines/") + clientName + "/" + roleKey();
    }
  }
  unsigned long status = 0;
  if (registry.getNumber(key.c_str(), "nINSTALL", &status) == 0) {
    lastError = registry.getLastError();
    return 0;
  }
  return static_cast<int>(status);
}

// Returns 1 for unusable, so 0 is the good result here, unlike in setFocus. The name is checked
// first because the folder path is built from it.
int OXPI_PlatformBase::invalidOXPlatform() {
  const std::string name = registry.getInstanceName();
  if (!oxregistry::IsValidInstanceName(name)) {
    lastError = EINVAL;
    return 1;
  }
  if (!oxregistry::FolderExists(oxregistry::InstanceFolder(name))) {
    lastError = ENOENT;
    return 1;
  }
  return 0;
}

int OXPI_Pellit::getJobResultsDirectory(const char* clientName, char* buffer, int size) {
  // Emptied up front, so each failure path leaves "" in a usable buffer.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  std::string text;
  bool found = oxregistry::IsValidClientName(clientName) &&
               registry.getString((std::string("Machines/") + clientName).c_str(), "dJOBRESULTSDIR",
                                  &text) != 0 &&
               !text.empty();
  // The client's own setting wins; an invalid name, or an unset or empty value, falls back to the
  // shared one.
  if (!found) found = registry.getString("Tarvokin", "dJOBRESULTSDIR", &text) != 0 && !text.empty();
  if (!found) {
    lastError = ENOENT;
    return 0;
  }
  // The terminator needs one more byte: with size 1024, a path of 1023 characters fits and one of
  // 1024 fails with ERANGE instead of being cut short.
  if (buffer == nullptr || size <= 0 || text.size() + 1 > static_cast<size_t>(size)) {
    lastError = ERANGE;
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}
