// Result of the registry's internal file operations: an errno-style code
// (0 = success) and a text naming what failed.
#pragma once

#include <string>

namespace oxregistry {

struct [[nodiscard]] RegStatus {
  int code = 0;
  std::string text;

  bool ok() const { return code == 0; }
  static RegStatus Ok() { return RegStatus(); }
  // code with "<what>: strerror(code)".
  static RegStatus Errno(int code, const std::string& what);
};

}  // namespace oxregistry
