// The installed release of the product and the service-pack record of an
// update entry.
//
// What the installer records of the installed release, in the focus
// instance's registry (docs/installed-packages.md):
//
//   "Base"/"sVERSION"          "<major>[.<minor>[.<micro>]][(<build label>)]",
//                              e.g. "11.0(BUILD80)"; required
//   "Base"/"nSERVICEPACK"      the installed service pack
//   "Base"/"nSPTRANSACTIONID"  the transaction number of that service pack
//   "Base"/"nSPREVISION"       its revision
//   "Base"/"nHOTFIXLEVEL"      the hotfix level on top of it
//
// A missing number reads as 0. Not thread-safe per object.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

// A service pack as an update entry names it: "SP<number>[.<transaction>]"
// ("SP" in any case and optional, blanks before the number allowed), e.g.
// "SP12" or "SP12.1054". Text after the numbers is ignored; a name without a
// number gives service pack 0.
class OX_API _SPVersion {
 public:
  _SPVersion() = default;
  ~_SPVersion() {}

  void SetSPName(const std::string& name);
  const std::string& GetSPName() const { return name_; }
  long long GetSPNumber() const { return number_; }

  // The service pack as a number text ("12").
  std::string ToNumStr() const;

  // The transaction number the name carries (0 when none).
  long long transactionNumber = 0;

 private:
  std::string name_;
  long long number_ = 0;
};

class OX_API FullVersion {
 public:
  // Numbered fields (Get, GetStr, Set).
  enum Field {
    kMajor = 1,
    kMinor = 2,
    kServicePack = 3,
    kMicro = 4,
    kTransaction = 5,
    kRevision = 6,
    kBuildLabel = 7,   // text; Get gives 0
    kBuildNumber = 8,  // the trailing digits of the build label
    kHotfixLevel = 9,
  };
  // Comparison types of Compare.
  enum CompareType {
    kCompareRelease = 0,      // major, minor, micro, service pack, transaction, revision
    kCompareServicePack = 1,  // the service pack alone
  };

  // Every field 0, no build label.
  FullVersion();
  // The service pack and transaction number of the record; every other
  // field 0.
  explicit FullVersion(const _SPVersion& servicePack);

  // A numeric field; 0 for the build label and for unknown numbers.
  long long Get(int field) const;
  // The build label, or a numeric field as decimal text; "" for an unknown
  // number.
  std::string GetStr(int field) const;
  // Sets a numeric field (unknown numbers and the label are ignored).
  void Set(int field, long long value);
  // Sets the build label and, from its trailing digits, the build number.
  void SetBuildLabel(const std::string& label);

  // Format 0: "<major>.<minor>.<micro> SP<service pack>", e.g. "11.0.0 SP12".
  // Any other format gives "".
  std::string formatted_str(int format) const;

  // -1, 0 or 1 as first is older than, equal to or newer than second in the
  // fields the comparison type names (unknown types compare as
  // kCompareRelease).
  static int Compare(int type, const FullVersion& first, const FullVersion& second);

  // Reads a release text "<major>[.<minor>[.<micro>]][(<build label>)]" into
  // version (its other fields are left as they are). Text after the numbers
  // that is not a closed "(...)" is ignored. False, version untouched, when
  // the text does not begin with a number that fits in 31 bits.
  static bool ParseReleaseText(const std::string& text, FullVersion& version);

 private:
  static constexpr int kFieldCount = 9;
  long long fields_[kFieldCount + 1] = {};
  std::string buildLabel_;
};

// Reads the installed full version of the focus instance into version.
// False, version untouched, when "Base"/"sVERSION" is missing or does not
// begin with a release number.
OX_API bool GetFullVersionInstalledOnClient(FullVersion& version);
