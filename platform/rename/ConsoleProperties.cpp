/*
 * Rebuilds a properties text line by line into a new string. KeyOf decides which lines belong to
 * the property; WithServerName swaps those and copies the rest.
 */
#include "platform/rename/ConsoleProperties.h"

namespace oxconsole {

namespace {

// The key of a properties line ("key=value", "key: value", "key value"),
// empty for blank and comment lines.
std::string KeyOf(const std::string& line) {
  size_t start = line.find_first_not_of(" \t\f");
  if (start == std::string::npos || line[start] == '#' || line[start] == '!') return "";
  size_t end = line.find_first_of("=: \t\f", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string WithServerName(const std::string& text, const std::string& host) {
  const std::string newLine = std::string(kServerNameProperty) + "=" + host;
  std::string out;
  bool found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const bool hasEnd = end != std::string::npos;
    if (!hasEnd) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // The '\r' is set aside so that a replaced line gets its CRLF end back.
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.pop_back();
    if (KeyOf(line) == kServerNameProperty) {
      line = newLine;
      found = true;
    }
    out += line;
    if (carriageReturn) out += '\r';
    if (hasEnd) out += '\n';
    // After a last line without '\n', this passes text.size() and ends the loop.
    pos = end + 1;
  }
  if (!found) {
    // "a=1" becomes "a=1\nServerName=h\n"; an empty text gets no blank line first.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += newLine + "\n";
  }
  return out;
}

}  // namespace oxconsole
