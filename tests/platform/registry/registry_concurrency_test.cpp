// Several writer processes on one key, and writers killed at random points:
// no update is lost and every value reads as its old or its new text.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using ConcurrencyTest = RegistryTest;

// All processes add different values to the same key, whose values share one file. A writer that
// read the file, added its value and wrote it back without excluding the others would drop theirs;
// all 72 values must be there at the end.
TEST_F(ConcurrencyTest, WritersInSeveralProcessesLoseNoUpdate) {
  constexpr int kProcesses = 6;
  constexpr int kValuesEach = 12;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so it never returns into the test framework or flushes
    // output buffers copied from the parent.
    if (pid == 0) {
      OXPlatformInfo reg;
      bool ok = true;
      for (int v = 0; v < kValuesEach; ++v) {
        const std::string name = "sP" + std::to_string(p) + "_" + std::to_string(v);
        // Process 3 writes "value 307" as sP3_7. The texts stay distinct as long as each process
        // writes no more than 100 values.
        const std::string text = "value " + std::to_string(p * 100 + v);
        ok &= reg.setString("~Session", name.c_str(), text.c_str(), text.size()) == 1;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  OXPlatformInfo reg;
  for (int p = 0; p < kProcesses; ++p) {
    for (int v = 0; v < kValuesEach; ++v) {
      const std::string name = "sP" + std::to_string(p) + "_" + std::to_string(v);
      std::string text;
      // Written as ~Session and read as Session: both name the same key.
      ASSERT_EQ(1, reg.getString("Session", name.c_str(), &text)) << name;
      EXPECT_EQ("value " + std::to_string(p * 100 + v), text);
    }
  }
}

TEST_F(ConcurrencyTest, KilledWritersLeaveOldOrNewValues) {
  constexpr int kIterations = 200;
  const std::vector<std::string> names = {"sA", "nB", "dC", "sD"};
  {
    OXPlatformInfo reg;
    // Some bulk so a write takes a while and kills land inside it.
    const std::string filler(500, 'f');
    for (int i = 0; i < 10; ++i) {
      const std::string name = "sFiller" + std::to_string(i);
      ASSERT_EQ(1, reg.setString("Oxd", name.c_str(), filler.data(), filler.size()));
    }
    for (const std::string& n : names) ASSERT_EQ(1, reg.setString("Oxd", n.c_str(), "0", 1));
  }
  std::vector<std::string> known(names.size(), "0");
  // The fixed seed repeats the same delays, up to 3 ms, on every run; where a kill lands still
  // depends on scheduling.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay(0, 3000);
  int interrupted = 0;
  for (int it = 1; it <= kIterations; ++it) {
    const std::string fresh = std::to_string(it);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      OXPlatformInfo reg;
      for (const std::string& n : names) {
        if (reg.setString("Oxd", n.c_str(), fresh.data(), fresh.size()) == 0) ::_exit(1);
      }
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped before anything is read, so no writer is still running during the
    // checks. A child that had already ended reports its normal exit here despite the kill.
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    if (WIFSIGNALED(status)) ++interrupted;
    // A writer that ran to its end stored every value.
    if (WIFEXITED(status)) {
      ASSERT_EQ(0, WEXITSTATUS(status)) << "iteration " << it;
    }

    OXPlatformInfo reg;
    for (size_t i = 0; i < names.size(); ++i) {
      std::string text;
      ASSERT_EQ(1, reg.getString("Oxd", names[i].c_str(), &text))
          << "iteration " << it << " " << reg.getLastErrorMsg();
      // The four names are written one after another, so a kill may leave sA at 5 and sD still at
      // 4. What was found becomes the old value for the next round, tracked for each name.
      ASSERT_TRUE(text == known[i] || text == fresh)
          << "iteration " << it << ": " << names[i] << " = " << text;
      known[i] = text;
    }
    std::string filler;
    // The filler is not written again after the setup, so a missing or shorter text would mean
    // that replacing other values had damaged it.
    ASSERT_EQ(1, reg.getString("Oxd", "sFiller9", &filler));
    ASSERT_EQ(500u, filler.size());
  }
  EXPECT_GT(interrupted, 0) << "no kill landed; the test proved nothing";
  // The next write sweeps what the killed writers left behind.
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setNumber("Oxd", "nDone", 1));
  // Counts .values and also leftovers that start with the same letters, such as .values.tmp files;
  // the lock file and the folder's own dot entries are not counted.
  int entries = 0;
  if (DIR* d = ::opendir((root + "/Instance001/Oxd").c_str())) {
    while (dirent* e = ::readdir(d)) entries += e->d_name[0] != '.' || e->d_name[1] == 'v';
    ::closedir(d);
  }
  EXPECT_EQ(1, entries) << "only the values file is left";
}

TEST_F(ConcurrencyTest, AWriterWaitsForAHeldLockOnlyUpToItsTimeOut) {
  OXPlatformInfo reg;
  // This first write creates the instance folder and its lock file, which is opened below without
  // O_CREAT.
  ASSERT_EQ(1, reg.setNumber("Base", "nOld", 1));
  // Another writer holds the instance lock and does not let go.
  const std::string lockPath = root + "/Instance001/.lock";
  int holder = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock belongs to the open file, not to the process, so it also holds off a writer in this
  // same process that opens the lock file itself.
  ASSERT_EQ(0, ::flock(holder, LOCK_EX));
  // Under virtual time a wait of 30 seconds is measured on the oxclock clock without the test
  // taking that long.
  oxclock::UseVirtualTime(true);
  struct Case {
    const char* setting;  // null: unset
    // The setting is in seconds. Zero gives up at once, while text that is no number and negative
    // numbers fall back to the default of 30 seconds.
    int64_t waitMs;
  } cases[] = {{nullptr, 30000}, {"5", 5000}, {"0", 0}, {"soon", 30000}, {"-4", 30000}};
  // One object serves all cases, so the setting has to be read at each write and not when the
  // object is made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    if (c.setting != nullptr) {
      ::setenv("OX_REGISTRY_LOCK_TIMEOUT", c.setting, 1);
    } else {
      ::unsetenv("OX_REGISTRY_LOCK_TIMEOUT");
    }
    const int64_t start = oxclock::MonotonicMilliseconds();
    auto write = std::async(std::launch::async, [&] { return reg.setNumber("Base", "nNew", 2); });
    // This limit is in real time. The lock must be released before leaving, since the future's
    // destructor would otherwise wait for the stuck thread.
    if (write.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ::flock(holder, LOCK_UN);  // let the stuck writer finish
      write.wait();
      FAIL() << "the writer waits for the lock without end";
    }
    EXPECT_EQ(0, write.get());
    EXPECT_EQ(ETIMEDOUT, static_cast<int>(reg.getLastError()));
    EXPECT_NE(nullptr, std::strstr(reg.getLastErrorMsg(), "lock")) << reg.getLastErrorMsg();
    const int64_t waited = oxclock::MonotonicMilliseconds() - start;
    EXPECT_GE(waited, c.waitMs);
    // For the setting 5 the wait must lie from 5000 up to, but not including, 5100 ms.
    EXPECT_LT(waited, c.waitMs + 100);
  }
  oxclock::UseVirtualTime(false);
  ::unsetenv("OX_REGISTRY_LOCK_TIMEOUT");
  ::close(holder);
  unsigned long n = 0;
  // None of the timed-out writes may have stored its value.
  EXPECT_EQ(0, reg.getNumber("Base", "nNew", &n));
  EXPECT_EQ(1, reg.setNumber("Base", "nNew", 2)) << "the lock is free again";
}

}  // namespace
}  // namespace oxtest
