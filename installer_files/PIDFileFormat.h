// The install description file: a plain text list of the local-registry
// values that an installation of this instance must hold, one record a line.
//
//   r;<key>;<type letter>;<NAME>;<value>\n     a record
//   #...\n                                     a comment (ignored)
//   \n                                         a blank line (ignored)
//
// Every line whose first character is not "r" is ignored. key and NAME hold
// neither ";" nor a line feed; the value is the rest of the line and may hold
// ";" (there is no quoting). NAME is the registry value name without its type
// letter; the value name stored is the type letter followed by NAME in upper
// case. Type letters: n unsigned number, s string, d directory, p password in
// the clear (stored only enciphered), l 64-bit number; v and m are accepted
// and skipped. Format details and choices: docs/installer-files.md.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace oxpid {

// One record as read.
struct Record {
  std::string key;
  char type = 0;          // lower-cased type letter
  std::string valueName;  // type letter + NAME in upper case
  std::string value;      // may hold clear text: wiped by the reader after use
};

enum class LineKind { kIgnored, kRecord, kMalformed };

// Judges one line (without its line feed; it ends at the first NUL byte, as
// the text of a C line does) and fills record for a record line.
LineKind ParseLine(const std::string& line, Record* record);

// Bounds far above any real description (a few KiB, lines of a path or a
// password): a line longer than kMaxLineBytes (its line feed not counted) is
// no line of a description, and a file longer than kMaxFileBytes is no
// description. They keep a reader of an endless or huge file from growing
// without limit.
constexpr size_t kMaxLineBytes = 1u << 20;
constexpr size_t kMaxFileBytes = 16u << 20;

// Reads every line of file, whole up to kMaxLineBytes, and hands each record
// to store. Returns 0 at the end of the file, oxcodes::PID_ERROR_BAD_RECORD
// at the first malformed record or at a line longer than kMaxLineBytes, the
// first non-zero result of store, or oxcodes::PID_ERROR_FILE_NOT_READABLE
// when reading fails before the end or the file runs past kMaxFileBytes.
// Clear values are wiped from the reader's buffers once handed over.
unsigned long ReadRecords(std::FILE* file,
                          const std::function<unsigned long(const Record&)>& store);

// The text of a description file as the writers build it. Clear passwords
// pass through it, so the text is wiped when the object goes, and each
// buffer it outgrows is wiped before it is freed.
class FileText {
 public:
  FileText() = default;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText();

  void Blank();
  // The one comment line: "# previous [<key> <valueName>=<number>]".
  void Previous(const char* key, const char* valueName, int number);
  // Records; valueName is the whole registry value name ("nPLATTYPE"): its
  // first letter is the type letter, the rest the record's NAME. A null text
  // writes no record (there is no value to store).
  void Number(const char* key, const char* valueName, int value);
  void Text(const char* key, const char* valueName, const char* value);
  void Text(const char* key, const char* valueName, const std::string& value) {
    Text(key, valueName, value.c_str());
  }
  // directory + "/" + subPath; nothing when directory is null.
  void Path(const char* key, const char* valueName, const char* directory, const char* subPath);

  const std::string& str() const { return text_; }
  size_t RecordCount() const { return records_; }

 private:
  void Head(const char* key, const char* valueName);
  std::string text_;
  size_t records_ = 0;
};

// Overwrites text's whole buffer in a way the compiler keeps, then empties it.
void WipeText(std::string& text);

}  // namespace oxpid
