/*
 * Removes a file with unlink and reports a failure as a CRyError with the system's reason.
 */
#include "platform/sys/CRyFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

CRyError CRyFile::Delete(const char* path, bool mustExist) {
  if (path == nullptr || path[0] == '\0') {
    return CRyError(kDeleteFailed, "Cannot delete a file without a name");
  }
  if (::unlink(path) == 0) return CRyError::Success();
  // Kept at once, since building the text below may change errno.
  const int error = errno;
  if (error == ENOENT && !mustExist) return CRyError::Success();
  return CRyError(kDeleteFailed,
                  std::string("Cannot delete \"") + path + "\": " + std::strerror(error));
}
