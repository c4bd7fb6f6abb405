#include "platform/registry/RegistryValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/registry/RegistryFileSystem.h"
#include "platform/sys/DurableFile.h"

namespace oxregistry {
namespace {

struct TypeName {
  ValueType type;
  const char* word;
};
constexpr TypeName kTypeNames[] = {
    {ValueType::kString, "string"},
    {ValueType::kNumber, "number"},
    {ValueType::kInt, "int"},
    {ValueType::kInt64, "int64"},
    {ValueType::kDirectory, "directory"},
    {ValueType::kPassword, "password"},
};

bool TypeFromWord(const std::string& word, ValueType* type) {
  for (const TypeName& t : kTypeNames) {
    if (word == t.word) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const char* TypeWord(ValueType type) {
  for (const TypeName& t : kTypeNames) {
    if (t.type == type) return t.word;
  }
  return "string";
}

std::string Escape(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (unsigned char c : raw) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

bool Unescape(const std::string& text, std::string* raw) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r') return false;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'x': {
        if (i + 2 >= text.size()) return false;
        int hi = HexDigit(text[i + 1]);
        int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  *raw = out;
  return true;
}

std::string SerialiseValues(const std::vector<RegValue>& values) {
  std::string out = std::string(kValuesHeader) + "\n";
  for (const RegValue& v : values) {
    out += TypeWord(v.type);
    out += '\t';
    out += Escape(v.name);
    out += '\t';
    out += Escape(v.text);
    out += '\n';
  }
  return out;
}

std::vector<RegValue> ParseValues(const std::string& contents, int* damagedLines) {
  std::vector<RegValue> values;
  int damaged = 0;
  size_t pos = 0;
  bool first = true;
  while (pos < contents.size()) {
    size_t end = contents.find('\n', pos);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      first = false;
      if (line != kValuesHeader) ++damaged;
      if (line.empty() || line[0] == '#') continue;
    } else if (line.empty() || line[0] == '#') {
      continue;
    }
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    RegValue value;
    if (tab2 == std::string::npos || !TypeFromWord(line.substr(0, tab1), &value.type) ||
        !Unescape(line.substr(tab1 + 1, tab2 - tab1 - 1), &value.name) ||
        !Unescape(line.substr(tab2 + 1), &value.text)) {
      ++damaged;
      continue;
    }
    // A name that occurs twice keeps its last value, as a write would have.
    RegValue* existing = FindValue(&values, value.name);
    if (existing != nullptr) {
      *existing = value;
    } else {
      values.push_back(value);
    }
  }
  if (contents.empty()) damaged = 1;
  *damagedLines = damaged;
  return values;
}

RegStatus ReadValuesFile(const std::string& keyFolder, std::vector<RegValue>* values) {
  values->clear();
  const std::string path = keyFolder + "/" + kValuesFileName;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return RegStatus::Errno(errno, "open " + path);
  std::string contents;
  char buffer[8192];
  RegStatus status;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = RegStatus::Errno(errno, "read " + path);
      break;
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<size_t>(n));
    if (contents.size() > kMaxValuesFileSize) {
      status.code = EFBIG;
      status.text = "registry file " + path + " is larger than the " +
                    std::to_string(kMaxValuesFileSize >> 20) + " MiB limit of a values file";
      break;
    }
  }
  ::close(fd);
  if (!status.ok()) return status;
  int damaged = 0;
  *values = ParseValues(contents, &damaged);
  if (damaged > 0) {
    status.code = EBADMSG;
    status.text = "damaged registry file " + path + ": " + std::to_string(damaged) +
                  (contents.empty() ? " (empty file)" : " unreadable line(s)");
  }
  return status;
}

RegStatus WriteValuesFile(const std::string& keyFolder, const std::vector<RegValue>& values) {
  const std::string path = keyFolder + "/" + kValuesFileName;
  const std::string contents = SerialiseValues(values);
  // A file past the read limit could never be read back: refuse it, so the
  // key keeps the values it had.
  if (contents.size() > kMaxValuesFileSize) {
    RegStatus status;
    status.code = EFBIG;
    status.text = "the values of " + path + " would exceed the " +
                  std::to_string(kMaxValuesFileSize >> 20) + " MiB limit of a values file";
    return status;
  }
  std::string why;
  if (!oxfile::ReplaceFileAtomically(path, contents, 0600, &why)) {
    RegStatus status;
    status.code = errno == 0 ? EIO : errno;
    status.text = "write " + path + ": " + why;
    return status;
  }
  return RegStatus::Ok();
}

const RegValue* FindValue(const std::vector<RegValue>& values, const std::string& name) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const RegValue& v : values) {
    if (v.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i) same = lower(v.name[i]) == lower(name[i]);
    if (same) return &v;
  }
  return nullptr;
}

RegValue* FindValue(std::vector<RegValue>* values, const std::string& name) {
  return const_cast<RegValue*>(FindValue(*static_cast<const std::vector<RegValue>*>(values), name));
}

}  // namespace oxregistry
