/*
 * Splits and trims text by searching for characters of a given set.
 */
#include "platform/sys/FXString.h"

int FXString::Split(const std::string& text, const std::string& separators,
                    std::vector<std::string>& pieces, int flags) {
  std::vector<std::string> out;
  if (!text.empty()) {
    size_t start = 0;
    for (;;) {
      size_t end = text.find_first_of(separators, start);
      // With no separator left, end is npos, which as a length takes the rest; "a," therefore ends
      // with an empty piece.
      std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
      if (!piece.empty() || (flags & kSkipEmpty) == 0) out.push_back(piece);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // Swapping last keeps text intact during the loop even if it is an element of pieces.
  pieces.swap(out);
  return static_cast<int>(pieces.size());
}

std::string& FXString::Trim(std::string& text, const std::string& chars) {
  size_t first = text.find_first_not_of(chars);
  if (first == std::string::npos) {
    text.clear();
    return text;
  }
  size_t last = text.find_last_not_of(chars);
  text = text.substr(first, last - first + 1);
  return text;
}
