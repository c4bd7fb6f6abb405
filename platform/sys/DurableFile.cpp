#include "platform/sys/DurableFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/sys/DurableFileTestHooks.h"

namespace oxfile {

const char* const kTemporaryPrefix = ".oxtmp-";

using testing::Calls;

namespace {

ssize_t RealWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int RealFsync(int fd) { return ::fsync(fd); }
int RealRename(const char* from, const char* to) { return ::rename(from, to); }

const Calls kRealCalls = {RealWrite, RealFsync, RealRename};
// Only the pointer is stored, so a table passed to SetCalls must stay alive until it is replaced
// and no write still uses it.
std::atomic<const Calls*> g_calls{&kRealCalls};

const Calls& Sys() { return *g_calls.load(std::memory_order_acquire); }

// Locks fd exclusively (waiting through signals, or not at all with
// nonBlocking); the descriptor on success, else -1 with fd closed and errno
// kept.
int LockOrClose(int fd, bool nonBlocking) {
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX | (nonBlocking ? LOCK_NB : 0)) != 0) {
    if (errno != EINTR) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return -1;
    }
  }
  return fd;
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  // Holds 16 hex digits and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

bool Fail(std::string* why, const std::string& step) {
  // Building the text may change errno, so it is saved first and put back for the caller.
  int saved = errno;
  if (why != nullptr) *why = step + ": " + std::strerror(saved);
  errno = saved;
  return false;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace testing {
void SetCalls(const Calls* calls) {
  g_calls.store(calls != nullptr ? calls : &kRealCalls, std::memory_order_release);
}
}  // namespace testing

bool WriteFully(int fd, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = Sys().write(fd, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {  // no progress and no error: treat as a full device
      errno = ENOSPC;
      return false;
    }
    // If write takes 4 of 10 bytes, next moves on by 4 and the loop goes round again for the other
    // 6.
    next += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = Sys().fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& contents, mode_t mode,
                           std::string* why) {
  // A path ending in a slash, such as "dir/", has no file name to replace.
  if (path.empty() || NameOf(path).empty()) {
    errno = EINVAL;
    return Fail(why, "replace " + path);
  }
  const std::string folder = FolderOf(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = folder + "/" + kTemporaryPrefix + NameOf(path) + "." + RandomSuffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 07777);
    // Only a name that already exists is worth a new suffix, for at most 8 attempts; another error
    // would just repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(why, "create " + temp);

  // The umask may have narrowed the mode at creation; set it exactly, while
  // the file is still empty and unseen.
  bool ok = ::fchmod(fd, mode & 07777) == 0 || Fail(why, "chmod " + temp);
  ok = ok && (WriteFully(fd, contents.data(), contents.size()) || Fail(why, "write " + temp));
  // The data must be on disk before the rename, or a crash could leave the target's name on a file
  // with missing contents.
  ok = ok && (Sys().fsync(fd) == 0 || Fail(why, "fsync " + temp));
  int saved = errno;
  if (::close(fd) != 0 && ok) ok = Fail(why, "close " + temp);
  if (!ok) errno = saved;
  ok = ok && (Sys().rename(temp.c_str(), path.c_str()) == 0 || Fail(why, "rename " + temp));
  if (!ok) {
    saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return false;
  }
  // The rename is already done, so a failure reported here leaves the new contents in place.
  if (!SyncFolder(folder)) return Fail(why, "fsync " + folder);
  return true;
}

FolderLock::FolderLock(const std::string& folder)
    : fd_(LockOrClose(
          ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
          false)) {}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

FileLock::FileLock(const std::string& path, Wait wait)
    : fd_(LockOrClose(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600),
                      wait == kTry)) {}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

int RemoveLeftoverTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const size_t prefixLength = std::strlen(kTemporaryPrefix);
  int removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kTemporaryPrefix, prefixLength) != 0) continue;
    std::string full = folder + "/" + entry->d_name;
    struct stat info;
    // lstat does not follow links, so a symbolic link or a folder bearing the prefix is kept.
    if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace oxfile
