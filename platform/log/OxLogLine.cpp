#include "platform/log/OxLogLine.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/sys/DurableFile.h"
#include "platform/sys/OxClock.h"

namespace oxlog {

namespace {

// Bumped in the child of every fork, so ids cached by a thread of the parent
// are taken again in the child.
std::atomic<unsigned> g_forkGeneration{1};

void CountFork() { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); }

unsigned ForkGeneration() {
  static const bool registered = (pthread_atfork(nullptr, nullptr, CountFork), true);
  (void)registered;
  return g_forkGeneration.load(std::memory_order_relaxed);
}

struct ThreadIds {
  unsigned generation = 0;
  long pid = 0;
  long tid = 0;
};

const ThreadIds& Ids() {
  thread_local ThreadIds ids;
  const unsigned generation = ForkGeneration();
  if (ids.generation != generation) {
    ids.pid = static_cast<long>(getpid());
    ids.tid = static_cast<long>(syscall(SYS_gettid));
    ids.generation = generation;
  }
  return ids;
}

void AppendSanitized(std::string& out, std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  const char* p = text.data();
  const char* const stop = p + end;
  while (p < stop) {
    // Runs of printable bytes go in at once.
    const char* run = p;
    while (run < stop && (static_cast<unsigned char>(*run) >= 0x20 || *run == '\t') &&
           *run != 0x7f) {
      ++run;
    }
    out.append(p, static_cast<size_t>(run - p));
    if (run == stop) break;
    out += *run == '\n' ? "\n\t" : "?";
    p = run + 1;
  }
}

}  // namespace

std::string TimeStamp() {
  // Formatted once a second per thread: a record's time has whole seconds.
  struct Cached {
    time_t second = -1;
    char text[32] = {};
  };
  thread_local Cached cached;
  const time_t now = static_cast<time_t>(oxclock::WallSeconds());
  if (now != cached.second) {
    struct tm parts {};
    localtime_r(&now, &parts);
    if (strftime(cached.text, sizeof cached.text, "%Y-%m-%d %H:%M:%S", &parts) == 0) {
      cached.text[0] = '\0';
    }
    cached.second = now;
  }
  return cached.text;
}

long ProcessId() { return Ids().pid; }

long ThreadId() { return Ids().tid; }

std::string SanitizeText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendSanitized(out, text);
  return out;
}

std::string FormatRecord(std::string_view module, std::string_view label, int level,
                         std::string_view text) {
  const ThreadIds& ids = Ids();
  char numbers[80];
  char* at = numbers;
  char* const end = numbers + sizeof numbers;
  *at++ = ' ';
  at = std::to_chars(at, end, ids.pid).ptr;
  *at++ = ' ';
  at = std::to_chars(at, end, ids.tid).ptr;
  *at++ = ' ';
  *at++ = '[';
  std::string record;
  record.reserve(64 + module.size() + label.size() + text.size());
  record += TimeStamp();
  record.append(numbers, static_cast<size_t>(at - numbers));
  AppendSanitized(record, module);
  record += "] [";
  AppendSanitized(record, label);
  record += "] ";
  at = std::to_chars(numbers, end, level).ptr;
  *at++ = ' ';
  record.append(numbers, static_cast<size_t>(at - numbers));
  AppendSanitized(record, text);
  record += '\n';
  return record;
}

bool AppendRecord(const std::string& path, const std::string& record) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  const char* data = record.data();
  size_t left = record.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
  return ok;
}

struct AppendFile::State {
  std::mutex mutex;
  int fd = -1;
  // Tells of the file being moved away, removed or replaced, so a record
  // needs no look-up of the path while nothing happened to the file (-1 when
  // no notification could be had: every record then looks the path up).
  int notifyFd = -1;
  unsigned generation = 0;  // fork generation of the process that opened it
  static constexpr int kRecordsBeforeWatch = 8;
  int records = 0;  // records written since the open, until the watch is set
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;

  void Close() {
    if (fd >= 0) close(fd);
    if (notifyFd >= 0) close(notifyFd);
    fd = -1;
    notifyFd = -1;
  }

  // True when the file at path is the one held open. Asks for the identity
  // alone: asking for the file's times would make the kernel give the next
  // write a fresh fine-grained time stamp.
  bool PathNamesOpenFile() const {
    struct statx now;
    if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_INO, &now) == 0) {
      return makedev(now.stx_dev_major, now.stx_dev_minor) == device && now.stx_ino == inode;
    }
    if (errno != ENOSYS) return false;
    struct stat old;
    return stat(path.c_str(), &old) == 0 && old.st_dev == device && old.st_ino == inode;
  }

  // Asks for notifications about the open file; none when they cannot be had
  // (the look-up of the path then stays).
  void Watch() {
    notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifyFd < 0) return;
    const uint32_t changes = IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB | IN_DONT_FOLLOW;
    // Watched by its path: the file may have been replaced in between, which
    // the look-up after the watch is set shows.
    if (inotify_add_watch(notifyFd, path.c_str(), changes) < 0 || !PathNamesOpenFile()) {
      close(notifyFd);
      notifyFd = -1;
    }
  }

  // True when the descriptor still writes to the file that path names.
  bool StillCurrent(const std::string& wanted) {
    if (fd < 0 || wanted != path) return false;
    // A child of fork shares the notifications with its parent: reading them
    // would take them from the parent. It opens its own, and leaves the
    // descriptors it inherited alone (it may have closed them and reused the
    // numbers).
    if (generation != ForkGeneration()) {
      fd = -1;
      notifyFd = -1;
      return false;
    }
    if (notifyFd < 0) {
      if (!PathNamesOpenFile()) return false;
      // A log that writes on is told of changes instead; one of a few lines
      // does not pay for setting that up.
      if (++records == kRecordsBeforeWatch) Watch();
      return true;
    }
    alignas(struct inotify_event) char events[4096];
    bool watchGone = false;
    bool any = false;
    for (;;) {
      const ssize_t n = read(notifyFd, events, sizeof events);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      any = true;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
        if ((event->mask & (IN_IGNORED | IN_Q_OVERFLOW)) != 0) watchGone = true;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
    if (!any) return true;  // nothing happened to the file
    return !watchGone && PathNamesOpenFile();
  }

  bool Open(const std::string& wanted) {
    Close();
    fd = open(wanted.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) return false;
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
      Close();
      return false;
    }
    path = wanted;
    device = opened.st_dev;
    inode = opened.st_ino;
    generation = ForkGeneration();
    records = 0;
    return true;
  }
};

AppendFile::AppendFile() : state_(new State()) {}

AppendFile::~AppendFile() {
  state_->Close();
  delete state_;
}

bool AppendFile::Append(const std::string& path, const std::string& record) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->StillCurrent(path) && !state_->Open(path)) return false;
  return oxfile::WriteFully(state_->fd, record.data(), record.size());
}

void AppendLogFileName(std::string& out, std::string_view name, std::string_view fallback) {
  const size_t slash = name.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") base = fallback;
  out.append(base.data(), base.size());
  constexpr std::string_view kSuffix = ".log";
  if (base.size() < kSuffix.size() || base.substr(base.size() - kSuffix.size()) != kSuffix) {
    out.append(kSuffix.data(), kSuffix.size());
  }
}

std::string LogFileName(const std::string& name, const std::string& fallback) {
  std::string out;
  AppendLogFileName(out, name, fallback);
  return out;
}

}  // namespace oxlog
