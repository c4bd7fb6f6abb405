/*
 * Formats into a stack buffer first and, when the text is too long, again into a heap buffer of
 * the size the first pass reported.
 */
#include "platform/log/OxFormat.h"

#include <cstdio>
#include <vector>

namespace oxlog {

std::string FormatV(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  va_list copy;
  // vsnprintf uses up its va_list, so each pass gets a copy.
  va_copy(copy, args);
  char small[1024];
  const int needed = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return format;
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
  std::vector<char> big(static_cast<size_t>(needed) + 1);
  va_list again;
  va_copy(again, args);
  vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  return std::string(big.data(), static_cast<size_t>(needed));
}

}  // namespace oxlog
