// The loader of install description files.
#include "installer_files/PIDWrite.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "installer_files/PIDFileFormat.h"
#include "message/CatalogueCodes.h"
#include "message/EntryGuard.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"

namespace {

// Nothing is thrown to the installer: running out of memory gives this.
constexpr unsigned long kOutOfMemory = ENOMEM;

unsigned long RegistryError(const OXPlatformInfo& registry) {
  return static_cast<unsigned long>(registry.getLastError());
}

// Returns 0 to let ReadRecords go on; any other value stops the reading and becomes the result of
// the load.
unsigned long StoreRecord(OXPlatformInfo& registry, OXPassword& password,
                          const oxpid::Record& record) {
  const char* key = record.key.c_str();
  const char* name = record.valueName.c_str();
  const char* value = record.value.c_str();
  // Starts as success, so that the skipped types, which call no setter, do not end the load.
  int stored = 1;
  switch (record.type) {
    case 'n':
      // Text without leading digits gives 0, and "-1", which the writer uses for some ports, wraps
      // to the largest unsigned long.
      stored = registry.setNumber(key, name, std::strtoul(value, nullptr, 10));
      break;
    case 's':
      stored = registry.setString(key, name, value, record.value.size());
      break;
    case 'd':
      stored = registry.setDirectory(key, name, value, record.value.size());
      break;
    case 'l':
      stored = registry.setLongLong(key, name, std::strtoll(value, nullptr, 10));
      break;
    case 'p':
      // The error comes from the password object, because the registry has not been called yet for
      // this record.
      if (password.encrypt(value) == 0) return password.getLastError();
      stored = registry.setPassword(key, name, password);
      break;
    default:  // "v" and "m": accepted and skipped
      break;
  }
  return stored != 0 ? 0 : RegistryError(registry);
}

// The description file at path opened for reading; null when it cannot be
// opened or is no regular file (a link is followed, as the writer replaces
// links). The open never waits: a FIFO without a writer is refused, not
// waited on. A file larger than the loader's bound is refused before any of
// it is read, so nothing of it is stored.
std::FILE* OpenDescription(const char* path) {
  if (path == nullptr) return nullptr;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  std::FILE* file = nullptr;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) <= oxpid::kMaxFileBytes) {
    // Reads of a regular file never wait; the flag goes all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = ::fdopen(fd, "r");
  }
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

extern "C" unsigned long PIDWrite(int wipeFirst, const char* path) {
  return oxguard::Guarded("PIDWrite", kOutOfMemory, [&]() -> unsigned long {
    OXPlatformInfo registry;
    if (wipeFirst != 0 && registry.deletePlatformInfo() == 0) return RegistryError(registry);
    std::FILE* file = OpenDescription(path);
    if (file == nullptr) return static_cast<unsigned long>(oxcodes::PID_ERROR_FILE_NOT_READABLE);
    // The file's clear passwords pass through the stream's buffer: it is ours
    // so that it can be wiped.
    char buffer[4096];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    auto close = [&] {
      std::fclose(file);
      explicit_bzero(buffer, sizeof buffer);
    };
    try {
      OXPassword password;
      const unsigned long result = oxpid::ReadRecords(file, [&](const oxpid::Record& record) {
        return StoreRecord(registry, password, record);
      });
      close();
      return result;
    } catch (...) {
      close();
      throw;
    }
  });
}
