/*
 * Checks how numeric codes become texts and how events and debug messages become lines in files.
 * Catalogue texts are copied into a caller's buffer within a given size; an event collects
 * arguments with <<, puts them into such a text and, when raised, adds a line to events.log. The
 * debug log writes its lines to OxDebug.log with a level and a function name. The file tests run
 * in a fresh folder set through OX_LOG_DIR and read whole records back, so a continued line counts
 * with the one before it.
 */
#include <cstring>
#include <regex>
#include <set>

#include "platform/log/EvCatalogue.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

using oxlogtest::LogFolderTest;

// Every code whose text the system reads from the catalogue.
const unsigned long kCataloguedCodes[] = {
    0x040000BB, 0x04000345, 0x040002FF, 0x04000300, 0x04000301, 0x04000302, 0x04000303, 0x04000304,
    0x04000305, 0x1400000D, 0x1400000E, 0x1400000F, 0x14000010, 0x14000011, 0x14000012, 0x14000013,
    0x14000014, 0x14000015, 0x14000016, 0x14000017, 0x14000018, 0x14000019, 0x1400001A, 0x1400001B,
    0x1400001C, 0x1400001D, 0x230006EC, 0x23000859, 0x23000507, 0x44000119, 0x440001C7,
};

// Codes that travel without a catalogue text, and codes nobody knows.
const unsigned long kCodesWithoutText[] = {
    0,          0x0400015B, 0x04000088, 0x04000006, 0x040001FA, 0x04000123,
    0x44000072, 0x09000025, 0x09000063, 0x09000066, 0xFFFFFFFF,
};

TEST(CatalogueTest, EveryCataloguedCodeHasADistinctText) {
  std::set<std::string> texts;
  for (unsigned long code : kCataloguedCodes) {
    char buf[1024];
    // Filling with 'z' exposes a missing terminator: strlen would run past the copied text and no
    // longer equal the returned length.
    std::memset(buf, 'z', sizeof buf);
    const int n = EvGetLocText(code, buf, 1024, 0);
    EXPECT_GT(n, 10) << std::hex << code;
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(n));
    EXPECT_TRUE(texts.insert(buf).second) << "duplicate text for " << std::hex << code;
  }
}

TEST(CatalogueTest, CodesWithoutTextReadEmpty) {
  for (unsigned long code : kCodesWithoutText) {
    // The preset shows that the call actively empties the buffer instead of leaving old text that
    // a caller might print.
    char buf[16] = "untouched";
    EXPECT_EQ(EvGetLocText(code, buf, sizeof buf, 0), 0) << std::hex << code;
    EXPECT_STREQ(buf, "");
  }
}

TEST(CatalogueTest, CopiesAreBoundedAndTerminated) {
  const std::string full = oxlog::CatalogueText(0x040000BB);
  // The array has 12 bytes but the call is told 8: seven characters and the NUL fill indexes 0 to
  // 7, and index 8 must still be 'z'.
  char buf[8 + 4];
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(EvGetLocText(0x040000BB, buf, 8, 0), 7);
  EXPECT_EQ(std::string(buf), full.substr(0, 7));
  EXPECT_EQ(buf[8], 'z');  // nothing past the given length
  char one[1] = {'z'};
  EXPECT_EQ(EvGetLocText(0x040000BB, one, 1, 0), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(EvGetLocText(0x040000BB, nullptr, 1024, 0), 0);
  char untouched[4] = "abc";
  // With a size of zero or less there is no room even for a NUL, so nothing may be written.
  EXPECT_EQ(EvGetLocText(0x040000BB, untouched, 0, 0), 0);
  EXPECT_EQ(EvGetLocText(0x040000BB, untouched, -5, 0), 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(CatalogueTest, OtherLocalesReadTheOneLocale) {
  char a[1024], b[1024];
  EvGetLocText(0x14000018, a, sizeof a, 0);
  EvGetLocText(0x14000018, b, sizeof b, 1033);
  EXPECT_STREQ(a, b);
}

TEST(EventTest, EvPrintfFillsTheTextBoundedWithArguments) {
  EvEvent event;
  char buf[1024] = {};
  EXPECT_EQ(event.evPrintf(0x230006EC, buf, sizeof buf, 0),
            static_cast<int>(oxlog::CatalogueText(0x230006EC).size()));
  EXPECT_EQ(std::string(buf), oxlog::CatalogueText(0x230006EC));

  // Arguments stay on the event after a call, so the later calls with the small and the null
  // buffer need no new <<.
  event << "client7";
  ASSERT_EQ(event.evPrintf(0x44000119, buf, sizeof buf, 0) > 0, true);
  EXPECT_NE(std::string(buf).find("client7"), std::string::npos);
  EXPECT_EQ(std::string(buf).find("%1"), std::string::npos);

  char small[8];
  // Eight bytes hold seven characters and the NUL; the result is the length written, not the
  // length of the full text.
  EXPECT_EQ(event.evPrintf(0x44000119, small, sizeof small, 0), 7);
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_EQ(event.evPrintf(0x44000119, nullptr, 1024, 0), 0);
  char none[8] = "x";
  EXPECT_EQ(event.evPrintf(0x04000123, none, sizeof none, 0), 0);
  EXPECT_STREQ(none, "");
}

// Groups 1 to 3 are the severity, the id as eight upper-case hex digits, and the text. The dot
// does not match a line break, so a record with a continuation line would not match.
const std::regex kEventLine(
    R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (INFO|CRITICAL) (0x[0-9A-F]{8}) (.*)$)");

TEST_F(LogFolderTest, RaisedEventsAreLinesOfTheEventsFile) {
  EvEvent restarted;
  restarted << "client7";
  EXPECT_EQ(restarted.InfoEvent(0x44000119, 0, 0), 0);
  EvEvent failed;
  // A null text is accepted as an argument and must still replace its placeholder, which the
  // search for %1 below confirms.
  failed << static_cast<const char*>(nullptr);
  EXPECT_EQ(failed.CriticalEvent(0x440001C7, 0, 0), 0);
  EvEvent unknown;
  unknown << "a" << std::string("b\nc");
  EXPECT_EQ(unknown.InfoEvent(0x12345678, 0, 0), 0);

  const auto lines = Records("events.log");
  ASSERT_EQ(lines.size(), 3u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kEventLine)) << lines[0];
  EXPECT_EQ(m[1], "INFO");
  EXPECT_EQ(m[2], "0x44000119");
  EXPECT_EQ(m[3], restarted.Text(0x44000119));
  EXPECT_NE(m[3].str().find("client7"), std::string::npos);
  ASSERT_TRUE(std::regex_match(lines[1], m, kEventLine)) << lines[1];
  EXPECT_EQ(m[1], "CRITICAL");
  EXPECT_EQ(m[2], "0x440001C7");
  EXPECT_EQ(m[3].str().find("%1"), std::string::npos);
  // An id without text keeps its arguments; a line break cannot start a record.
  EXPECT_NE(lines[2].find("0x12345678 a, b\n\tc"), std::string::npos) << lines[2];
}

TEST_F(LogFolderTest, EventsToAMissingFolderReportFailure) {
  // The folder does not exist and must not be silently ignored: raising the event returns -1.
  setenv("OX_LOG_DIR", (folder_ + "/missing").c_str(), 1);
  EvEvent event;
  EXPECT_EQ(event.InfoEvent(0x44000119, 0, 0), -1);
}

TEST_F(LogFolderTest, DebugLogWritesEveryKindOfLine) {
  EvDebug dbg;
  dbg.Error("Failed to get the local client Id for client: [%s]", "c1");
  dbg.debug("In sim call attach failed to system [%s] with error: [%lu]", "vl", 37ul);
  dbg.Debug("GenerateRoute", "one message");
  dbg.Debug(std::string("GenerateRoute"), std::string("two"));
  dbg.Log(1, "GetUserInfo", "NOT IMPLEMENTED.");
  // Affects only lines written afterwards: the id appears in the name of the sixth line, not in
  // the earlier ones.
  dbg.initialize(0x537B4DE9, 0, false, "");
  // A null function name is written as empty brackets.
  dbg.Log(9, nullptr, "%s", "chatter");

  const auto lines = Records("OxDebug.log");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("[EvDebug] [] -1 Failed to get the local client Id for client: [c1]"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("[] 2 In sim call attach failed to system [vl] with error: [37]"),
            std::string::npos);
  EXPECT_NE(lines[2].find("[GenerateRoute] 2 one message"), std::string::npos);
  EXPECT_NE(lines[3].find("[GenerateRoute] 2 two"), std::string::npos);
  EXPECT_NE(lines[4].find("[GetUserInfo] 1 NOT IMPLEMENTED."), std::string::npos);
  EXPECT_NE(lines[5].find("[EvDebug:0x537B4DE9] [] 9 chatter"), std::string::npos) << lines[5];
}

TEST_F(LogFolderTest, DebugLogHonoursTheThresholdAndFollowsTheFolder) {
  // With a threshold of 0, debug at level 2 is dropped, while Error at level -1 still passes.
  setenv("OX_LOG_LEVEL", "0", 1);
  EvDebug dbg;
  dbg.debug("dropped");
  dbg.Error("kept");
  const std::string second = oxtest::MakeTempDir("oxlog2");
  // The same object is used before and after the change, so the folder must be looked up for each
  // write and not kept from the first one.
  setenv("OX_LOG_DIR", second.c_str(), 1);
  dbg.Error("moved");
  const auto lines = Records("OxDebug.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("-1 kept"), std::string::npos);
  EXPECT_NE(oxtest::ReadFile(second + "/OxDebug.log").find("-1 moved"), std::string::npos);
}

}  // namespace
