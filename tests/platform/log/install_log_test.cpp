/*
 * Runs OXSimLog, and in one test EvDebug and EvEvent too, against a fresh folder and then reads
 * the files back from disk, so the checks rest on what was really written. Records() joins tab-led
 * continuation lines to the record before them, and kRecord splits a record into time, process id,
 * thread id, module, label, level and text. The earlier tests fix the content of a line, the level
 * threshold and the choice of file. The later ones plant links and FIFOs, move or remove the file
 * between lines, and fork children that write to the same file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "platform/log/OXSimLog.h"
#include "platform/log/OxSecretMask.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

using oxlogtest::LogFolderTest;

// "<date> <time> <pid> <tid> [<module>] [<label>] <level> <text>"
const std::regex kRecord(
    R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) (\d+) (\d+) \[([^\]]*)\] \[(.*)\] (-?\d+) (.*)$)");

// The seven groups of kRecord are checked from the second on: the process id must be this
// process's own, the thread id only positive, since its value can't be known beforehand. The label
// is the caller's text unchanged, with its parentheses and comma.
TEST_F(LogFolderTest, LineCarriesTimePidThreadModuleLabelLevelAndText) {
  OXSimLog log("OxInstallClient");
  log.LogMessage("bool restartServices(const char*, bool)", 0, "Start all services");
  const auto records = Records("OxInstallClient.log");
  ASSERT_EQ(records.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(records[0], m, kRecord)) << records[0];
  EXPECT_EQ(std::stol(m[2]), static_cast<long>(getpid()));
  EXPECT_GT(std::stol(m[3]), 0);
  EXPECT_EQ(m[4], "OxInstallClient");
  EXPECT_EQ(m[5], "bool restartServices(const char*, bool)");
  EXPECT_EQ(m[6], "0");
  EXPECT_EQ(m[7], "Start all services");
}

TEST_F(LogFolderTest, TimeComesFromThePlatformClock) {
  oxclock::UseVirtualTime(true);
  // 400 days is longer than a leap year, so the year in the record must differ from the real one
  // whatever day the test runs. The LL suffix makes the product 64-bit: 34,560,000,000 ms would
  // overflow an int.
  oxclock::AdvanceVirtualTime(400LL * 24 * 3600 * 1000);  // a year and more ahead
  OXSimLog log("OxInstallClient");
  log.LogMessage("f", 0, "later");
  // Read while virtual time is still on; after the switch back this would be the real date and the
  // years would not match.
  const time_t now = static_cast<time_t>(oxclock::WallSeconds());
  oxclock::UseVirtualTime(false);
  struct tm parts {};
  localtime_r(&now, &parts);
  char year[8];
  strftime(year, sizeof year, "%Y", &parts);
  const auto records = Records("OxInstallClient.log");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].substr(0, 4), year);
}

// A line is written when its level is not above the threshold, and level -1 is written even below
// that: "2" keeps -1, 0 and 2, while "-5" still keeps -1. An unset or non-numeric threshold lets
// all five levels through.
TEST_F(LogFolderTest, ThresholdDecidesWhichLevelsAreWritten) {
  struct Case {
    const char* threshold;  // nullptr: not set
    std::vector<int> written;
  };
  const Case cases[] = {
      {nullptr, {-1, 0, 2, 3, 9}},
      {"9", {-1, 0, 2, 3, 9}},
      {"2", {-1, 0, 2}},
      {"0", {-1, 0}},
      {"-1", {-1}},
      {"-5", {-1}},
      {"junk", {-1, 0, 2, 3, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold ? c.threshold : "(unset)");
    // Each case gets a file of its own, such as t2.log or tunset.log, so the records of one
    // threshold are not counted for the next.
    const std::string file = std::string("t") + (c.threshold ? c.threshold : "unset");
    if (c.threshold) {
      setenv("OX_LOG_LEVEL", c.threshold, 1);
    } else {
      unsetenv("OX_LOG_LEVEL");
    }
    // Constructed only after the variable is in place, so the case holds whether the threshold is
    // read at construction or at each line.
    OXSimLog log("OxInstallClient");
    log.SetLogFileName(file);
    for (int level : {-1, 0, 2, 3, 9}) log.LogMessageV("f", level, "level %d", level);
    std::vector<int> seen;
    for (const std::string& r : Records(file + ".log")) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(r, m, kRecord)) << r;
      seen.push_back(std::stoi(m[6]));
      EXPECT_EQ(m[7], "level " + m[6].str());
    }
    EXPECT_EQ(seen, c.written);
  }
}

// The module name gives the file name, and an empty one falls back to OxInstallClient.log.
// SetLogFileName changes the file but not the module printed in the record, which is why the third
// record still shows empty brackets.
TEST_F(LogFolderTest, FileNameFollowsModuleAndSetLogFileName) {
  OXSimLog named("OxInstallClient");
  named.LogMessage("a", 0, "one");
  OXSimLog unnamed("");
  unnamed.LogMessage("b", 0, "two");
  OXSimLog client("");
  client.SetLogFileName("OxInstallClient");
  client.LogMessage("c", 0, "three");
  OXSimLog other("Other");
  other.SetLogFileName("../../escape/Side");
  other.LogMessage("d", 0, "four");

  const auto main_records = Records("OxInstallClient.log");
  // Three separate objects reach the same file and each adds to its end, so the records stand in
  // the order of the calls.
  ASSERT_EQ(main_records.size(), 3u);
  EXPECT_NE(main_records[0].find("[OxInstallClient] [a] 0 one"), std::string::npos);
  EXPECT_NE(main_records[1].find("[] [b] 0 two"), std::string::npos);
  EXPECT_NE(main_records[2].find("[] [c] 0 three"), std::string::npos);
  // Only the base name of a given file name is used: the log stays in its folder.
  ASSERT_EQ(Records("Side.log").size(), 1u);
  EXPECT_EQ(other.LogFilePath(), Path("Side.log"));
}

// The folder is settled at construction and kept. Changing OX_LOG_DIR has no effect on an existing
// log until InitializeLogger is called, so "before" stays in the first folder and is its single
// record.
TEST_F(LogFolderTest, InitializeLoggerFollowsTheFolderOfTheNewFocus) {
  OXSimLog log("OxInstallClient");
  const std::string second = oxtest::MakeTempDir("oxlog2");
  setenv("OX_LOG_DIR", second.c_str(), 1);
  log.LogMessage("f", 0, "before");
  log.InitializeLogger();
  log.LogMessage("f", 0, "after");
  EXPECT_EQ(Records("OxInstallClient.log").size(), 1u);
  EXPECT_NE(oxtest::ReadFile(second + "/OxInstallClient.log").find("after"), std::string::npos);
}

// One call gives one record whatever the text holds. A newline at the end is dropped, one inside
// is followed by a tab so that Records() sees a continuation, and a carriage return becomes '?'. A
// null label or text is written as empty.
TEST_F(LogFolderTest, TextsCannotForgeRecordsAndNullsAreEmpty) {
  OXSimLog log("OxInstallClient");
  log.LogMessage("f", -1, "Incorrect input: client info is missing.\n");
  log.LogMessage("f", 0, "first\nfake 1 2 [x] [y] 0 forged\rline");
  log.LogMessage(nullptr, 0, nullptr);
  log.LogMessageV(std::string("g"), 2, "%s=[%d]", "value", 42);
  const auto records = Records("OxInstallClient.log");
  // Four calls, four records: had the embedded newline been written without its tab, "fake 1 2
  // ..." would count as a fifth.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_TRUE(std::regex_search(records[0],
                                std::regex(R"( -1 Incorrect input: client info is missing\.$)")));
  EXPECT_NE(records[1].find("0 first\n\tfake 1 2 [x] [y] 0 forged?line"), std::string::npos);
  EXPECT_TRUE(std::regex_search(records[2], std::regex(R"(\[\] 0 $)")));
  EXPECT_NE(records[3].find("[g] 2 value=[42]"), std::string::npos);
}

// The closing '>' comes after the 5000 characters, so a text cut short by a fixed-size buffer
// fails the search.
TEST_F(LogFolderTest, LongFormattedTextIsKeptWhole) {
  OXSimLog log("OxInstallClient");
  const std::string big(5000, 'x');
  log.LogMessageV("f", 0, "<%s>", big.c_str());
  const auto records = Records("OxInstallClient.log");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find("<" + big + ">"), std::string::npos);
}

TEST_F(LogFolderTest, UnwritableFolderDropsTheLineQuietly) {
  setenv("OX_LOG_DIR", (folder_ + "/does/not/exist").c_str(), 1);
  OXSimLog log("OxInstallClient");
  log.LogMessage("f", -1, "lost");
  log.LogMessageV("f", 0, "lost %d", 1);
  // LogXML reports failure through a nonzero result, here for a null message in a folder that does
  // not exist.
  EXPECT_EQ(log.LogXML("f", static_cast<const CNMessageBase*>(nullptr), 0, 3) != 0, true);
  struct stat st {};
  // The missing folders must not be created on the way: even the first of them, "does", is still
  // absent.
  EXPECT_NE(stat((folder_ + "/does").c_str(), &st), 0);
}

// The log folder may be open to everyone (/tmp by default): a link or a
// FIFO that someone put at the path of a log file is never written through.
// The line is dropped; once the thing is gone the log makes its own file.
TEST_F(LogFolderTest, ALinkOrAFifoAtALogFilesPathIsNeverWrittenThrough) {
  // The target sits in a folder of its own, so its content can change only through the planted
  // links.
  const std::string victim = oxtest::MakeTempDir("oxlogvictim") + "/victim";
  ASSERT_TRUE(oxtest::WriteFile(victim, "untouched\n", 0600));
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a FIFO");
    std::vector<int> readers;
    for (const char* name : {"OxInstallClient.log", "OxDebug.log", "events.log"}) {
      if (link) {
        ASSERT_EQ(symlink(victim.c_str(), Path(name).c_str()), 0);
      } else {
        ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
        // A reader, so that opening the FIFO to write would not wait.
        readers.push_back(open(Path(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_GE(readers.back(), 0);
      }
    }
    OXSimLog log("OxInstallClient");
    log.LogMessage("f", -1, "planted");
    EvDebug debug;
    debug.Error("planted");
    EvEvent event;
    // InfoEvent returns -1 when it cannot write its record, so the caller learns of the refusal;
    // the two logs above give no result to check.
    EXPECT_EQ(event.InfoEvent(0x44000119, 0, 0), -1);

    EXPECT_EQ(oxtest::ReadFile(victim), "untouched\n");
    for (const int reader : readers) {
      char byte = 0;
      // With nothing written, read gives 0 when no writer has the FIFO open, or -1 when one does,
      // because the reader is non-blocking. A result of 1 would mean a byte got through.
      EXPECT_LE(read(reader, &byte, 1), 0);
      close(reader);
    }
    for (const char* name : {"OxInstallClient.log", "OxDebug.log", "events.log"}) {
      struct stat st {};
      // lstat looks at the planted entry itself; stat would follow the link and report the regular
      // file behind it. The entry must still be there, neither replaced nor removed by the log.
      ASSERT_EQ(lstat(Path(name).c_str(), &st), 0) << name;
      EXPECT_TRUE(link ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode)) << name;
      ASSERT_EQ(unlink(Path(name).c_str()), 0) << name;
    }
    // The same objects are used again: a refused path must not disable them for good, and the next
    // line creates the file.
    log.LogMessage("f", -1, "own file");
    debug.Error("own file");
    EXPECT_EQ(Records("OxInstallClient.log").size(), 1u);
    EXPECT_EQ(Records("OxDebug.log").size(), 1u);
    // The paths must be free for the next round, as symlink and mkfifo fail on an existing name.
    // events.log needs no removal because no event is sent after its planted entry was unlinked.
    ASSERT_EQ(unlink(Path("OxInstallClient.log").c_str()), 0);
    ASSERT_EQ(unlink(Path("OxDebug.log").c_str()), 0);
  }
}

// Each child builds its own log and writes 400 lines, so the only thing that keeps the records
// apart is how each line is appended to the file.
TEST_F(LogFolderTest, TwoProcessesAppendWholeLines) {
  const int kLines = 400;
  const std::string payload(3000, 'p');  // larger than an atomic pipe write
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      OXSimLog log("OxInstallClient");
      const std::string mine = std::string(1, static_cast<char>('A' + c)) + payload;
      for (int i = 0; i < kLines; ++i) log.LogMessageV("writer", 0, "%d %s", i, mine.c_str());
      // _exit ends the child at once; returning would let it carry on with the parent's checks and
      // the remaining tests.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto records = Records("OxInstallClient.log");
  ASSERT_EQ(records.size(), 2u * kLines);
  // The number expected next from each writer. The two may interleave in any way, but the lines of
  // one writer must appear in order without gaps or repeats.
  int next[2] = {0, 0};
  for (const std::string& r : records) {
    // The header is checked on its own: the regex engine is slow on long texts.
    const std::string head = "] [writer] 0 ";
    const size_t cut = r.find(head);
    ASSERT_NE(cut, std::string::npos) << r.substr(0, 120);
    std::smatch m;
    const std::string header = r.substr(0, cut + head.size()) + "x";
    ASSERT_TRUE(std::regex_match(header, m, kRecord)) << header;
    const std::string text = r.substr(cut + head.size());
    const size_t blank = text.find(' ');
    ASSERT_NE(blank, std::string::npos);
    // For the text "17 Bppp..." blank is 2, text[3] is 'B' and who is 1; the payload then starts
    // at blank + 2. A damaged tag gives another number and stops the test before it is used as an
    // index.
    const int who = text[blank + 1] - 'A';
    ASSERT_TRUE(who == 0 || who == 1);
    EXPECT_EQ(std::stoi(text.substr(0, blank)), next[who]++);
    EXPECT_EQ(text.substr(blank + 2), payload);
    // Ties the letter in the text to the process id in the header, which would disagree if pieces
    // of two records were mixed.
    EXPECT_EQ(std::stol(m[2]), static_cast<long>(children[who]));
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

// Every flag value must give a nonzero result. The file may stay empty; if records do appear, each
// has to be the notice about rendering.
TEST_F(LogFolderTest, NullMessageIsNotRenderableAndNothingOfItIsWritten) {
  OXSimLog log("OxInstallClient");
  for (int flags : {1, 2, 3}) {
    EXPECT_NE(log.LogXML("", static_cast<const CNMessageBase*>(nullptr), 0, flags), 0);
  }
  for (const std::string& r : Records("OxInstallClient.log")) {
    EXPECT_NE(r.find("cannot be rendered"), std::string::npos) << r;
  }
}

}  // namespace

namespace {

// The log keeps its file open; a rotation that moves the file away, or a
// removal, must not send later lines into a file nobody reads.
TEST_F(LogFolderTest, LinesFollowTheFileWhenItIsMovedAwayOrRemoved) {
  OXSimLog log("OxInstallClient");
  log.LogMessage("f", 0, "first");
  ASSERT_EQ(0,
            ::rename(Path("OxInstallClient.log").c_str(), Path("OxInstallClient.log.1").c_str()));
  log.LogMessage("f", 0, "after rotation");
  // This takes "after rotation" away with the file, so only the two later lines can be in the
  // current one.
  ASSERT_EQ(0, ::unlink(Path("OxInstallClient.log").c_str()));
  log.LogMessage("f", 0, "after removal");
  // A second line after the removal checks that the log stays with its new file instead of making
  // another.
  log.LogMessage("f", 0, "and again");

  const auto rotated = Records("OxInstallClient.log.1");
  ASSERT_EQ(1u, rotated.size());
  EXPECT_NE(std::string::npos, rotated[0].find("first"));
  const auto current = Records("OxInstallClient.log");
  ASSERT_EQ(2u, current.size());
  EXPECT_NE(std::string::npos, current[0].find("after removal"));
  EXPECT_NE(std::string::npos, current[1].find("and again"));
}

// The same once the log has written long enough to be told of changes to its
// file rather than looking the path up each line; a child of fork follows too.
TEST_F(LogFolderTest, LinesFollowTheFileAfterManyLinesAndInAChild) {
  OXSimLog log("OxInstallClient");
  for (int i = 0; i < 50; ++i) log.LogMessage("f", 0, "before " + std::to_string(i));
  ASSERT_EQ(0,
            ::rename(Path("OxInstallClient.log").c_str(), Path("OxInstallClient.log.1").c_str()));
  // The rename left 50 records in the ".1" file. This line must start a new one, or that count
  // would become 51.
  log.LogMessage("f", 0, "after rotation");
  for (int i = 0; i < 50; ++i) log.LogMessage("f", 0, "more " + std::to_string(i));
  ASSERT_EQ(0, ::unlink(Path("OxInstallClient.log").c_str()));
  log.LogMessage("f", 0, "after removal");
  // Changes the file's attributes while its path stays the same, so the log has to go on in the
  // same file: "after removal" and "after chmod" are later found together.
  ASSERT_EQ(0, ::chmod(Path("OxInstallClient.log").c_str(), 0600));  // a change that is no move
  log.LogMessage("f", 0, "after chmod");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's first line checks the path itself; the parent is still
    // told of the move that follows.
    log.LogMessage("f", 0, "from the child");
    _exit(0);
  }
  int status = 0;
  // Waiting here puts the child's line in the file before it is renamed, which makes it the third
  // record of ".2".
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0,
            ::rename(Path("OxInstallClient.log").c_str(), Path("OxInstallClient.log.2").c_str()));
  log.LogMessage("f", 0, "after the second rotation");

  EXPECT_EQ(50u, Records("OxInstallClient.log.1").size());
  const auto second = Records("OxInstallClient.log.2");
  ASSERT_EQ(3u, second.size());
  EXPECT_NE(std::string::npos, second[0].find("after removal"));
  EXPECT_NE(std::string::npos, second[1].find("after chmod"));
  EXPECT_NE(std::string::npos, second[2].find("from the child"));
  const auto current = Records("OxInstallClient.log");
  ASSERT_EQ(1u, current.size());
  EXPECT_NE(std::string::npos, current[0].find("after the second rotation"));
}

// A child of fork that closed the log's descriptor and reused its number
// keeps its own file: the log opens the path anew and closes nothing of the
// child's.
TEST_F(LogFolderTest, AForkedChildsReusedDescriptorIsLeftAlone) {
  OXSimLog log("OxInstallClient");
  for (int i = 0; i < 20; ++i) log.LogMessage("f", 0, "parent " + std::to_string(i));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<int> reused;
    for (int fd = 3; fd < 1024; ++fd) {
      char target[512] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      // readlink adds no terminating zero; the zeroed array and the one byte held back provide it.
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      if (n <= 0 || std::string(target).find("OxInstallClient.log") == std::string::npos) continue;
      ::close(fd);
      // open returns the lowest free number, which is the one just closed as long as no lower one
      // is free. Exit code 3 marks the case where the number was not reused.
      if (::open("/dev/null", O_RDONLY) != fd) _exit(3);
      reused.push_back(fd);
    }
    log.LogMessage("f", 0, "from the child");
    for (int fd : reused) {
      struct stat st;
      // /dev/null is a character device, so this fails if the log closed the descriptor or put its
      // own regular file there.
      if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) _exit(2);
    }
    // Code 4 means no open log file was found in the child, in which case the test would have
    // proved nothing.
    _exit(reused.empty() ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto records = Records("OxInstallClient.log");
  // 20 lines from the parent and one from the child, which must come last because the parent
  // writes nothing after the fork.
  ASSERT_EQ(21u, records.size());
  EXPECT_NE(std::string::npos, records[20].find("from the child"));
}

// Two log objects and a child process on one file: every record whole.
TEST_F(LogFolderTest, SharedFileKeepsEveryRecordWhole) {
  OXSimLog first("OxInstallClient");
  OXSimLog second("OxInstallClient");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  const std::string text(300, 'x');
  // Parent and child both run this loop, each alternating between the two objects: 200 lines per
  // process, 400 in the file.
  for (int i = 0; i < 200; ++i) {
    (i % 2 == 0 ? first : second).LogMessage("f", 0, text);
  }
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  const auto records = Records("OxInstallClient.log");
  ASSERT_EQ(400u, records.size());
  for (const std::string& record : records) {
    ASSERT_TRUE(std::regex_match(record, kRecord)) << record.substr(0, 80);
  }
}

}  // namespace
