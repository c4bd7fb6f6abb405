/*
 * Locates, checks, reads and if asked creates the key file. LoadKey reads first, and only a
 * missing file leads to creation, followed by a second read. The key handed back is therefore the
 * one on disk, even when another process created it in the meantime.
 */
#include "platform/registry/OXPasswordKeyFile.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/sys/DurableFile.h"

namespace oxpwd {
namespace {

constexpr char kDefaultRelativePath[] = "/.oxinstall/password.key";

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  // sysconf may return -1 when there is no fixed limit, so a fallback size is used.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    // pw_dir points into buffer; the conversion to std::string copies it before the buffer is
    // freed.
    return found->pw_dir;
  }
  return std::string();
}

// Creates every missing directory above path, private to the owner.
bool MakeParents(const std::string& path) {
  // Starting at 1 skips the root slash. For "/a/b/key" this makes "/a" and "/a/b", and leaves the
  // last part alone.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string dir = path.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

enum class ReadResult { kOk, kMissing, kBad };

ReadResult ReadKey(const std::string& path, Key& key) {
  // Never blocks (a FIFO would wait for a writer) and never follows a link
  // at the key's name; the checks below then run on what was opened.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  // Only ENOENT counts as missing. A link or an unreadable file is bad, so LoadKey does not try to
  // create a key there.
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kBad;
  struct stat st;
  // Mode 0600 or 0400 passes the 077 mask, 0640 does not.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeyBytes);
  std::size_t got = 0;
  // read may return fewer bytes than asked; an end of file before 32 bytes is a failure.
  while (ok && got < kKeyBytes) {
    ssize_t n = read(fd, key.bytes + got, kKeyBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!ok) OPENSSL_cleanse(key.bytes, sizeof key.bytes);
  return ok ? ReadResult::kOk : ReadResult::kBad;
}

bool CreateKeyFile(const std::string& path) {
  if (!MakeParents(path)) return false;
  // mkostemp replaces the X's in place, so it needs a writable copy. Staying in the key's folder
  // keeps link() on one file system.
  std::vector<char> temp(path.begin(), path.end());
  const char suffix[] = ".new.XXXXXX";
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // with its NUL
  int fd = mkostemp(temp.data(), O_CLOEXEC);                // O_EXCL, mode 0600
  if (fd < 0) return false;
  Key fresh;
  // Synced before the link is made, so the final name never refers to a partly written key.
  bool ok = RAND_bytes(fresh.bytes, static_cast<int>(kKeyBytes)) == 1 && fchmod(fd, 0600) == 0 &&
            oxfile::WriteFully(fd, fresh.bytes, kKeyBytes) && fsync(fd) == 0;
  // close comes first in the expression so that it runs even after an earlier failure.
  ok = close(fd) == 0 && ok;
  // link() fails with EEXIST when another process made the key first; theirs wins.
  if (ok && link(temp.data(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  // Removes just the temporary name; a linked key lives on under its final one.
  unlink(temp.data());
  return ok;
}

}  // namespace

Key::~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }

std::string KeyFilePath() {
  const char* configured = std::getenv("OX_KEY_FILE");
  if (configured != nullptr && *configured != '\0') return configured;
  std::string home = HomeDirectory();
  if (home.empty()) return std::string();
  return home + kDefaultRelativePath;
}

bool LoadKey(bool create, Key& key) {
  const std::string path = KeyFilePath();
  if (path.empty()) return false;
  ReadResult result = ReadKey(path, key);
  if (result == ReadResult::kMissing && create && CreateKeyFile(path)) {
    result = ReadKey(path, key);
  }
  return result == ReadResult::kOk;
}

}  // namespace oxpwd
