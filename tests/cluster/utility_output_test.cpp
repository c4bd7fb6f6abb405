/*
 * Checks the string helpers that read the cluster utilities' output and keep a comma-terminated
 * list of group names. The tests pass literal text, so no cluster program runs. Where a helper
 * returns success or failure, its output argument is checked in both cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cluster/ClusterUtilityOutput.h"
#include "cluster/DeconfiguredGroupList.h"

namespace {

TEST(ClusterUtilityOutput, ServiceGroupLinesGiveGroupAndAddress) {
  struct Case {
    const char* line;
    bool parsed;
    const char* group;
    const char* address;
  };
  const Case cases[] = {
      {"sg1;10.0.0.1", true, "sg1", "10.0.0.1"},
      {";;sg3;;10.0.0.3", true, "sg3", "10.0.0.3"},
      {"sg4;10.0.0.4;extra", true, "sg4", "10.0.0.4"},
      {"my group;10.0.0.5", true, "my group", "10.0.0.5"},
      {"sg5", false, "", ""},
      {"sg6;", false, "", ""},
      {";;;", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::pair<std::string, std::string> group;
    EXPECT_EQ(oxcluster::ParseServiceGroupLine(c.line, group), c.parsed);
    EXPECT_EQ(group.first, c.group);
    EXPECT_EQ(group.second, c.address);
  }
}

TEST(ClusterUtilityOutput, LinesSkipEmptyOnesAndCarriageReturns) {
  // A carriage return alone makes an empty line, which is dropped; a single blank is content and
  // stays.
  const std::vector<std::string> expected = {"sg1;10.0.0.1", "sg2;10.0.0.2", " "};
  EXPECT_EQ(oxcluster::NonEmptyLines("\nsg1;10.0.0.1\r\n\n\nsg2;10.0.0.2\n \n\r\n"), expected);
  EXPECT_TRUE(oxcluster::NonEmptyLines("").empty());
}

TEST(ClusterUtilityOutput, FirstFieldIsTheFirstBlankSeparatedWordOfTheFirstLineWithOne) {
  EXPECT_EQ(oxcluster::FirstField("10.0.0.2 10.0.0.9\nmore\n"), "10.0.0.2");
  EXPECT_EQ(oxcluster::FirstField("\n \t\n\t10.0.0.5\tx\n"), "10.0.0.5");
  EXPECT_EQ(oxcluster::FirstField("10.0.0.7"), "10.0.0.7");
  EXPECT_EQ(oxcluster::FirstField(" \n\t\n"), "");
}

TEST(DeconfiguredGroupList, RemovesTheLastWholeEntryOnly) {
  struct Case {
    const char* list;
    const char* group;
    bool removed;
    const char* after;
  };
  // An entry matches only as a whole and with its closing comma, so "sg1" without a comma and
  // "xsg1," both stay.
  const Case cases[] = {
      {"sg1,sg2,", "sg1", true, "sg2,"},      {"sg1,sg2,", "sg2", true, "sg1,"},
      {"sg1,sg2,", "sg3", false, "sg1,sg2,"}, {"sg1,xsg1,sg1,", "sg1", true, "sg1,xsg1,"},
      {"xsg1,", "sg1", false, "xsg1,"},       {"sg10,", "sg1", false, "sg10,"},
      {"sg1", "sg1", false, "sg1"},           {"", "sg1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " - " + c.group);
    std::string list = c.list;
    EXPECT_EQ(oxcluster::RemoveLastGroupEntry(list, c.group), c.removed);
    EXPECT_EQ(list, c.after);
  }
  // The appended entry ends in a comma, without which a later removal would not find it.
  EXPECT_EQ(oxcluster::AppendGroupEntry("sg2,", "sg1"), "sg2,sg1,");
  EXPECT_EQ(oxcluster::AppendGroupEntry("", "sg1"), "sg1,");
}

}  // namespace
