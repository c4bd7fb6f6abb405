// The console's properties file: which management server the console talks to.
#include <cerrno>

#include "platform/net/OxNameChange.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/TextFileRead.h"

namespace {

const char kFileName[] = "OEM.properties";
const char kServerNameProperty[] = "ServerName";

bool UsableHost(const char* host) {
  if (host == nullptr || *host == '\0') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(host); *p != 0; ++p) {
    // A backslash would start an escape in a properties file.
    if (*p <= ' ' || *p == 0x7F || *p == '\\') return false;
  }
  return true;
}

// The key of a properties line ("key=value", "key: value", "key value"),
// empty for blank and comment lines.
std::string KeyOf(const std::string& line) {
  size_t start = line.find_first_not_of(" \t\f");
  if (start == std::string::npos || line[start] == '#' || line[start] == '!') return "";
  size_t end = line.find_first_of("=: \t\f", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The text's lines with the property's line (every one, when it repeats)
// set to the new value; the line is added when there is none.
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
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.pop_back();
    if (KeyOf(line) == kServerNameProperty) {
      line = newLine;
      found = true;
    }
    out += line;
    if (carriageReturn) out += '\r';
    if (hasEnd) out += '\n';
    pos = end + 1;
  }
  if (!found) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += newLine + "\n";
  }
  return out;
}

}  // namespace

int OxNameChange::_updateGUIOEMPropertiesFile(const char* consoleDirectory, const char* newHost) {
  if (consoleDirectory == nullptr || *consoleDirectory == '\0') {
    errorMsg = "No console directory given";
    return 0;
  }
  if (!UsableHost(newHost)) {
    errorMsg = "The host name is not usable in " + std::string(kFileName);
    return 0;
  }
  std::string path = consoleDirectory;
  if (path.back() != '/') path += '/';
  path += kFileName;

  std::string contents;
  mode_t mode = 0;
  std::string why;
  if (!oxfile::ReadFileForRewrite(path, &contents, &mode, &why)) {
    errorMsg = "Failed to read " + path + ": " + why;
    return 0;
  }
  // Under test, the failure comes after the read, where a real write fails.
  if (consoleFailureSet()) {
    errorMsg = "Failed to update " + path + " (fault set for testing)";
    return 0;
  }
  if (!oxfile::ReplaceFileAtomically(path, WithServerName(contents, newHost), mode, &why)) {
    errorMsg = "Failed to update " + path + ": " + why;
    return 0;
  }
  return 1;
}
