// Removes every leading and trailing "\n" of a text (carriage returns and
// blanks stay).
#pragma once

#include <string>

inline void TrimNewline(std::string& text) {
  std::size_t first = text.find_first_not_of('\n');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  std::size_t last = text.find_last_not_of('\n');
  text = text.substr(first, last - first + 1);
}
