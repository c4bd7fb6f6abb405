/*
 * Gives the local host name from an installed source function, or from gethostname when there is
 * none. The source is one per process, and both public functions take the same mutex to reach it.
 */
#include "platform/sys/CRyIPAddr.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::mutex& SourceLock() {
  static std::mutex lock;
  return lock;
}

CRyIPAddr::LocalHostSource& Source() {
  static CRyIPAddr::LocalHostSource source;
  return source;
}

CRyError SystemHostName(CRyString& name) {
#ifdef HOST_NAME_MAX
  char buffer[HOST_NAME_MAX + 2] = {};
#else
  char buffer[258] = {};
#endif
  // A name that is cut short may come without a terminator, so the last byte is held back and set
  // to zero below.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) {
    const int error = errno;
    return CRyError(CRyIPAddr::kNoLocalHost,
                    std::string("gethostname failed: ") + std::strerror(error));
  }
  buffer[sizeof buffer - 1] = '\0';
  if (buffer[0] == '\0') {
    return CRyError(CRyIPAddr::kNoLocalHost, "the system has no host name");
  }
  name = buffer;
  return CRyError::Success();
}

}  // namespace

CRyError CRyIPAddr::GetLocalHost(CRyString& name) {
  LocalHostSource source;
  {
    // The source is copied under the lock but called after its release, so it may itself call
    // SetLocalHostSource without a deadlock.
    std::lock_guard<std::mutex> guard(SourceLock());
    source = Source();
  }
  if (source) return source(name);
  return SystemHostName(name);
}

void CRyIPAddr::SetLocalHostSource(LocalHostSource source) {
  std::lock_guard<std::mutex> guard(SourceLock());
  Source() = std::move(source);
}
