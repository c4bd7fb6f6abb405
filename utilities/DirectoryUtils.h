// Recursive directory creation with a process-wide mode.
#pragma once

#include "platform/sys/OxExport.h"

// errno value of CreateDirectoryRecursive for a path over 1024 characters
// (or when its working buffer cannot be allocated).
constexpr int kCreateDirectoryPathTooLong = -777;

extern "C" {
// Mode of the directories that CreateDirectoryRecursive creates (0755).
OX_API extern int permFlag;

// Creates path and every missing parent. 0 when the directory exists at the
// end, else -1 with errno set.
OX_API int CreateDirectoryRecursive(const char* path);
}
