#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utilities/PackageCatalogue.h"

namespace {

TEST(PackageCatalogueTest, PredicatesAtTheirBoundaries) {
  using Predicate = bool (*)(const unsigned long&);
  struct Case {
    const char* name;
    Predicate f;
    std::vector<unsigned long> yes, no;
  } cases[] = {
      {"base", IsBasePackage, {1, 2, 1002, 1003}, {0, 3, 1001, 1004}},
      {"media agent", IsMediaAgentPackage, {51, 1301, 2003}, {50, 52, 1300, 2002}},
      {"file system", IsFSPackage, {1, 702, 1002, 1101, 2001}, {2, 701, 1003, 2000}},
      {"SRM agent", IsSRMAgentPackage, {402, 405, 408, 1123}, {401, 409, 1122, 1124}},
      {"database", IsDBPackage, {801, 804, 816, 851, 862}, {800, 817, 850, 863}},
      {"non-server database",
       IsNonVL_DBPackage,
       {803, 805, 816, 852, 862},
       {801, 802, 804, 851, 900}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (unsigned long id : k.yes) EXPECT_TRUE(k.f(id)) << id;
    for (unsigned long id : k.no) EXPECT_FALSE(k.f(id)) << id;
  }
  EXPECT_FALSE(isThirdPartyPackage(5999));
  EXPECT_TRUE(isThirdPartyPackage(6000));
  EXPECT_TRUE(isThirdPartyPackage(7000));
  EXPECT_FALSE(isThirdPartyPackage(7001));
  for (int release : {14, 15, 16}) EXPECT_TRUE(IsPembroVersionSupported(release));
  for (int release : {13, 17}) EXPECT_FALSE(IsPembroVersionSupported(release));
}

TEST(PackageCatalogueTest, ListsReplaceTheVectorInTheirOrder) {
  std::vector<int> ids = {99, 98};
  GetAllBasePackages(ids);
  EXPECT_EQ(ids, (std::vector<int>{1, 1002, 1003, 2}));
  GetAllMediaAgentPackages(ids);
  EXPECT_EQ(ids, (std::vector<int>{51, 1301, 2003}));
  GetAllVLPackages(ids);
  EXPECT_EQ(ids, (std::vector<int>{20, 21, 801, 851}));

  GetAllDBPackages(ids);
  std::vector<int> expected = {801, 802, 804, 803};
  for (int id = 805; id <= 816; ++id) expected.push_back(id);
  expected.push_back(851);
  for (int id = 852; id <= 862; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(ids.size(), 28u);
}

TEST(PackageCatalogueTest, SqlListFormats) {
  std::string out = "old";
  EXPECT_FALSE(GetCommaSeperatedList(std::vector<int>{}, out));
  EXPECT_EQ(out, "(");
  EXPECT_TRUE(GetCommaSeperatedList(std::vector<int>{5}, out));
  EXPECT_EQ(out, "( 5)");
  EXPECT_TRUE(GetCommaSeperatedList(std::vector<int>{1, -2, 3}, out));
  EXPECT_EQ(out, "( 1, -2, 3)");

  out = "old";
  EXPECT_FALSE(GetCommaSeperatedList(std::vector<std::string>{}, out));
  EXPECT_EQ(out, "(");
  EXPECT_TRUE(GetCommaSeperatedList(std::vector<std::string>{"a", "b"}, out));
  EXPECT_EQ(out, "('a','b')");
  EXPECT_TRUE(GetCommaSeperatedList(std::vector<std::string>{"o'neil", "", "x'); DROP"}, out));
  EXPECT_EQ(out, "('o''neil','','x''); DROP')");
}

}  // namespace
