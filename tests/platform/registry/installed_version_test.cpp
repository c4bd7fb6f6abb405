// The installed full version, the service-pack record and the
// installed-updates reader over the installer's registry values.
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/COxPatchesUpdateDBClient.h"
#include "platform/registry/FullVersion.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using InstalledVersionTest = RegistryTest;

// One release text and the fields expected from it. When parsed is false, the remaining members
// are not compared.
struct ReleaseCase {
  const char* text;
  bool parsed;
  long long major, minor, micro;
  const char* label;
  long long buildNumber;
};

TEST(ReleaseText, ReadsNumbersAndBuildLabel) {
  // Parts left out count as 0, and the build number is the digits that end the label, so BUILD80
  // gives 80 and B7 gives 7. Reading stops at the first thing that does not fit and keeps what
  // came before, but a text without a leading number fails. So does 99999999999, which is too
  // large for 32 bits and is refused, not clipped.
  const ReleaseCase cases[] = {
      {"11.0(BUILD80)", true, 11, 0, 0, "BUILD80", 80},
      {"11", true, 11, 0, 0, "", 0},
      {"11.2.5", true, 11, 2, 5, "", 0},
      {"11.2.5(B7)", true, 11, 2, 5, "B7", 7},
      {"11.(BUILD80)", true, 11, 0, 0, "", 0},  // the label belongs after a number
      {"11.0(BUILD", true, 11, 0, 0, "", 0},    // an open label is ignored
      {"12.1 beta", true, 12, 1, 0, "", 0},
      {"", false, 0, 0, 0, "", 0},
      {"v11.0", false, 0, 0, 0, "", 0},
      {"99999999999.0", false, 0, 0, 0, "", 0},
  };
  for (const ReleaseCase& c : cases) {
    FullVersion version;
    // Set beforehand to show that parsing fills in the release and build fields only.
    version.Set(FullVersion::kServicePack, 7);
    ASSERT_EQ(c.parsed, FullVersion::ParseReleaseText(c.text, version)) << c.text;
    if (!c.parsed) {
      // A refused text must not leave a half-read release behind.
      EXPECT_EQ(0, version.Get(FullVersion::kMajor)) << c.text;
      continue;
    }
    EXPECT_EQ(c.major, version.Get(FullVersion::kMajor)) << c.text;
    EXPECT_EQ(c.minor, version.Get(FullVersion::kMinor)) << c.text;
    EXPECT_EQ(c.micro, version.Get(FullVersion::kMicro)) << c.text;
    EXPECT_EQ(c.label, version.GetStr(FullVersion::kBuildLabel)) << c.text;
    EXPECT_EQ(c.buildNumber, version.Get(FullVersion::kBuildNumber)) << c.text;
    EXPECT_EQ(7, version.Get(FullVersion::kServicePack)) << "other fields stay: " << c.text;
  }
}

TEST(ServicePackName, ReadsNumberAndTransaction) {
  // The prefix is optional, in either case, with blanks allowed around it. Digits after a dot are
  // the transaction, so sp12.1054 gives 12 and 1054. Whatever cannot be read as a number becomes 0
  // and does not fail.
  struct Case {
    const char* name;
    long long number;
    long long transaction;
  } cases[] = {
      {"SP12", 12, 0}, {"sp12.1054", 12, 1054}, {" SP 3", 3, 0},   {"12", 12, 0},
      {"SP", 0, 0},    {"Hotfix", 0, 0},        {"SP12.x", 12, 0}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    _SPVersion servicePack;
    servicePack.SetSPName(c.name);
    // The name is kept exactly as given, even when no number could be read from it.
    EXPECT_EQ(c.name, servicePack.GetSPName());
    EXPECT_EQ(c.number, servicePack.GetSPNumber()) << c.name;
    EXPECT_EQ(c.transaction, servicePack.transactionNumber) << c.name;
    EXPECT_EQ(std::to_string(c.number), servicePack.ToNumStr()) << c.name;
  }
}

TEST(FullVersionCompare, ServicePackComparisonLooksAtTheServicePackOnly) {
  FullVersion installed;
  ASSERT_TRUE(FullVersion::ParseReleaseText("11.0", installed));
  installed.Set(FullVersion::kServicePack, 12);
  installed.Set(FullVersion::kTransaction, 1054);

  _SPVersion same;
  // This one has no transaction while the installed version has 1054. They still compare as equal,
  // so the transaction plays no part.
  same.SetSPName("SP12");
  _SPVersion newer;
  newer.SetSPName("SP13.2000");
  EXPECT_EQ(0,
            FullVersion::Compare(FullVersion::kCompareServicePack, installed, FullVersion(same)));
  EXPECT_EQ(-1,
            FullVersion::Compare(FullVersion::kCompareServicePack, installed, FullVersion(newer)));
  // A version built from a service pack alone has no release numbers, so 11.0 ranks above it
  // although its service pack is older.
  EXPECT_EQ(1, FullVersion::Compare(FullVersion::kCompareRelease, installed, FullVersion(newer)));
  EXPECT_EQ(0, FullVersion::Compare(FullVersion::kCompareRelease, installed, installed));
  // All three release numbers are printed, including the micro part that "11.0" never gave.
  EXPECT_EQ("11.0.0 SP12", installed.formatted_str(0));
  EXPECT_EQ("", installed.formatted_str(1));
}

TEST_F(InstalledVersionTest, ReadsTheInstalledVersionFromTheRegistry) {
  FullVersion version;
  // 99 marks the object, so a failed read that cleared or half filled it would show.
  version.Set(FullVersion::kRevision, 99);
  EXPECT_FALSE(GetFullVersionInstalledOnClient(version)) << "nothing recorded";
  EXPECT_EQ(99, version.Get(FullVersion::kRevision)) << "untouched on failure";

  OXPlatformInfo registry;
  // A recorded text that cannot be parsed fails in the same way as a missing one.
  ASSERT_EQ(1, registry.setRegString("Base", "sVERSION", "not a version"));
  EXPECT_FALSE(GetFullVersionInstalledOnClient(version));

  ASSERT_EQ(1, registry.setRegString("Base", "sVERSION", "11.0(BUILD80)"));
  // The release text supplies the version and build label, while these four numbers fill the other
  // fields. The revision must now be 3, replacing the 99 from above.
  ASSERT_EQ(1, registry.setNumber("Base", "nSERVICEPACK", 12));
  ASSERT_EQ(1, registry.setNumber("Base", "nSPTRANSACTIONID", 1054));
  ASSERT_EQ(1, registry.setNumber("Base", "nSPREVISION", 3));
  ASSERT_EQ(1, registry.setNumber("Base", "nHOTFIXLEVEL", 4));
  ASSERT_TRUE(GetFullVersionInstalledOnClient(version));
  EXPECT_EQ("11.0.0 SP12", version.formatted_str(0));
  EXPECT_EQ(1054, version.Get(FullVersion::kTransaction));
  EXPECT_EQ(3, version.Get(FullVersion::kRevision));
  EXPECT_EQ("BUILD80", version.GetStr(FullVersion::kBuildLabel));
  EXPECT_EQ(80, version.Get(FullVersion::kBuildNumber));
  EXPECT_EQ(4, version.Get(FullVersion::kHotfixLevel));
  // An id with no text gives an empty string and an id with no number gives 0, without an error.
  EXPECT_EQ("", version.GetStr(10));
  EXPECT_EQ(0, version.Get(0));
}

// The reader fills the list with entries that the caller must delete. Doing it in a destructor
// frees them even when an ASSERT leaves the test early.
struct OwnedList {
  ~OwnedList() {
    for (NameVal* entry : list.nvList) delete entry;
  }
  NameValList list;
};

TEST_F(InstalledVersionTest, UpdateReaderListsNumericEntriesFirstInNumericOrder) {
  OwnedList none;
  // Having no updates is a success with an empty list; only a missing list gives -1.
  EXPECT_EQ(0, COxPatchesUpdateDBClient::GatherUpdateInfoFromRegistry_Unix(&none.list, nullptr,
                                                                           false, nullptr));
  EXPECT_TRUE(none.list.nvList.empty()) << "no updates recorded";
  EXPECT_EQ(-1, COxPatchesUpdateDBClient::GatherUpdateInfoFromRegistry_Unix(nullptr, nullptr, false,
                                                                            nullptr));

  OXPlatformInfo registry;
  // The entries are written out of order on purpose. Sorted as text, 1002 would come before 850
  // and 95; sorted as numbers it comes last of the three, followed by the non-numeric x.
  ASSERT_EQ(
      1, registry.setRegString("Installer/UpdateInfo/1002", "sUPDATEINFO", "AdditionalUpdates:U1"));
  ASSERT_EQ(1, registry.setRegString("Installer/UpdateInfo/850", "sUPDATEINFO", "SP12"));
  ASSERT_EQ(1, registry.setRegString("Installer/UpdateInfo/x", "sUPDATEINFO", "odd"));
  // This entry has no update text, yet it must still be listed, with an empty value.
  ASSERT_EQ(1, registry.setRegString("Installer/UpdateInfo/95", "sOTHER", "no text"));
  OwnedList found;
  ASSERT_EQ(0, COxPatchesUpdateDBClient::GatherUpdateInfoFromRegistry_Unix(&found.list, nullptr,
                                                                           false, nullptr));
  std::vector<std::pair<std::string, std::string>> entries;
  // Copying into pairs lets one comparison check names, values and order, where the list itself
  // holds only pointers.
  for (const NameVal* entry : found.list.nvList) entries.emplace_back(entry->name, entry->value);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"95", ""}, {"850", "SP12"}, {"1002", "AdditionalUpdates:U1"}, {"x", "odd"}};
  EXPECT_EQ(expected, entries);
}

}  // namespace
}  // namespace oxtest
