#include "platform/log/OxLogLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/sys/DurableFile.h"
#include "platform/sys/OxClock.h"

namespace oxlog {

std::string TimeStamp() {
  const time_t now = static_cast<time_t>(oxclock::WallSeconds());
  struct tm parts {};
  localtime_r(&now, &parts);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
  return buf;
}

long ProcessId() { return static_cast<long>(getpid()); }

long ThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

std::string SanitizeText(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  std::string out;
  out.reserve(end + 8);
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\n\t";
    } else if (c == '\t' || c >= 0x20) {
      out += static_cast<char>(c == 0x7f ? '?' : c);
    } else {
      out += '?';
    }
  }
  return out;
}

std::string FormatRecord(const std::string& module, const std::string& label, int level,
                         const std::string& text) {
  char ids[64];
  snprintf(ids, sizeof ids, " %ld %ld ", ProcessId(), ThreadId());
  std::string record = TimeStamp();
  record += ids;
  record += '[';
  record += SanitizeText(module);
  record += "] [";
  record += SanitizeText(label);
  record += "] ";
  record += std::to_string(level);
  record += ' ';
  record += SanitizeText(text);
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
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;

  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  // True when the descriptor still writes to the file that path names.
  bool StillCurrent(const std::string& wanted) const {
    if (fd < 0 || wanted != path) return false;
    struct stat now;
    return stat(wanted.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode;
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

std::string LogFileName(const std::string& name, const std::string& fallback) {
  std::string base =
      name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  if (base.empty() || base == "." || base == "..") base = fallback;
  const std::string suffix = ".log";
  if (base.size() < suffix.size() ||
      base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
    base += suffix;
  }
  return base;
}

}  // namespace oxlog
