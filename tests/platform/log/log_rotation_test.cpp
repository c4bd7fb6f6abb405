// The install log keeps its file open and is told of moves and removals of
// it; these tests drive that past the first lines (where the path is looked
// up for each line) into the notified state, across many rotations, threads
// and processes. No test waits for a notification: a move or removal that has
// returned must be seen by the very next line.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/OXSimLog.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

using oxlogtest::LogFolderTest;

const char kFile[] = "OxInstallClient.log";
const int kWarmLines = 20;  // enough for the log to be told of changes

const std::regex kRecord(
    R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d+ \d+ \[OxInstallClient\] \[f\] 0 (.*)$)");

// The texts of a file's lines: a record's text, or a line some other writer
// put there as it is.
std::vector<std::string> Texts(const std::vector<std::string>& records) {
  std::vector<std::string> texts;
  for (const std::string& record : records) {
    std::smatch m;
    texts.push_back(std::regex_match(record, m, kRecord) ? m[1].str() : "raw:" + record);
  }
  return texts;
}

void Warm(OXSimLog& log, const std::string& prefix) {
  for (int i = 0; i < kWarmLines; ++i) log.LogMessage("f", 0, prefix + std::to_string(i));
}

std::vector<std::string> WarmTexts(const std::string& prefix) {
  std::vector<std::string> texts;
  for (int i = 0; i < kWarmLines; ++i) texts.push_back(prefix + std::to_string(i));
  return texts;
}

// Every way a rotation can take the file from under the log, many times in a
// row: each line must land in the file the path named when it was written.
TEST_F(LogFolderTest, EveryOneOfManyQuickRotationsIsSeenByTheNextLine) {
  OXSimLog log("OxInstallClient");
  Warm(log, "warm ");
  std::vector<std::string> current = WarmTexts("warm ");  // what the file at the path holds
  std::map<std::string, std::vector<std::string>> archived;
  const std::string path = Path(kFile);
  const int kRounds = 200;
  for (int r = 0; r < kRounds; ++r) {
    const std::string text = "round " + std::to_string(r);
    log.LogMessage("f", 0, text);
    current.push_back(text);
    const std::string other = "other " + std::to_string(r);
    switch (r % 4) {
      case 0: {  // moved away
        const std::string name = std::string(kFile) + "." + std::to_string(r);
        ASSERT_EQ(0, ::rename(path.c_str(), Path(name).c_str()));
        archived[name] = current;
        current.clear();
        break;
      }
      case 1:  // removed
        ASSERT_EQ(0, ::unlink(path.c_str()));
        current.clear();
        break;
      case 2:  // removed and made again by another writer
        ASSERT_EQ(0, ::unlink(path.c_str()));
        ASSERT_TRUE(oxtest::WriteFile(path, other + "\n", 0640));
        current = {"raw:" + other};
        break;
      case 3: {  // replaced by a file renamed over it
        const std::string fresh = Path("fresh");
        ASSERT_TRUE(oxtest::WriteFile(fresh, other + "\n", 0640));
        ASSERT_EQ(0, ::rename(fresh.c_str(), path.c_str()));
        current = {"raw:" + other};
        break;
      }
    }
  }
  log.LogMessage("f", 0, "last");
  current.push_back("last");
  for (const auto& [name, texts] : archived) {
    SCOPED_TRACE(name);
    EXPECT_EQ(texts, Texts(Records(name)));
  }
  EXPECT_EQ(current, Texts(Records(kFile)));
}

// A child of fork inherits a log that is told of changes: it must follow a
// rotation made after the fork, set up its own notifications and follow its
// own rotation, and leave the parent's notifications to the parent.
TEST_F(LogFolderTest, AForkedChildFollowsRotationsAfterTheFork) {
  OXSimLog log("OxInstallClient");
  Warm(log, "parent ");
  const std::string path = Path(kFile);
  int go[2];
  ASSERT_EQ(0, ::pipe(go));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte;
    if (::read(go[0], &byte, 1) != 1) _exit(2);
    Warm(log, "child ");  // the first line sees the parent's rotation
    if (::rename(path.c_str(), Path(std::string(kFile) + ".2").c_str()) != 0) _exit(3);
    log.LogMessage("f", 0, "child after its rotation");
    _exit(0);
  }
  ASSERT_EQ(0, ::rename(path.c_str(), Path(std::string(kFile) + ".1").c_str()));
  ASSERT_EQ(1, ::write(go[1], "g", 1));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ::close(go[0]);
  ::close(go[1]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The parent was told of its own file's move, though the child looked
  // first.
  log.LogMessage("f", 0, "parent after");

  EXPECT_EQ(WarmTexts("parent "), Texts(Records(std::string(kFile) + ".1")));
  EXPECT_EQ(WarmTexts("child "), Texts(Records(std::string(kFile) + ".2")));
  const std::vector<std::string> now = {"child after its rotation", "parent after"};
  EXPECT_EQ(now, Texts(Records(kFile)));
}

// Threads logging at once, through one shared log and through logs of their
// own, while the file is rotated under them: every record whole, none lost,
// and each thread's records in order across the rotated files.
TEST_F(LogFolderTest, ManyThreadsLogWholeRecordsInOrderWhileTheFileRotates) {
  const int kThreads = 8;
  const int kLines = 400;
  const int kRotations = 12;
  OXSimLog shared("OxInstallClient");
  Warm(shared, "warm ");
  std::atomic<int> written{0};
  // A thread's lines fall into kRotations + 2 stretches; it writes those of
  // stretch s once rotation s - 1 is done. So the threads keep writing while
  // a rotation is made, and lines always follow each rotation, the last one
  // included, however slowly the rotating thread runs.
  std::atomic<int> rotations{0};
  std::vector<std::thread> threads;
  const std::string payload(200, 'p');
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::unique_ptr<OXSimLog> own;
      if (t % 2 == 1) own = std::make_unique<OXSimLog>("OxInstallClient");
      OXSimLog& log = own ? *own : shared;
      for (int i = 0; i < kLines; ++i) {
        const int stretch = i * (kRotations + 2) / kLines;
        while (rotations.load(std::memory_order_acquire) < stretch - 1) std::this_thread::yield();
        log.LogMessage("f", 0, "t" + std::to_string(t) + " " + std::to_string(i) + " " + payload);
        written.fetch_add(1, std::memory_order_release);
      }
    });
  }
  const std::string path = Path(kFile);
  for (int k = 1; k <= kRotations; ++k) {
    // Rotations spread over the run, each once enough new records were
    // written and a line after the last rotation has made the file anew. A
    // log that missed that rotation would never make it anew: the wait is
    // bounded, so such a fault fails the test rather than hanging it.
    const int due = k * kThreads * kLines / (kRotations + 1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((written.load(std::memory_order_acquire) < due || ::access(path.c_str(), F_OK) != 0) &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    // No early return while the threads run.
    const std::string name = Path(std::string(kFile) + "." + std::to_string(k));
    const bool rotated = ::rename(path.c_str(), name.c_str()) == 0;
    EXPECT_TRUE(rotated) << "rotation " << k;
    if (!rotated) break;
    rotations.store(k, std::memory_order_release);
  }
  rotations.store(kRotations, std::memory_order_release);  // no thread is left waiting
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(0, ::rename(path.c_str(), Path(std::string(kFile) + ".last").c_str()));
  shared.LogMessage("f", 0, "after the threads");
  EXPECT_EQ(std::vector<std::string>{"after the threads"}, Texts(Records(kFile)));

  std::vector<int> next(kThreads, 0);
  std::vector<std::string> files;
  for (int k = 1; k <= kRotations; ++k)
    files.push_back(std::string(kFile) + "." + std::to_string(k));
  files.push_back(std::string(kFile) + ".last");
  size_t warm = 0;
  for (const std::string& file : files) {
    for (const std::string& text : Texts(Records(file))) {
      if (text.rfind("warm ", 0) == 0) {
        ++warm;
        continue;
      }
      int t = -1;
      int i = -1;
      char rest[256] = {};
      ASSERT_EQ(3, std::sscanf(text.c_str(), "t%d %d %255s", &t, &i, rest)) << file << ": " << text;
      ASSERT_TRUE(t >= 0 && t < kThreads) << text;
      EXPECT_EQ(next[t], i) << "thread " << t << " in " << file;
      next[t] = i + 1;
      EXPECT_EQ(payload, rest) << file;
    }
  }
  EXPECT_EQ(static_cast<size_t>(kWarmLines), warm);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(kLines, next[t]) << "thread " << t;
}

// Where no notifications can be had (here: no descriptor left for them) the
// log looks the path up for every line and still follows the file.
TEST_F(LogFolderTest, WithoutNotificationsTheLogStillFollowsTheFile) {
  const std::string path = Path(kFile);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OXSimLog log("OxInstallClient");
    // Room for the log file's descriptor and one more: the watch, which
    // needs two, cannot be set up.
    const int lowest = ::dup(0);
    if (lowest < 0) _exit(2);
    ::close(lowest);
    const struct rlimit limit = {static_cast<rlim_t>(lowest + 2), static_cast<rlim_t>(lowest + 2)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
    Warm(log, "before ");
    if (::rename(path.c_str(), Path(std::string(kFile) + ".1").c_str()) != 0) _exit(4);
    log.LogMessage("f", 0, "after rotation");
    Warm(log, "more ");
    if (::unlink(path.c_str()) != 0) _exit(5);
    log.LogMessage("f", 0, "after removal");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(WarmTexts("before "), Texts(Records(std::string(kFile) + ".1")));
  EXPECT_EQ(std::vector<std::string>{"after removal"}, Texts(Records(kFile)));
}

}  // namespace
