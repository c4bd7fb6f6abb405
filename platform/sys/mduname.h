// mduname: the system-information call of the utility library.
#pragma once

#include "platform/sys/OxExport.h"

// Six texts of at most 256 characters, each terminated.
struct OxUtsName {
  char sysname[257];
  char nodename[257];
  char release[257];
  char version[257];
  char machine[257];
  char idnumber[257];
};

// Fills info from uname(2); idnumber receives the host identifier in
// hexadecimal. Returns 0, or -1 (with errno) when the information cannot be
// read or info is null.
extern "C" OX_API int mduname(OxUtsName* info);
