// File-system helpers of the registry: the instance lock, folder creation,
// removal and listing.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/RegistryStatus.h"

namespace oxregistry {

// Name of the lock file in an instance folder.
constexpr const char* kLockFileName = ".lock";
// Prefixes of the registry's own transient entries in a key folder.
constexpr const char* kTempPrefix = ".values.tmp.";
constexpr const char* kDeletedPrefix = ".deleted.";

// Environment variable holding the longest wait for the writer lock, in
// seconds (0: do not wait), and the wait when it is unset or not a number.
constexpr const char* kLockTimeoutVariable = "OX_REGISTRY_LOCK_TIMEOUT";
constexpr long kDefaultLockTimeoutSeconds = 30;

// The instance-wide writer lock: an exclusive flock on the instance's lock
// file, held from Acquire to destruction. Every read-modify-write of the
// instance runs under it, so writers in several processes are serialised.
// The kernel drops it when a holder dies.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates the instance folder when needed, then waits for the lock at most
  // the lock time-out (on the platform clock; ETIMEDOUT after it). Once held,
  // the leftovers of writers that died are removed from the instance folder.
  RegStatus Acquire(const std::string& instanceFolder);

 private:
  int fd = -1;
};

// mkdir -p (mode 0755); each created folder's parent is synced.
RegStatus MakeFolders(const std::string& path);
// Removes a tree; a missing path is success.
RegStatus RemoveTree(const std::string& path);
// fsync of a folder, so renames and removals in it are durable.
RegStatus SyncFolder(const std::string& path);
// The seconds a writer waits for the instance lock (kLockTimeoutVariable).
long LockTimeoutSeconds();
// The outermost folder of path that does not exist yet (path itself when
// only it is missing); empty when path exists.
std::string FirstMissingFolder(const std::string& path);
// Removes leftovers of writers that died (temporary files, half-deleted
// keys) from a folder. Call only under the instance lock.
void RemoveLeftovers(const std::string& folder);
// Names of the sub-folders that are keys (not starting with "."), as stored.
RegStatus ListKeyFolders(const std::string& folder, std::vector<std::string>* names);
// True when path is an existing folder.
bool FolderExists(const std::string& path);
std::string ParentFolder(const std::string& path);
// A name unlikely to clash, for temporary entries: prefix + pid + counter + random.
std::string UniqueName(const std::string& prefix);

}  // namespace oxregistry
