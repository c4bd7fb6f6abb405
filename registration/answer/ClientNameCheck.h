// Whether a client name that came from outside can be used as one: it
// becomes a registry key component and the first word of firewall lines.
#pragma once

#include <string>

namespace oxinstallclient {

// Not empty, not "." or "..", and no slash, blank or control character.
inline bool IsUsableClientName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '/') return false;
  }
  return true;
}

}  // namespace oxinstallclient
