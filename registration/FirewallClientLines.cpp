#include "registration/FirewallClientLines.h"

namespace oxinstallclient {

std::string RenameClientLines(const std::string& text, const std::string& oldName,
                              const std::string& newName) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const size_t blank = text.find(' ', pos);
    if (blank != std::string::npos && blank < end && blank - pos == oldName.size() &&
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
