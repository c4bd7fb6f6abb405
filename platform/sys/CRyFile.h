// Files of the utility library.
//
// Thread-safe: every call is independent.
#pragma once

#include "platform/sys/CRyError.h"
#include "platform/sys/OxExport.h"

class OX_API CRyFile {
 public:
  // Error code of Delete when the file could not be removed; the text names
  // the file and the system's reason.
  static constexpr int32_t kDeleteFailed = -1;

  // Removes one file (a symbolic link itself, never what it points to; a
  // folder is never removed). A file that does not exist counts as deleted
  // unless mustExist is true. Success, or an error of code kDeleteFailed.
  static CRyError Delete(const char* path, bool mustExist);
};
