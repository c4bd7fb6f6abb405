/*
 * Supplies the folder operations beneath the registry's keys and the lock that serialises its
 * writers. Acquire creates the instance folder, takes an flock on a file inside it and then clears
 * what dead writers left there, an order that matters because the clearing is correct only while
 * the lock is held. Creation works from the outermost folder inwards and syncs each parent, while
 * removal works from the contents outwards. Failures come back as a RegStatus, except in the
 * clearing, which is best effort.
 */
#include "platform/registry/RegistryFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/registry/RegistryKeys.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/OxClock.h"

namespace oxregistry {

// The descriptor is -1 when nothing was acquired or the wait failed, and then there is nothing to
// release.
InstanceLock::~InstanceLock() {
  if (fd >= 0) ::close(fd);  // closing drops the flock
}

RegStatus InstanceLock::Acquire(const std::string& instanceFolder) {
  RegStatus status = MakeFolders(instanceFolder);
  if (!status.ok()) return status;
  const std::string path = instanceFolder + "/" + kLockFileName;
  // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and holding
  // the lock on. O_NOFOLLOW makes the open fail when the lock file's name is a symbolic link.
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // The second open has no O_CREAT, so it helps only where the lock file already exists.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // A read-only registry still serialises writers through a shared open.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) return RegStatus::Errno(errno, "open lock " + path);
  const long timeoutSeconds = LockTimeoutSeconds();
  const int64_t limitMs = static_cast<int64_t>(timeoutSeconds) * 1000;
  const int64_t start = oxclock::MonotonicMilliseconds();
  int64_t pauseMs = 1;
  // The non-blocking form is polled because a blocking flock has no time limit. Pauses run 1, 2,
  // 4, 8, 16, 32 and then 50 ms, the last one cut to the time left. With a limit of 0 the first
  // refusal already ends the wait.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    const int64_t waited = oxclock::MonotonicMilliseconds() - start;
    if (e == EWOULDBLOCK && waited < limitMs) {
      oxclock::SleepMilliseconds(std::min(pauseMs, limitMs - waited));
      pauseMs = std::min<int64_t>(pauseMs * 2, 50);
      continue;
    }
    ::close(fd);
    // Reset so that the destructor does not close a number that may by then belong to another
    // file.
    fd = -1;
    if (e != EWOULDBLOCK) return RegStatus::Errno(e, "lock " + path);
    RegStatus status;
    status.code = ETIMEDOUT;
    status.text = "timed out after " + std::to_string(timeoutSeconds) +
                  " s waiting for the writer lock " + path + " (another writer holds it)";
    return status;
  }
  // Before the lock is held, these entries could belong to a writer still at work.
  RemoveLeftovers(instanceFolder);
  return RegStatus::Ok();
}

long LockTimeoutSeconds() {
  const char* text = std::getenv(kLockTimeoutVariable);
  if (text == nullptr || *text == '\0') return kDefaultLockTimeoutSeconds;
  char* end = nullptr;
  // strtol reports overflow only through errno and does not clear it, so an older error would
  // otherwise look like one.
  errno = 0;
  long seconds = std::strtol(text, &end, 10);
  // Values out of range are not clamped: "86400" is used, but "86401", "-1" and "10s" all give the
  // default.
  if (errno != 0 || *end != '\0' || seconds < 0 || seconds > 86400) {
    return kDefaultLockTimeoutSeconds;
  }
  return seconds;
}

std::string FirstMissingFolder(const std::string& path) {
  if (path.empty() || FolderExists(path)) return std::string();
  std::string missing = path;
  for (;;) {
    const std::string parent = ParentFolder(missing);
    // With only "/a" present, "/a/b/c" yields "/a/b". The first test ends the walk at "/" or ".",
    // which are their own parents.
    if (parent == missing || FolderExists(parent)) return missing;
    missing = parent;
  }
}

bool FolderExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a folder does not count as one. A path that
  // cannot be examined also gives false.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // "a" gives ".", "/a" gives "/" and "/a/b" gives "/a". "/" and "." return themselves, which the
  // upward walks rely on to stop.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

RegStatus SyncFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return RegStatus::Errno(errno, "open folder " + path);
  RegStatus status;
  // EINVAL is accepted because some file systems do not support fsync on a folder.
  if (::fsync(fd) != 0 && errno != EINVAL) status = RegStatus::Errno(errno, "fsync " + path);
  ::close(fd);
  return status;
}

RegStatus MakeFolders(const std::string& path) {
  if (path.empty() || FolderExists(path)) return RegStatus::Ok();
  const std::string parent = ParentFolder(path);
  if (parent != path) {
    RegStatus status = MakeFolders(parent);
    if (!status.ok()) return status;
  }
  if (::mkdir(path.c_str(), 0755) != 0) {
    const int error = errno;
    // Acquire calls this before it holds the lock, so another process may create the same folder
    // between the check and mkdir; that counts as success.
    if (error == EEXIST && FolderExists(path)) return RegStatus::Ok();
    // The code stays the system's; the text says what is in the way and
    // what to do, as every folder of the registry lies below its root.
    RegStatus status = RegStatus::Errno(error, "create folder " + path);
    if (error == EEXIST) {
      status.text += " (" + path + " is a file, not a folder); remove it or set " +
                     std::string(kRootVariable) + " to a folder";
    } else if (error == EACCES || error == EPERM || error == EROFS) {
      status.text += "; make " + parent + " writable for this user or set " +
                     std::string(kRootVariable) + " to a folder it can write";
    }
    return status;
  }
  return SyncFolder(parent);
}

RegStatus RemoveTree(const std::string& path) {
  struct stat st;
  // A symbolic link is itself unlinked below, and the tree it points to is left alone.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return RegStatus::Ok();
    return RegStatus::Errno(errno, "stat " + path);
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      return RegStatus::Errno(errno, "remove " + path);
    }
    return RegStatus::Ok();
  }
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return RegStatus::Errno(errno, "open folder " + path);
  // Names are collected and the folder closed before descending, so open descriptors do not add up
  // with depth and nothing is deleted while readdir is running.
  std::vector<std::string> entries;
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    entries.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : entries) {
    RegStatus status = RemoveTree(path + "/" + name);
    // The first failure stops the removal, and what was deleted up to then stays deleted.
    if (!status.ok()) return status;
  }
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT) {
    return RegStatus::Errno(errno, "remove folder " + path);
  }
  return RegStatus::Ok();
}

void RemoveLeftovers(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  bool durableTemporaries = false;
  const size_t durablePrefixLength = std::strlen(oxfile::kTemporaryPrefix);
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0 ||
        std::strncmp(e->d_name, kDeletedPrefix, std::strlen(kDeletedPrefix)) == 0) {
      stale.emplace_back(e->d_name);
    } else if (std::strncmp(e->d_name, oxfile::kTemporaryPrefix, durablePrefixLength) == 0) {
      durableTemporaries = true;
    }
  }
  ::closedir(dir);
  // An entry that cannot be removed is left for the next holder of the lock and does not fail the
  // present one.
  for (const std::string& name : stale) (void)RemoveTree(folder + "/" + name);
  // Listed once here; the durable writer's own sweep runs only when one of
  // its temporaries is there.
  if (durableTemporaries) (void)oxfile::RemoveLeftoverTemporaries(folder);
}

RegStatus ListKeyFolders(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return RegStatus::Errno(errno, "open folder " + folder);
  while (struct dirent* e = ::readdir(dir)) {
    // Skips ".", ".." and the registry's own files. No key is lost by it, since a key's leading
    // "." is stored as "%2E".
    if (e->d_name[0] == '.') continue;
    // The type readdir gives spares a stat per entry; a file system that
    // gives none is asked.
    const bool isFolder =
        e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && FolderExists(folder + "/" + e->d_name));
    if (isFolder) names->emplace_back(e->d_name);
  }
  ::closedir(dir);
  return RegStatus::Ok();
}

std::string UniqueName(const std::string& prefix) {
  // The pid separates processes, the shared counter separates calls within one, and the random
  // part guards against leftovers of a dead process whose pid is used again. The generator is per
  // thread because it has no locking of its own.
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return prefix + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(random() & 0xFFFFFFFFu);
}

}  // namespace oxregistry
