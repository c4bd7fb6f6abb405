// Reading a whole configuration file before it is rewritten in place with
// oxfile::ReplaceFileAtomically.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/sys/OxExport.h"

namespace oxfile {

// The largest configuration file ReadFileForRewrite accepts (16 MiB).
constexpr size_t kMaxRewriteBytes = 16u << 20;

// Reads the regular file at path whole into contents and gives its
// permission bits in mode (for the rewrite). False, outputs untouched, when
// it cannot be opened or read, is not a regular file or is larger than
// maxBytes; errno is set then (ENOENT when it does not exist) and why, when
// given, says what failed.
[[nodiscard]] OX_API bool ReadFileForRewrite(const std::string& path, std::string* contents,
                                             mode_t* mode, std::string* why = nullptr,
                                             size_t maxBytes = kMaxRewriteBytes);

}  // namespace oxfile
