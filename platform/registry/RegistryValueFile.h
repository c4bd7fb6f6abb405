// The values file of one key: its text format and its atomic replacement.
//
// Format (one value a line, see docs/registry.md):
//   # OxRegistry values 1
//   <type word> TAB <name> TAB <text>
// Names and texts are escaped: "\\" "\t" "\n" "\r" and "\xHH" for every other
// control byte and 0x7F, so any bytes survive and every value is one line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/RegistryStatus.h"
#include "platform/sys/OxExport.h"

namespace oxregistry {

// Name of the values file inside a key folder, and its first line.
constexpr const char* kValuesFileName = ".values";
constexpr const char* kValuesHeader = "# OxRegistry values 1";
// The largest values file that is read; a larger one is refused (EFBIG) and
// no write makes or replaces one.
constexpr size_t kMaxValuesFileSize = 64 * 1024 * 1024;

enum class ValueType { kString, kNumber, kInt, kInt64, kDirectory, kPassword };

struct RegValue {
  std::string name;
  ValueType type = ValueType::kString;
  std::string text;
};

const char* TypeWord(ValueType type);

// The values of one key with an index by name that ignores ASCII case, so a
// lookup costs the same whatever the key's size. Names are unique ignoring
// case (as ParseValues and every write keep them). Once shared, any number of
// threads may call Find; the index of values handed over whole is built by
// the first Find.
//
// A writer, which owns the set alone, also keeps the values file's text with
// it: exactly SerialiseValues(values()), with where each value's line starts.
// Setting one value then replaces only that value's line in the kept text;
// any other change drops the text, and the next Text() serialises it anew.
class KeyValues {
 public:
  KeyValues() = default;
  KeyValues(const KeyValues&) = delete;
  KeyValues& operator=(const KeyValues&) = delete;

  const std::vector<RegValue>& values() const { return values_; }
  // Null when absent.
  const RegValue* Find(const std::string& name) const;
  // Adds value, or replaces the value of that name (keeping its place);
  // returns its position. Only before the set is shared.
  size_t Put(RegValue value);
  // Makes room for count values.
  void Reserve(size_t count);

  // For the one owner of an unshared set (a writer):
  // Put, keeping the kept text in step (the value's line replaced, or a line
  // added at the end for a new name).
  void Set(RegValue value);
  // The values, to change in any other way; the kept text and the index are
  // dropped.
  std::vector<RegValue>& EditValues();
  // The values file's text for the values: the kept text, or the values
  // serialised now (and kept).
  const std::string& Text();
  // Bytes held by the kept text and its line positions (0 when none).
  size_t TextBytes() const;
  // A copy of values, index and kept text, for a writer while readers still
  // hold this set.
  std::unique_ptr<KeyValues> Copy() const;

 private:
  void Rehash(size_t slotCount) const;
  size_t Slot(const char* name, size_t length) const;

  std::vector<RegValue> values_;
  // Open addressing: position + 1 in values_, 0 for a free slot; the size is
  // a power of two, at least twice the number of values.
  mutable std::vector<uint32_t> slots_;
  mutable std::atomic<bool> indexed_{false};
  mutable std::mutex indexMutex_;
  // The kept text (when hasText_) and the offset of each value's line in it,
  // with one more entry: the text's end.
  bool hasText_ = false;
  std::string text_;
  std::vector<size_t> lineStarts_;
};

std::string Escape(const std::string& raw);
// False when text holds a bad escape.
bool Unescape(const std::string& text, std::string* raw);

OX_API std::string SerialiseValues(const std::vector<RegValue>& values);
// Parses a file's contents. Lines that cannot be read are skipped; the
// number of such lines (a missing or wrong header counts as one) goes to
// *damagedLines. An empty content counts as damaged too.
OX_API std::vector<RegValue> ParseValues(const std::string& contents, int* damagedLines);
// The same, into an indexed set; linear in the size of the contents.
void ParseKeyValues(const char* contents, size_t size, KeyValues* values, int* damagedLines);

// Reads the values file of a key folder. ENOENT when the file does not exist;
// EBADMSG (with the readable values still in *values) when it is damaged;
// EFBIG (no values) when it is larger than kMaxValuesFileSize. Goes through the
// process's cache of parsed files (RegistryReadCache.h).
RegStatus ReadValuesFile(const std::string& keyFolder, std::vector<RegValue>* values);

// Replaces the values file with contents (a text made by SerialiseValues or
// KeyValues::Text) atomically (oxfile::ReplaceFileAtomically). On failure
// the old file is unchanged and no temporary file is left; EFBIG, nothing
// written, when contents are larger than kMaxValuesFileSize.
RegStatus WriteValuesFile(const std::string& keyFolder, const std::string& contents);

// Finds a value by name, ignoring ASCII case; null when absent.
const RegValue* FindValue(const std::vector<RegValue>& values, const std::string& name);
RegValue* FindValue(std::vector<RegValue>* values, const std::string& name);

}  // namespace oxregistry
