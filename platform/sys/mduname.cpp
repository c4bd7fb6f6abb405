/*
 * Copies the uname fields and the host identifier into fixed-size texts, cutting what does not
 * fit.
 */
#include "platform/sys/mduname.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

void CopyField(char (&target)[257], const char* source) {
  std::snprintf(target, sizeof target, "%s", source);
}

}  // namespace

extern "C" int mduname(OxUtsName* info) {
  if (info == nullptr) {
    errno = EINVAL;
    return -1;
  }
  struct utsname uts;
  if (uname(&uts) != 0) return -1;
  CopyField(info->sysname, uts.sysname);
  CopyField(info->nodename, uts.nodename);
  CopyField(info->release, uts.release);
  CopyField(info->version, uts.version);
  CopyField(info->machine, uts.machine);
  // The mask keeps 32 bits: where long has 64, an identifier of -1 prints as ffffffff, not as
  // sixteen f digits.
  std::snprintf(info->idnumber, sizeof info->idnumber, "%lx",
                static_cast<unsigned long>(gethostid()) & 0xffffffffUL);
  return 0;
}
