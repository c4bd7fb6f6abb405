// Small text helpers of the utility library. All static; thread-safe.
#pragma once

#include <strings.h>

#include <string>
#include <vector>

#include "platform/sys/OxExport.h"

class OX_API FXString {
 public:
  // Flag of Split: leave out empty pieces.
  static constexpr int kSkipEmpty = 1;

  // A copy of text.
  static std::string ToString(const std::string& text) { return text; }

  // True when the two texts are equal ignoring ASCII case.
  static bool MatchesNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
  }

  // Splits text at every character that occurs in separators and replaces
  // pieces with the pieces in order. With flags 0 empty pieces are kept
  // ("a,,b" gives "a", "", "b"); with kSkipEmpty they are left out. An empty
  // text gives no piece. Returns the number of pieces.
  static int Split(const std::string& text, const std::string& separators,
                   std::vector<std::string>& pieces, int flags = 0);

  // Removes every leading and trailing character that occurs in chars, in
  // place; returns text.
  static std::string& Trim(std::string& text, const std::string& chars = " \t\r\n");
};
