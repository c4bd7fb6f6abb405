/*
 * Parses release and service-pack texts into numbered fields, compares versions, and assembles the
 * installed version from the registry. ReadNumber is the shared parser: it moves the position only
 * on success, which lets callers stop at the first malformed part and keep what was read before
 * it. GetFullVersionInstalledOnClient parses the release text first, then fills in the
 * service-pack numbers stored beside it. Both it and ParseReleaseText work on a separate object
 * and assign the output last, so a failure leaves the caller's version as it was.
 */
#include "platform/registry/FullVersion.h"

#include <cctype>
#include <cstddef>
#include <string>

#include "platform/registry/OXPlatformInfo.h"

namespace {

const char kBaseKey[] = "Base";
const char kVersionValue[] = "sVERSION";
const char kServicePackValue[] = "nSERVICEPACK";
const char kTransactionValue[] = "nSPTRANSACTIONID";
const char kRevisionValue[] = "nSPREVISION";
const char kHotfixValue[] = "nHOTFIXLEVEL";

// Largest number a version field takes from a text.
const long long kMaxFieldValue = 0x7FFFFFFF;

// The cast is needed because isdigit is undefined for negative char values, which bytes above 127
// can be.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Reads the digits at text[pos] into value. False when there is none or the
// number is too large; pos then stays.
bool ReadNumber(const std::string& text, size_t& pos, long long& value) {
  size_t end = pos;
  long long number = 0;
  while (end < text.size() && IsDigit(text[end])) {
    number = number * 10 + (text[end] - '0');
    // Checking after each digit keeps the sum far below the long long limit however long the text
    // is: 2147483647 passes, 2147483648 fails.
    if (number > kMaxFieldValue) return false;
    ++end;
  }
  if (end == pos) return false;
  value = number;
  pos = end;
  return true;
}

int Sign(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A failed read gives 0, so an unreadable number looks the same as an unset one.
long long StoredNumber(OXPlatformInfo& registry, const char* name) {
  unsigned long value = 0;
  if (registry.getNumber(kBaseKey, name, &value) == 0) return 0;
  return static_cast<long long>(value);
}

}  // namespace

void _SPVersion::SetSPName(const std::string& name) {
  name_ = name;
  // Cleared first, so a name without a number keeps nothing from an earlier call. For " sp
  // 12.1054" the blank, the prefix and the second blank are skipped, then 12 and 1054 are read.
  number_ = 0;
  transactionNumber = 0;
  size_t pos = 0;
  while (pos < name.size() && (name[pos] == ' ' || name[pos] == '\t')) ++pos;
  if (name.size() - pos >= 2 && std::toupper(static_cast<unsigned char>(name[pos])) == 'S' &&
      std::toupper(static_cast<unsigned char>(name[pos + 1])) == 'P') {
    pos += 2;
  }
  while (pos < name.size() && (name[pos] == ' ' || name[pos] == '\t')) ++pos;
  long long number = 0;
  if (!ReadNumber(name, pos, number)) return;
  number_ = number;
  long long transaction = 0;
  if (pos < name.size() && name[pos] == '.') {
    ++pos;
    // With "SP12." or "SP12.x" the read fails and the transaction number stays 0, while service
    // pack 12 is kept.
    if (ReadNumber(name, pos, transaction)) transactionNumber = transaction;
  }
}

std::string _SPVersion::ToNumStr() const { return std::to_string(number_); }

FullVersion::FullVersion() = default;

FullVersion::FullVersion(const _SPVersion& servicePack) {
  fields_[kServicePack] = servicePack.GetSPNumber();
  fields_[kTransaction] = servicePack.transactionNumber;
}

long long FullVersion::Get(int field) const {
  // The field number is the array index, so slot 0 is unused; the label's slot is never written
  // because its text lives in buildLabel_.
  if (field < 1 || field > kFieldCount || field == kBuildLabel) return 0;
  return fields_[field];
}

std::string FullVersion::GetStr(int field) const {
  if (field == kBuildLabel) return buildLabel_;
  if (field < 1 || field > kFieldCount) return "";
  return std::to_string(fields_[field]);
}

void FullVersion::Set(int field, long long value) {
  if (field < 1 || field > kFieldCount || field == kBuildLabel) return;
  fields_[field] = value;
}

void FullVersion::SetBuildLabel(const std::string& label) {
  buildLabel_ = label;
  // Walks back over the trailing digits: for "BUILD80" start ends at 5 and the number is 80. A
  // label without trailing digits, or with too large a number, gives 0.
  size_t start = label.size();
  while (start > 0 && IsDigit(label[start - 1])) --start;
  long long number = 0;
  size_t pos = start;
  fields_[kBuildNumber] = ReadNumber(label, pos, number) ? number : 0;
}

std::string FullVersion::formatted_str(int format) const {
  if (format != 0) return "";
  return std::to_string(fields_[kMajor]) + "." + std::to_string(fields_[kMinor]) + "." +
         std::to_string(fields_[kMicro]) + " SP" + std::to_string(fields_[kServicePack]);
}

int FullVersion::Compare(int type, const FullVersion& first, const FullVersion& second) {
  if (type == kCompareServicePack) {
    return Sign(first.fields_[kServicePack], second.fields_[kServicePack]);
  }
  // Listed by significance, not by enum value: kMicro is 4 but must come before kServicePack,
  // which is 3. So 11.0.1 SP0 is newer than 11.0.0 SP12. Build number and hotfix level do not
  // affect the result.
  for (int field : {kMajor, kMinor, kMicro, kServicePack, kTransaction, kRevision}) {
    const int order = Sign(first.fields_[field], second.fields_[field]);
    if (order != 0) return order;
  }
  return 0;
}

bool FullVersion::ParseReleaseText(const std::string& text, FullVersion& version) {
  // Starting from a copy keeps the fields the text does not mention: "11" changes the major number
  // and leaves minor and micro as they were.
  FullVersion read = version;
  size_t pos = 0;
  long long number = 0;
  if (!ReadNumber(text, pos, number)) return false;
  read.Set(kMajor, number);
  for (int field : {kMinor, kMicro}) {
    if (pos >= text.size() || text[pos] != '.') break;
    size_t next = pos + 1;
    if (!ReadNumber(text, next, number)) break;
    read.Set(field, number);
    // Moves past the dot only once a number followed it. In "11.0(BUILD80)" the loop stops at "("
    // and the label is read; in "11.x(BUILD80)" the position stays on the dot, so the label is
    // ignored.
    pos = next;
  }
  if (pos < text.size() && text[pos] == '(') {
    const size_t close = text.find(')', pos + 1);
    if (close != std::string::npos) read.SetBuildLabel(text.substr(pos + 1, close - pos - 1));
  }
  version = read;
  return true;
}

bool GetFullVersionInstalledOnClient(FullVersion& version) {
  OXPlatformInfo registry;
  std::string text;
  if (registry.getString(kBaseKey, kVersionValue, &text) == 0) return false;
  FullVersion read;
  if (!FullVersion::ParseReleaseText(text, read)) return false;
  read.Set(FullVersion::kServicePack, StoredNumber(registry, kServicePackValue));
  read.Set(FullVersion::kTransaction, StoredNumber(registry, kTransactionValue));
  read.Set(FullVersion::kRevision, StoredNumber(registry, kRevisionValue));
  read.Set(FullVersion::kHotfixLevel, StoredNumber(registry, kHotfixValue));
  version = read;
  return true;
}
