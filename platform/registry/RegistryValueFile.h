// The values file of one key: its text format and its atomic replacement.
//
// Format (one value a line, see docs/registry.md):
//   # OxRegistry values 1
//   <type word> TAB <name> TAB <text>
// Names and texts are escaped: "\\" "\t" "\n" "\r" and "\xHH" for every other
// control byte and 0x7F, so any bytes survive and every value is one line.
#pragma once

#include <cstddef>
#include <string>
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

std::string Escape(const std::string& raw);
// False when text holds a bad escape.
bool Unescape(const std::string& text, std::string* raw);

OX_API std::string SerialiseValues(const std::vector<RegValue>& values);
// Parses a file's contents. Lines that cannot be read are skipped; the
// number of such lines (a missing or wrong header counts as one) goes to
// *damagedLines. An empty content counts as damaged too.
OX_API std::vector<RegValue> ParseValues(const std::string& contents, int* damagedLines);

// Reads the values file of a key folder. ENOENT when the file does not exist;
// EBADMSG (with the readable values still in *values) when it is damaged;
// EFBIG (no values) when it is larger than kMaxValuesFileSize.
RegStatus ReadValuesFile(const std::string& keyFolder, std::vector<RegValue>* values);

// Replaces the values file atomically (oxfile::ReplaceFileAtomically). On
// failure the old file is unchanged and no temporary file is left; EFBIG,
// nothing written, when the file would be larger than kMaxValuesFileSize.
RegStatus WriteValuesFile(const std::string& keyFolder, const std::vector<RegValue>& values);

// Finds a value by name, ignoring ASCII case; null when absent.
const RegValue* FindValue(const std::vector<RegValue>& values, const std::string& name);
RegValue* FindValue(std::vector<RegValue>* values, const std::string& name);

}  // namespace oxregistry
