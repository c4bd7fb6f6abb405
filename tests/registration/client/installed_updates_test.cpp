// The installed full version and the per-package updates in the client
// description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/registration/client/InstalledPackagesFixture.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::PackagePatchInfo;
using OXInstallManager::PatchInformation;

class InstalledUpdatesTest : public oxtest::InstalledPackagesFixture {
 protected:
  void SetUp() override {
    InstalledPackagesFixture::SetUp();
    SetText("Base", "sVERSION", "11.0(BUILD80)");
    SetNumber("Base", "nSERVICEPACK", 11);
    SetNumber("Base", "nSPTRANSACTIONID", 1054);
    SetNumber("Base", "nSPREVISION", 3);
    SetNumber("Base", "nHOTFIXLEVEL", 2);
  }
  void RecordUpdate(const std::string& entry, const std::string& text) const {
    SetText(("Installer/UpdateInfo/" + entry).c_str(), "sUPDATEINFO", text);
  }
  PatchInformation& Patches() const {
    return oxmsg::Object<PatchInformation>(Composition(), ClientsComposition::patchInformation,
                                           false);
  }
  std::vector<PackagePatchInfo>* PackagePatches() const {
    return oxmsg::List<PackagePatchInfo>(Patches(), PatchInformation::packagePatches, false);
  }
  static std::vector<std::string> Additional(PackagePatchInfo& patch) {
    std::vector<std::string>* list =
        oxmsg::TextList(patch, PackagePatchInfo::additionalPatches, false);
    return list != nullptr ? *list : std::vector<std::string>();
  }
};

TEST_F(InstalledUpdatesTest, WritesTheInstalledFullVersion) {
  ASSERT_TRUE(client->InitializeXML());
  ASSERT_TRUE(client->RetrieveUpdateInfoFromLocalRegistry());
  PatchInformation& patches = Patches();
  EXPECT_EQ(oxmsg::GetText(patches, PatchInformation::spVersion), "11.0.0 SP11");
  EXPECT_EQ(oxmsg::GetInt(patches, PatchInformation::transactionID), 1054);
  EXPECT_EQ(oxmsg::GetInt(patches, PatchInformation::revisionID), 3);
  EXPECT_EQ(oxmsg::GetText(patches, PatchInformation::versionField7), "BUILD80");
  EXPECT_EQ(oxmsg::GetInt(patches, PatchInformation::versionField8), 80);
  EXPECT_EQ(oxmsg::GetInt(patches, PatchInformation::versionField9), 2);
  EXPECT_EQ(PackagePatches(), nullptr) << "no update recorded: no list";
  EXPECT_TRUE(LogHas("] 0 Successfully retrieved patch list from local registry"));
}

TEST_F(InstalledUpdatesTest, ReadsEachUpdateEntry) {
  RecordUpdate("850", "SP12;AdditionalUpdates:a(U1),U2,(U3");
  RecordUpdate("851", "SP11;AdditionalUpdates:V1");  // the installed service pack
  RecordUpdate("800", "SP12;AdditionalUpdates:(),)");
  RecordUpdate("900", "SP12");
  RecordUpdate("1002", "");
  RecordUpdate("1003", "AdditionalUpdates:;");
  RecordUpdate("x", "SP13");
  ASSERT_TRUE(client->InitializeXML());
  ASSERT_TRUE(client->RetrieveUpdateInfoFromLocalRegistry());

  struct Expected {
    long long id;
    const char* spVersion;  // null: not written
    std::vector<std::string> additional;
  };
  const std::vector<Expected> expected = {
      {800, nullptr, {")"}},  // not a service-pack entry; "()" gives nothing
      {850, "12", {"U1", "U2", "U3"}},
      {851, nullptr, {"V1"}},  // same service pack as installed
      {900, nullptr, {}},
      {1003, nullptr, {}},  // a lone ";" is dropped
      {0, nullptr, {}},     // a name that is not a number
  };
  ASSERT_NE(PackagePatches(), nullptr);
  ASSERT_EQ(PackagePatches()->size(), expected.size()) << "the empty entry is left out";
  for (size_t i = 0; i < expected.size(); ++i) {
    PackagePatchInfo& patch = (*PackagePatches())[i];
    EXPECT_EQ(oxmsg::GetInt(patch, PackagePatchInfo::pkgId), expected[i].id);
    if (expected[i].spVersion == nullptr) {
      EXPECT_FALSE(oxmsg::IsSet(patch, PackagePatchInfo::spVersion)) << expected[i].id;
      EXPECT_FALSE(oxmsg::IsSet(patch, PackagePatchInfo::transactionID)) << expected[i].id;
    } else {
      EXPECT_EQ(oxmsg::GetText(patch, PackagePatchInfo::spVersion), expected[i].spVersion);
      EXPECT_EQ(oxmsg::GetInt(patch, PackagePatchInfo::transactionID), 0);
    }
    EXPECT_EQ(Additional(patch), expected[i].additional) << expected[i].id;
    EXPECT_EQ(oxmsg::IsSet(patch, PackagePatchInfo::additionalPatches),
              !expected[i].additional.empty())
        << expected[i].id;
  }
  EXPECT_TRUE(LogHas("] 3 Get update info of [850/850]: SP12;AdditionalUpdates:a(U1),U2,(U3"));
  EXPECT_TRUE(LogHas("] 3 Additional patches: a(U1),U2,(U3"));
  EXPECT_TRUE(LogHas("] 3 Saving additional update [U3] into XML"));
}

TEST_F(InstalledUpdatesTest, ServicePackEntryCarriesItsTransactionNumber) {
  RecordUpdate("899", "SP13.2001");
  RecordUpdate("801", "sp11.9999");
  ASSERT_TRUE(client->InitializeXML());
  ASSERT_TRUE(client->RetrieveUpdateInfoFromLocalRegistry());
  ASSERT_EQ(PackagePatches()->size(), 2u);
  PackagePatchInfo& same = (*PackagePatches())[0];
  EXPECT_FALSE(oxmsg::IsSet(same, PackagePatchInfo::spVersion)) << "the installed service pack";
  PackagePatchInfo& newer = (*PackagePatches())[1];
  EXPECT_EQ(oxmsg::GetText(newer, PackagePatchInfo::spVersion), "13");
  EXPECT_EQ(oxmsg::GetInt(newer, PackagePatchInfo::transactionID), 2001);
}

TEST_F(InstalledUpdatesTest, MissingFullVersionFailsAndWritesNothing) {
  Delete("Base", "sVERSION");
  RecordUpdate("850", "SP12");
  ASSERT_TRUE(client->InitializeXML());
  EXPECT_FALSE(client->RetrieveUpdateInfoFromLocalRegistry());
  EXPECT_FALSE(oxmsg::IsSet(Composition(), ClientsComposition::patchInformation));
  EXPECT_TRUE(LogHas("] -1 Failed to get full version from local registry"));
  EXPECT_TRUE(client->RetrieveFailoverVLSPInfo());
}

}  // namespace
