#include "utilities/DirectoryUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

// mkdir's EEXIST means success only when what exists is a directory.
int ExistingDirectory(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  errno = ENOTDIR;
  return -1;
}

}  // namespace

extern "C" {

int permFlag = 0755;

int CreateDirectoryRecursive(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  constexpr std::size_t kBufferSize = 1025;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[kBufferSize]);
  if (!copy || std::strlen(path) > kBufferSize - 1) {
    errno = kCreateDirectoryPathTooLong;
    return -1;
  }
  std::strcpy(copy.get(), path);
  if (mkdir(copy.get(), static_cast<mode_t>(permFlag)) == 0) return 0;
  if (errno == EEXIST) return ExistingDirectory(copy.get());
  if (errno != ENOENT) return -1;
  char* slash = std::strrchr(copy.get(), '/');
  if (slash == nullptr) return -1;
  *slash = '\0';
  int parent = CreateDirectoryRecursive(copy.get());
  *slash = '/';
  if (parent < 0) return -1;
  // Already there (a trailing "/", or another process was quicker) counts as
  // created: the directory exists at the end.
  if (mkdir(copy.get(), static_cast<mode_t>(permFlag)) == 0) return 0;
  return errno == EEXIST ? ExistingDirectory(copy.get()) : -1;
}

}  // extern "C"
