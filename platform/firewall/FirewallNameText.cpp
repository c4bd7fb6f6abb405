#include "platform/firewall/FirewallNameText.h"

namespace oxfw {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string ReplaceNameWords(const std::string& text, const std::string& from,
                             const std::string& to) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c) || c == '\n' || c == '\r') {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '\n' && text[end] != '\r') {
      ++end;
    }
    if (text.compare(i, end - i, from) == 0) {
      out += to;
    } else {
      out.append(text, i, end - i);
    }
    i = end;
  }
  return out;
}

}  // namespace oxfw
