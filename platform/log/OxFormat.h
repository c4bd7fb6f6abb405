// printf-style formatting into a std::string. Internal to the platform layer.
#pragma once

#include <cstdarg>
#include <string>

namespace oxlog {

// The formatted text; the format itself when it cannot be applied, empty for a
// null format.
std::string FormatV(const char* format, va_list args);

}  // namespace oxlog
