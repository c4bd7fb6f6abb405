#include "platform/registry/RegistryReadCache.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/sys/FileIdentity.h"

namespace oxregistry {
namespace {

using oxfile::FileIdentity;

struct Entry {
  std::string path;
  FileIdentity identity;
  int fd = -1;  // pins the inode while the parse is kept
  size_t bytes = 0;
  RegStatus status;  // OK, or EBADMSG for a damaged file
  std::shared_ptr<KeyValues> values;
};

class ReadCache {
 public:
  ReadCache() { pthread_atfork(nullptr, nullptr, &ReadCache::InForkedChild); }
  ~ReadCache() { Clear(); }

  // A child of fork starts with nothing kept and a free lock: another thread
  // of the parent may have held the lock at the fork, and the child may close
  // the descriptors it inherited and reuse their numbers, so they are left to
  // it, not closed.
  static void InForkedChild();

  // The kept parse of path when it still describes the file now there;
  // forget: it is handed over and no longer kept.
  bool Lookup(const std::string& path, const FileIdentity& now, bool forget, RegStatus* status,
              std::shared_ptr<KeyValues>* values) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byPath_.find(path);
    if (it == byPath_.end()) return false;
    Entry& entry = *it->second;
    if (entry.identity != now) {
      Drop(it->second);
      return false;
    }
    *status = entry.status;
    *values = entry.values;
    if (forget) {
      Drop(it->second);
    } else {
      order_.splice(order_.begin(), order_, it->second);
    }
    return true;
  }

  // Keeps a parse; takes the descriptor (closed when it is not kept).
  void Keep(Entry entry) {
    if (entry.bytes > kReadCacheBytes) {
      ::close(entry.fd);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byPath_.find(entry.path);
    if (it != byPath_.end()) Drop(it->second);
    order_.push_front(std::move(entry));
    byPath_[order_.front().path] = order_.begin();
    bytes_ += order_.front().bytes;
    while (order_.size() > kReadCacheFiles || bytes_ > kReadCacheBytes) {
      Drop(std::prev(order_.end()));
    }
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!order_.empty()) Drop(order_.begin());
  }

 private:
  void Drop(std::list<Entry>::iterator it) {
    if (it->fd >= 0) ::close(it->fd);
    bytes_ -= it->bytes;
    byPath_.erase(it->path);
    order_.erase(it);
  }

  std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byPath_;
  size_t bytes_ = 0;
};

ReadCache* g_cache = nullptr;

ReadCache& Cache() {
  // Never destroyed: readers may run while the process exits.
  static ReadCache* cache = g_cache = new ReadCache();
  return *cache;
}

void ReadCache::InForkedChild() {
  ReadCache* cache = g_cache;
  if (cache == nullptr) return;
  new (&cache->mutex_) std::mutex();
  // The entries' descriptors belong to the child now; only the memory goes.
  for (Entry& entry : cache->order_) entry.fd = -1;
  cache->byPath_.clear();
  cache->order_.clear();
  cache->bytes_ = 0;
}

RegStatus ReadAll(int fd, const std::string& path, std::string* contents) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return RegStatus::Errno(errno, "read " + path);
    }
    if (n == 0) return RegStatus::Ok();
    contents->append(buffer, static_cast<size_t>(n));
    if (contents->size() > kMaxValuesFileSize) {
      RegStatus status;
      status.code = EFBIG;
      status.text = "registry file " + path + " is larger than the " +
                    std::to_string(kMaxValuesFileSize >> 20) + " MiB limit of a values file";
      return status;
    }
  }
}

}  // namespace

namespace {

RegStatus Read(const std::string& keyFolder, bool forget, std::shared_ptr<KeyValues>* values) {
  values->reset();
  const std::string path = keyFolder + "/" + kValuesFileName;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    RegStatus status;
    if (Cache().Lookup(path, FileIdentity::Of(st), forget, &status, values)) return status;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return RegStatus::Errno(errno, "open " + path);
  struct stat before;
  std::string contents;
  RegStatus status;
  if (::fstat(fd, &before) != 0) {
    status = RegStatus::Errno(errno, "stat " + path);
  } else {
    if (before.st_size > 0 && static_cast<size_t>(before.st_size) <= kMaxValuesFileSize) {
      contents.reserve(static_cast<size_t>(before.st_size));
    }
    status = ReadAll(fd, path, &contents);
  }
  if (!status.ok()) {
    ::close(fd);
    return status;
  }
  int damaged = 0;
  auto parsed = std::make_shared<KeyValues>();
  ParseKeyValues(contents.data(), contents.size(), parsed.get(), &damaged);
  if (damaged > 0) {
    status.code = EBADMSG;
    status.text = "damaged registry file " + path + ": " + std::to_string(damaged) +
                  (contents.empty() ? " (empty file)" : " unreadable line(s)");
  }
  *values = parsed;
  // Kept only when the file did not change while it was read (an edit in
  // place by some other tool).
  struct stat after;
  if (!forget && S_ISREG(before.st_mode) && ::fstat(fd, &after) == 0 &&
      FileIdentity::Of(before) == FileIdentity::Of(after) &&
      static_cast<off_t>(contents.size()) == after.st_size) {
    Entry entry;
    entry.path = path;
    entry.identity = FileIdentity::Of(after);
    entry.fd = fd;
    entry.bytes = contents.size() * 2 + 256;
    entry.status = status;
    entry.values = std::move(parsed);
    Cache().Keep(std::move(entry));
  } else {
    ::close(fd);
  }
  return status;
}

}  // namespace

RegStatus ReadKeyValues(const std::string& keyFolder, std::shared_ptr<const KeyValues>* values) {
  std::shared_ptr<KeyValues> read;
  RegStatus status = Read(keyFolder, false, &read);
  *values = std::move(read);
  return status;
}

RegStatus TakeKeyValues(const std::string& keyFolder, std::shared_ptr<KeyValues>* values) {
  std::shared_ptr<KeyValues> read;
  RegStatus status = Read(keyFolder, true, &read);
  if (read == nullptr) {
    *values = std::make_shared<KeyValues>();
  } else if (read.use_count() == 1) {
    *values = std::move(read);
  } else {
    *values = read->Copy();  // a reader holds it still
  }
  return status;
}

void KeepWrittenValues(const std::string& keyFolder, std::shared_ptr<KeyValues> values) {
  const std::string path = keyFolder + "/" + kValuesFileName;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  Entry entry;
  entry.path = path;
  entry.identity = FileIdentity::Of(st);
  entry.fd = fd;
  entry.bytes = static_cast<size_t>(st.st_size) * 2 + values->TextBytes() + 256;
  entry.values = std::move(values);
  Cache().Keep(std::move(entry));
}

void ClearReadCache() { Cache().Clear(); }

}  // namespace oxregistry
