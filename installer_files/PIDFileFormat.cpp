// Writing and reading the lines of an install description file.
#include "installer_files/PIDFileFormat.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "message/CatalogueCodes.h"

namespace oxpid {

namespace {

constexpr char kRecordLetter = 'r';
constexpr char kSeparator = ';';
constexpr char kPathSeparator = '/';

// A record's NAME field: the registry value name without its type letter.
const char* shiftField(const char* name) { return name == nullptr ? nullptr : name + 1; }

bool KnownType(char letter) {
  switch (letter) {
    case 's':
    case 'n':
    case 'l':
    case 'p':
    case 'd':
    case 'v':
    case 'm':
      return true;
    default:
      return false;
  }
}

}  // namespace

void WipeText(std::string& text) {
  // Over the whole capacity: bytes of an earlier, longer text may still sit
  // past the end of the current one.
  text.resize(text.capacity());
  if (!text.empty()) explicit_bzero(&text[0], text.size());
  text.clear();
}

namespace {

// Appends piece, growing the buffer by hand so that no copy of a clear value
// is left behind in freed memory.
void Append(std::string& text, std::string_view piece) {
  if (piece.size() > text.capacity() - text.size()) {
    std::string bigger;
    bigger.reserve(std::max(text.capacity() * 2 + 1, text.size() + piece.size()));
    bigger.assign(text);
    WipeText(text);
    text.swap(bigger);
  }
  text.append(piece);
}
void Append(std::string& text, char c) { Append(text, std::string_view(&c, 1)); }

}  // namespace

FileText::~FileText() { WipeText(text_); }

void FileText::Blank() { Append(text_, '\n'); }

void FileText::Previous(const char* key, const char* valueName, int number) {
  Append(text_, "# previous [");
  Append(text_, key);
  Append(text_, ' ');
  Append(text_, valueName);
  Append(text_, '=');
  Append(text_, std::to_string(number));
  Append(text_, "]\n");
}

void FileText::Head(const char* key, const char* valueName) {
  Append(text_, kRecordLetter);
  Append(text_, kSeparator);
  Append(text_, key);
  Append(text_, kSeparator);
  Append(text_, valueName[0]);
  Append(text_, kSeparator);
  Append(text_, shiftField(valueName));
  Append(text_, kSeparator);
  ++records_;
}

void FileText::Number(const char* key, const char* valueName, int value) {
  Head(key, valueName);
  Append(text_, std::to_string(value));
  Append(text_, '\n');
}

void FileText::Text(const char* key, const char* valueName, const char* value) {
  if (value == nullptr) return;
  Head(key, valueName);
  Append(text_, value);
  Append(text_, '\n');
}

void FileText::Path(const char* key, const char* valueName, const char* directory,
                    const char* subPath) {
  if (directory == nullptr) return;
  Head(key, valueName);
  Append(text_, directory);
  Append(text_, kPathSeparator);
  Append(text_, subPath);
  Append(text_, '\n');
}

LineKind ParseLine(const std::string& whole, Record* record) {
  // The line as C text: it ends at its first NUL byte.
  const std::string_view line(whole.data(), std::min(whole.find('\0'), whole.size()));
  if (line.empty() || line[0] != kRecordLetter) return LineKind::kIgnored;
  if (line.size() < 2 || line[1] != kSeparator) return LineKind::kMalformed;

  const size_t keyEnd = line.find(kSeparator, 2);
  if (keyEnd == std::string_view::npos) return LineKind::kMalformed;
  const size_t typeEnd = line.find(kSeparator, keyEnd + 1);
  if (typeEnd == std::string_view::npos) return LineKind::kMalformed;
  // Only the first character of the type field counts.
  const char type =
      typeEnd > keyEnd + 1
          ? static_cast<char>(std::tolower(static_cast<unsigned char>(line[keyEnd + 1])))
          : '\0';
  if (!KnownType(type)) return LineKind::kMalformed;
  const size_t nameEnd = line.find(kSeparator, typeEnd + 1);
  if (nameEnd == std::string_view::npos) return LineKind::kMalformed;

  record->key.assign(line.substr(2, keyEnd - 2));
  record->type = type;
  record->valueName.assign(1, type);
  for (size_t i = typeEnd + 1; i < nameEnd; ++i) {
    record->valueName += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
  }
  WipeText(record->value);
  record->value.assign(line.substr(nameEnd + 1));
  return LineKind::kRecord;
}

unsigned long ReadRecords(std::FILE* file,
                          const std::function<unsigned long(const Record&)>& store) {
  // A line is read whole up to its bound: a long value is never split into
  // pieces that would be judged as lines of their own.
  std::string line;
  line.reserve(1024);
  Record record;
  record.value.reserve(1024);
  unsigned long result = 0;
  size_t fileBytes = 0;
  bool atEnd = false;
  while (!atEnd && result == 0) {
    line.clear();
    int c = 0;
    while ((c = std::getc(file)) != EOF && ++fileBytes <= kMaxFileBytes && c != '\n' &&
           line.size() < kMaxLineBytes) {
      Append(line, static_cast<char>(c));
    }
    atEnd = c == EOF;
    if (fileBytes > kMaxFileBytes) {
      result = static_cast<unsigned long>(oxcodes::PID_ERROR_FILE_NOT_READABLE);
    } else if (!atEnd && c != '\n') {  // the line goes on past its bound
      result = static_cast<unsigned long>(oxcodes::PID_ERROR_BAD_RECORD);
    } else if (atEnd && line.empty()) {
      break;
    } else {
      switch (ParseLine(line, &record)) {
        case LineKind::kIgnored:
          break;
        case LineKind::kMalformed:
          result = static_cast<unsigned long>(oxcodes::PID_ERROR_BAD_RECORD);
          break;
        case LineKind::kRecord:
          result = store(record);
          break;
      }
    }
    WipeText(line);
  }
  WipeText(record.value);
  // A read that failed (a folder, an I/O error) is no end of file: what was
  // not read was not stored.
  if (result == 0 && std::ferror(file)) {
    result = static_cast<unsigned long>(oxcodes::PID_ERROR_FILE_NOT_READABLE);
  }
  return result;
}

}  // namespace oxpid
