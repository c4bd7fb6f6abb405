#include "registration/answer/FirewallClientLines.h"

#include <cstring>

namespace oxinstallclient {

std::string RenameClientLines(const std::string& text, const std::string& oldName,
                              const std::string& newName) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    // Only this line is searched: a search to the end of the text for every
    // line without a blank would make a long file take quadratic time.
    const char* const first = text.data() + pos;
    const void* found = std::memchr(first, ' ', end - pos);
    const size_t blank =
        found == nullptr ? std::string::npos : pos + (static_cast<const char*>(found) - first);
    if (blank != std::string::npos && blank - pos == oldName.size() &&
        text.compare(pos, oldName.size(), oldName) == 0) {
      out += newName;
      out.append(text, blank, end - blank);
    } else {
      out.append(text, pos, end - pos);
    }
    pos = end;
  }
  return out;
}

}  // namespace oxinstallclient
