/*
 * Loads one regular file completely into memory through a single descriptor, so the type check,
 * the bytes and the permission bits all concern the same open file. Failures go through one helper
 * that sets errno and, when asked, the reason. The outputs are assigned only after the last read.
 */
#include "platform/sys/TextFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace oxfile {

namespace {

bool Fail(std::string* why, const std::string& step, int code) {
  if (why != nullptr) *why = step + ": " + std::strerror(code);
  errno = code;
  return false;
}

}  // namespace

bool ReadFileForRewrite(const std::string& path, std::string* contents, mode_t* mode,
                        std::string* why, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(why, "open " + path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first because close may change errno.
    const int code = errno;
    ::close(fd);
    return Fail(why, "stat " + path, code);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Fail(why, path + " is not a regular file", EINVAL);
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return Fail(why, "read " + path, code);
    }
    if (got == 0) break;
    // Checked before the append, so text stays within maxBytes; a file of exactly maxBytes is
    // still accepted.
    if (text.size() + static_cast<size_t>(got) > maxBytes) {
      ::close(fd);
      return Fail(why, path + " is too large", EFBIG);
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  *contents = std::move(text);
  *mode = info.st_mode & 07777;
  return true;
}

}  // namespace oxfile
