#include "platform/log/OxLogLine.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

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
