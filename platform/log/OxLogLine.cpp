#include "platform/log/OxLogLine.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/sys/ByteWords.h"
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

// What a thread keeps between records: its ids (taken again after a fork)
// and the time text of the last second it wrote in.
struct ThreadState {
  unsigned generation = 0;
  long pid = 0;
  long tid = 0;
  time_t second = -1;
  char timeText[32] = {};
  size_t timeSize = 0;
};

ThreadState& ThisThread() {
  thread_local ThreadState state;
  const unsigned generation = ForkGeneration();
  if (state.generation != generation) {
    state.pid = static_cast<long>(getpid());
    state.tid = static_cast<long>(syscall(SYS_gettid));
    state.generation = generation;
  }
  return state;
}

// True when one of the eight bytes of word is below 0x20 or is 0x7f, so it
// may need replacing (a tab, which stays, is found too and looked at on its
// own).
bool MayNeedReplacing(uint64_t word) {
  return oxbytes::HasByteBelow(word, 0x20) || oxbytes::HasByte(word, 0x7f);
}

bool NeedsReplacing(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

// The first byte in [p, stop) that is replaced when written, else stop. Eight
// bytes are looked at at once while none of them needs a look of its own.
const char* NextToReplace(const char* p, const char* const stop) {
  for (;;) {
    while (stop - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (MayNeedReplacing(word)) break;
      p += 8;
    }
    const char* const limit = stop - p >= 8 ? p + 8 : stop;
    for (; p < limit; ++p) {
      if (NeedsReplacing(*p)) return p;
    }
    if (p == stop) return stop;
  }
}

// Writes text at `at` as it goes into a record and returns the end; at most
// twice text's size is written.
char* WriteSanitized(char* at, std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  const char* p = text.data();
  const char* const stop = p + end;
  while (p < stop) {
    // Runs of bytes that stay go in at once.
    const char* const special = NextToReplace(p, stop);
    std::memcpy(at, p, static_cast<size_t>(special - p));
    at += special - p;
    if (special == stop) break;
    if (*special == '\n') {
      *at++ = '\n';
      *at++ = '\t';
    } else {
      *at++ = '?';
    }
    p = special + 1;
  }
  return at;
}

constexpr size_t kNumberRoom = 24;

char* WriteNumber(char* at, long value) { return std::to_chars(at, at + kNumberRoom, value).ptr; }

char* WriteText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The time text of this second, formatted once a second per thread: a
// record's time has whole seconds.
std::string_view CurrentTimeText(ThreadState& state) {
  const time_t now = static_cast<time_t>(oxclock::WallSeconds());
  if (now != state.second) {
    struct tm parts {};
    localtime_r(&now, &parts);
    state.timeSize = strftime(state.timeText, sizeof state.timeText, "%Y-%m-%d %H:%M:%S", &parts);
    state.timeText[state.timeSize] = '\0';
    state.second = now;
  }
  return std::string_view(state.timeText, state.timeSize);
}

}  // namespace

std::string TimeStamp() { return std::string(CurrentTimeText(ThisThread())); }

long ProcessId() { return ThisThread().pid; }

long ThreadId() { return ThisThread().tid; }

std::string SanitizeText(const std::string& text) {
  std::string out(2 * text.size(), '\0');
  out.resize(static_cast<size_t>(WriteSanitized(&out[0], text) - out.data()));
  return out;
}

std::string_view FormatRecordInBuffer(std::string& buffer, std::string_view module,
                                      std::string_view label, int level, std::string_view text) {
  ThreadState& state = ThisThread();
  const std::string_view time = CurrentTimeText(state);
  // Fixed parts: the time, three numbers, "  [] [] " and the line break.
  const size_t room =
      time.size() + 3 * kNumberRoom + 16 + 2 * (module.size() + label.size() + text.size());
  if (buffer.size() < room) buffer.resize(room);
  char* const start = &buffer[0];
  char* at = WriteText(start, time);
  *at++ = ' ';
  at = WriteNumber(at, state.pid);
  *at++ = ' ';
  at = WriteNumber(at, state.tid);
  at = WriteText(at, " [");
  at = WriteSanitized(at, module);
  at = WriteText(at, "] [");
  at = WriteSanitized(at, label);
  at = WriteText(at, "] ");
  at = WriteNumber(at, level);
  *at++ = ' ';
  at = WriteSanitized(at, text);
  *at++ = '\n';
  return std::string_view(start, static_cast<size_t>(at - start));
}

std::string FormatRecord(std::string_view module, std::string_view label, int level,
                         std::string_view text) {
  std::string record;
  record.resize(FormatRecordInBuffer(record, module, label, level, text).size());
  return record;
}

namespace {

// error is errno of the failed open, 0 for a path that names no regular file.
void ReportUnwritable(const std::string& path, int error) {
  // Once for each folder: a log that cannot be written would otherwise say
  // so for every line it drops. A process names a few folders at most; past
  // a handful, nothing more is said.
  constexpr size_t kMostFoldersReported = 16;
  static std::mutex mutex;
  // Never destroyed: a line may be logged while the process exits.
  static auto* const reported = new std::vector<std::string>();
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (reported->size() >= kMostFoldersReported ||
        std::find(reported->begin(), reported->end(), folder) != reported->end()) {
      return;
    }
    reported->push_back(folder);
  }
  std::fprintf(stderr,
               "OxInstallClient: cannot write the log file %s: %s; log lines are dropped. "
               "Make the folder %s writable for this user, or set OX_LOG_DIR (or the "
               "instance's \"EventManager\"/\"dEVLOGDIR\") to a writable folder.\n",
               path.c_str(), error != 0 ? std::strerror(error) : "not a regular file",
               folder.empty() ? "." : folder.c_str());
}

// The log file at path opened to append to (created 0640 when missing); -1
// when it cannot be opened or is no regular file. The log folder may be open
// to everyone (/tmp when nothing else is set): a link planted at the path is
// not followed, and a FIFO or a device there is refused without waiting for
// a reader (O_NONBLOCK, which changes nothing for a regular file).
int OpenLogFile(const std::string& path, struct stat* opened) {
  const int fd =
      open(path.c_str(),
           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0640);
  if (fd < 0) return -1;
  if (fstat(fd, opened) != 0 || !S_ISREG(opened->st_mode)) {
    close(fd);
    errno = 0;  // no error of the system's: something else than a file is there
    return -1;
  }
  return fd;
}

}  // namespace

bool AppendRecord(const std::string& path, const std::string& record) {
  struct stat opened;
  const int fd = OpenLogFile(path, &opened);
  if (fd < 0) {
    ReportUnwritable(path, errno);
    return false;
  }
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
  // Tell of the file being moved away, removed or replaced, so a record
  // needs no look-up of the path while nothing happened to the file: an
  // inotify watch on the file, and an epoll set holding the watch, which
  // answers "is a notification waiting?" in one system call that takes
  // nothing (-1 both when no watch could be had: every record then looks the
  // path up).
  int notifyFd = -1;
  int readyFd = -1;
  unsigned generation = 0;  // fork generation of the process that opened it
  static constexpr int kRecordsBeforeWatch = 8;
  int records = 0;  // records written since the open, until the watch is set
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;

  void CloseWatch() {
    if (notifyFd >= 0) close(notifyFd);
    if (readyFd >= 0) close(readyFd);
    notifyFd = -1;
    readyFd = -1;
  }

  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
    CloseWatch();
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
    readyFd = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event interest {};
    interest.events = EPOLLIN;  // level-triggered: ready while any event waits
    const uint32_t changes = IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB | IN_DONT_FOLLOW;
    // The kernel marks the set ready while it queues an event, before the
    // call that moved or removed the file returns: a record written after
    // that call always sees it. Watched by its path: the file may have been
    // replaced in between, which the look-up after the watch is set shows.
    if (notifyFd < 0 || readyFd < 0 ||
        epoll_ctl(readyFd, EPOLL_CTL_ADD, notifyFd, &interest) != 0 ||
        inotify_add_watch(notifyFd, path.c_str(), changes) < 0 || !PathNamesOpenFile()) {
      CloseWatch();
    }
  }

  // True when a notification waits (or the set cannot be asked).
  bool NotificationWaiting() const {
    struct epoll_event ready;
    for (;;) {
      const int n = epoll_wait(readyFd, &ready, 1, 0);
      if (n >= 0) return n > 0;
      if (errno != EINTR) return true;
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
      readyFd = -1;
      return false;
    }
    if (notifyFd < 0) {
      if (!PathNamesOpenFile()) return false;
      // A log that writes on is told of changes instead; one of a few lines
      // does not pay for setting that up.
      if (++records == kRecordsBeforeWatch) Watch();
      return true;
    }
    if (!NotificationWaiting()) return true;  // nothing happened to the file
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
    struct stat opened;
    fd = OpenLogFile(wanted, &opened);
    if (fd < 0) return false;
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

bool AppendFile::Append(const std::string& path, std::string_view record) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->StillCurrent(path) && !state_->Open(path)) {
    ReportUnwritable(path, errno);
    return false;
  }
  return oxfile::WriteFully(state_->fd, record.data(), record.size());
}

std::string LogFileName(const std::string& name, const std::string& fallback) {
  const size_t slash = name.find_last_of('/');
  std::string_view base = name;
  if (slash != std::string::npos) base.remove_prefix(slash + 1);
  if (base.empty() || base == "." || base == "..") base = fallback;
  std::string out(base);
  constexpr std::string_view kSuffix = ".log";
  if (base.size() < kSuffix.size() || base.substr(base.size() - kSuffix.size()) != kSuffix) {
    out += kSuffix;
  }
  return out;
}

}  // namespace oxlog
