// The install log's records byte for byte, and the text clean-up against a
// plain byte-by-byte rendering of its rules.
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/log/OXSimLog.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

using oxlogtest::LogFolderTest;

// The rules, one byte at a time: trailing line breaks dropped, an inner line
// break followed by a tab, CR and other control characters (tab aside) and
// DEL written as '?'.
std::string Sanitized(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\n\t";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      out += '?';
    } else {
      out += c;
    }
  }
  return out;
}

// The start of every record of this thread at the current (virtual) time.
std::string RecordHead(const std::string& label) {
  const time_t now = static_cast<time_t>(oxclock::WallSeconds());
  struct tm parts {};
  localtime_r(&now, &parts);
  char time[32];
  if (strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &parts) == 0) return std::string();
  return std::string(time) + " " + std::to_string(getpid()) + " " +
         std::to_string(static_cast<long>(syscall(SYS_gettid))) + " [OxInstallClient] [" + label +
         "] ";
}

// Where two long texts first differ, with some of each around it.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + "\nexpected: " + expected.substr(from, 80) +
         "\nactual:   " + actual.substr(from, 80);
}

class LogTextTest : public LogFolderTest {
 protected:
  void SetUp() override {
    LogFolderTest::SetUp();
    oxclock::UseVirtualTime(true);
  }
  void TearDown() override {
    oxclock::UseVirtualTime(false);
    LogFolderTest::TearDown();
  }

  // Logs every text and compares the file with the records the rules give.
  void ExpectCleanedAsTheRulesSay(const std::vector<std::string>& texts) {
    OXSimLog log("OxInstallClient");
    std::string expected;
    const std::string head = RecordHead("f") + "0 ";
    for (const std::string& text : texts) {
      log.LogMessage("f", 0, text);
      expected += head + Sanitized(text) + "\n";
    }
    const std::string actual = oxtest::ReadFile(Path("OxInstallClient.log"));
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
  }
};

// Each byte value at each place of a word and past it, in a text that ends
// there and in one that goes on.
TEST_F(LogTextTest, EveryByteAtEveryPlaceIsCleanedAsTheRulesSay) {
  std::vector<std::string> texts;
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < 18; ++at) {
      for (size_t size : {at + 1, size_t{24}}) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        texts.push_back(text);
      }
    }
  }
  ExpectCleanedAsTheRulesSay(texts);
}

TEST_F(LogTextTest, MixedTextsAreCleanedAsTheRulesSay) {
  std::mt19937 random(21);
  const char pool[] = {'a',    'Z',    ' ',    '\t',   '\n',   '\r', '\x01', '\x1f',
                       '\x7f', '\x80', '\xc3', '\xa9', '\xff', '[',  ']',    '%'};
  std::vector<std::string> texts;
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 70, ' ');
    for (char& c : text) c = pool[random() % sizeof pool];
    texts.push_back(text);
  }
  ExpectCleanedAsTheRulesSay(texts);
}

// A long record, then short ones: each written exactly, nothing of an
// earlier, longer record behind it.
TEST_F(LogTextTest, RecordsAreWrittenByteForByte) {
  OXSimLog log("OxInstallClient");
  const std::string longText = std::string(5000, 'x') + "\nsecond\rline\x7f\n";
  const std::string shortText = "\xc3\xa9t\xc3\xa9\ttab";
  log.LogMessage("int f(\x01)", 2, longText);
  log.LogMessage("int f(\x01)", -1, shortText);
  log.LogMessageV("g", 0, "%s", "");
  const std::string head = RecordHead("int f(?)");
  const std::string expected = head + "2 " + std::string(5000, 'x') + "\n\tsecond?line?\n" + head +
                               "-1 " + shortText + "\n" + RecordHead("g") + "0 \n";
  EXPECT_EQ(expected, oxtest::ReadFile(Path("OxInstallClient.log")));
}

}  // namespace
