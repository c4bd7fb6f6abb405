// Loading an install description file into the local registry.
#pragma once

#include "platform/sys/OxExport.h"

extern "C" {

// Stores every record of the description file at path in the local registry
// of the current instance, after wiping that registry when wipeFirst is
// non-zero. Records are stored one at a time as read: a failure leaves the
// records before it stored. "p" records are stored only enciphered.
// Returns 0 when every record was stored; the registry's last error when the
// wipe or a store failed; PID_ERROR_FILE_NOT_READABLE when the file cannot be
// opened, is no regular file (after following links), is larger than
// oxpid::kMaxFileBytes or cannot be read to its end; PID_ERROR_BAD_RECORD at
// a malformed record or a line longer than oxpid::kMaxLineBytes; the password
// encoder's last error when enciphering failed. Logs nothing.
OX_API unsigned long PIDWrite(int wipeFirst, const char* path);

}  // extern "C"
