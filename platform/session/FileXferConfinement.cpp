#include "platform/session/FileXferConfinement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/session/SessionErrors.h"
#include "platform/sys/DurableFile.h"

namespace oxnet {
namespace {

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  parts.push_back(current);
  return parts;
}

// `path` below `base` (both without a trailing "/"): the rest, else false.
bool StripBase(const std::string& path, std::string base, std::string* rest) {
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty()) return false;
  std::string prefix = base == "/" ? base : base + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  *rest = path.substr(prefix.size());
  return true;
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return std::string();
  return buffer;
}

// Opens the folder that holds the last component of `relative` (walked
// without following links). Returns the folder's fd and the last component.
uint32_t OpenParent(const std::string& directory, const std::string& relative, int* parentFd,
                    std::string* leaf) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kSessionErrFileIo;
  std::vector<std::string> parts = SplitPath(relative);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    ::close(fd);
    if (next < 0)
      return (err == ELOOP || err == ENOTDIR) ? kSessionErrPathRefused : kSessionErrFileIo;
    fd = next;
  }
  *parentFd = fd;
  *leaf = parts.back();
  return kSessionOk;
}

std::atomic<unsigned> g_tempCounter{0};

constexpr char kPartMark[] = ".part.";

bool AllDigits(const std::string& text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// True for a name the writer gives its temporary files:
// ".<leaf>.part.<pid>.<counter>".
bool IsPartName(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t mark = name.rfind(kPartMark);
  if (mark == std::string::npos || mark < 2) return false;
  const size_t pid = mark + sizeof kPartMark - 1;
  const size_t dot = name.find('.', pid);
  return dot != std::string::npos && AllDigits(name, pid, dot) &&
         AllDigits(name, dot + 1, name.size());
}

// Removes the temporary files of transfers that died with their process.
// A live writer holds an exclusive flock on its temporary file, so only
// files nobody holds are taken; nothing but the writer's own names is
// touched.
void RemoveStalePartFiles(int dirFd) {
  int listFd = ::dup(dirFd);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  ::rewinddir(dir);
  std::vector<std::string> candidates;
  while (dirent* entry = ::readdir(dir)) {
    if (IsPartName(entry->d_name)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : candidates) {
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(fd);
  }
}

}  // namespace

uint32_t ConfineTransferName(const std::string& directory, const std::string& name,
                             std::string* relative) {
  if (directory.empty() || name.empty() || name.find('\0') != std::string::npos)
    return kSessionErrPathRefused;
  std::string rest = name;
  if (name[0] == '/') {
    // Absolute: accepted only below the directory, as spelled or resolved.
    if (!StripBase(name, directory, &rest)) {
      std::string realDir = RealPath(directory);
      if (realDir.empty() || !StripBase(name, realDir, &rest)) return kSessionErrPathRefused;
    }
  }
  for (const std::string& part : SplitPath(rest)) {
    if (part.empty() || part == "." || part == "..") return kSessionErrPathRefused;
  }
  *relative = rest;
  return kSessionOk;
}

uint32_t OpenTransferFileForRead(const std::string& directory, const std::string& name, int* fd,
                                 std::string* relative) {
  std::string rel;
  uint32_t code = ConfineTransferName(directory, name, &rel);
  if (code != kSessionOk) return code;
  int parent = -1;
  std::string leaf;
  code = OpenParent(directory, rel, &parent, &leaf);
  if (code != kSessionOk) return code;
  int file = ::openat(parent, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  int err = errno;
  ::close(parent);
  if (file < 0) return err == ELOOP ? kSessionErrPathRefused : kSessionErrFileIo;
  struct stat st;
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(file);
    return kSessionErrPathRefused;
  }
  int flags = ::fcntl(file, F_GETFL);
  if (flags >= 0) ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
  *fd = file;
  if (relative != nullptr) *relative = rel;
  return kSessionOk;
}

TransferFileWriter::~TransferFileWriter() { Abort(); }

uint32_t TransferFileWriter::Open(const std::string& directory, const std::string& name,
                                  uint32_t mode) {
  Abort();
  std::string rel;
  uint32_t code = ConfineTransferName(directory, name, &rel);
  if (code != kSessionOk) return code;
  std::string leaf;
  code = OpenParent(directory, rel, &dirFd_, &leaf);
  if (code != kSessionOk) return code;
  // An existing link at the target is refused rather than replaced.
  struct stat st;
  if (::fstatat(dirFd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    Abort();
    return kSessionErrPathRefused;
  }
  RemoveStalePartFiles(dirFd_);
  mode &= 0777;
  if (mode == 0) mode = 0600;
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    tempName_ = "." + leaf + kPartMark + std::to_string(::getpid()) + "." +
                std::to_string(g_tempCounter.fetch_add(1));
    fd_ = ::openat(dirFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode);
    if (fd_ < 0 && errno != EEXIST) break;
    if (fd_ < 0) continue;
    // Held until the file is renamed into place, so that another writer's
    // sweep of this folder leaves it alone. A sweep that came between the
    // creation and the lock has unlinked it: start again under a new name.
    struct stat st;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd_, &st) != 0 || st.st_nlink == 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) {
    tempName_.clear();
    Abort();
    return kSessionErrFileIo;
  }
  finalName_ = leaf;
  return kSessionOk;
}

uint32_t TransferFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) return kSessionErrFileIo;
  return oxfile::WriteFully(fd_, data, size) ? kSessionOk : kSessionErrFileIo;
}

uint32_t TransferFileWriter::Commit() {
  if (fd_ < 0) return kSessionErrFileIo;
  // Renamed while still open and locked, so no sweep can take it first.
  bool ok = ::fsync(fd_) == 0;
  if (ok) ok = ::renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str()) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok) {
    Abort();
    return kSessionErrFileIo;
  }
  ::fsync(dirFd_);
  tempName_.clear();
  ::close(dirFd_);
  dirFd_ = -1;
  return kSessionOk;
}

void TransferFileWriter::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (dirFd_ >= 0) {
    if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    ::close(dirFd_);
    dirFd_ = -1;
  }
  tempName_.clear();
}

}  // namespace oxnet
