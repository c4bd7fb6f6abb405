/*
 * Runs the durable-file calls against real temporary folders and judges them from outside, by
 * contents, mode bits, folder listings and a second attempt at the lock. Failure cases route
 * write, fsync and rename through kInjected, and g_step chooses which of the three misbehaves.
 * Both are process-wide state: a test sets g_step first, then installs the table with SetCalls,
 * and the fixture's TearDown installs null again. The chosen step keeps misbehaving for as long as
 * g_step names it and the table is installed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/sys/DurableFile.h"
#include "platform/sys/DurableFileTestHooks.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Names come in readdir order, which is unspecified, so callers compare whole lists only when at
// most one name is expected. Just the two dot entries are dropped; a leftover hidden file still
// shows up.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// An flock lock belongs to the open file description, so this fresh open conflicts even with a
// lock taken by the same process. LOCK_NB turns waiting into an immediate false, and the close
// gives up a lock the probe did get.
bool TryLock(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}

// The mask removes the file-type bits but keeps setuid, setgid and sticky, so an unexpected
// special bit also fails the comparison.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, stat(path.c_str(), &info));
  return info.st_mode & 07777;
}

// Injected failures: the step named fails once with the given errno.
enum class Step { kWrite, kFsync, kRename, kShortWrites };
Step g_step;
mode_t g_modeSeenAtWrite;

// Takes the mode from the open descriptor before passing any byte on, so it is known whatever name
// the file has at that moment.
ssize_t InjectedWrite(int fd, const void* data, size_t size) {
  struct stat info {};
  fstat(fd, &info);
  g_modeSeenAtWrite = info.st_mode & 07777;
  if (g_step == Step::kWrite) {
    errno = ENOSPC;
    return -1;
  }
  // At most three bytes go out per call, which is legal for write. The ten bytes of "password=1"
  // need calls of 3, 3, 3 and 1.
  if (g_step == Step::kShortWrites) return write(fd, data, size > 3 ? 3 : size);
  return write(fd, data, size);
}
int InjectedFsync(int fd) {
  if (g_step == Step::kFsync) {
    errno = EIO;
    return -1;
  }
  return fsync(fd);
}
int InjectedRename(const char* from, const char* to) {
  if (g_step == Step::kRename) {
    errno = EXDEV;
    return -1;
  }
  return rename(from, to);
}
const oxfile::testing::Calls kInjected = {InjectedWrite, InjectedFsync, InjectedRename};

class DurableFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = oxtest::MakeTempDir("durable"); }
  void TearDown() override { oxfile::testing::SetCalls(nullptr); }
  std::string folder_;
};

TEST_F(DurableFileTest, ReplacesWholeFileWithExactModeWhateverTheUmask) {
  std::string path = folder_ + "/settings.txt";
  ASSERT_TRUE(oxtest::WriteFile(path, "old contents", 0644));
  // Under this mask a file merely created with 0640 would end up as 0600, so finding 0640 later
  // shows that the mode does not depend on the umask.
  mode_t old = umask(0077);
  std::string why;
  bool ok = oxfile::ReplaceFileAtomically(path, "new contents", 0640, &why);
  // The umask belongs to the whole process; it is restored before the assertion, which could leave
  // the test early.
  umask(old);
  ASSERT_TRUE(ok) << why;
  EXPECT_EQ("new contents", oxtest::ReadFile(path));
  EXPECT_EQ(0640u, ModeOf(path));
  EXPECT_EQ(std::vector<std::string>{"settings.txt"}, Entries(folder_));
}

TEST_F(DurableFileTest, ModeIsFinalFromCreation) {
  g_step = Step::kShortWrites;  // no failure: only watch the mode while writing
  oxfile::testing::SetCalls(&kInjected);
  std::string path = folder_ + "/secret.txt";
  ASSERT_TRUE(oxfile::ReplaceFileAtomically(path, "password=1", 0600));
  // The value was seen while data was being written, so a file narrowed to 0600 only after its
  // contents were in place would fail here.
  EXPECT_EQ(0600u, g_modeSeenAtWrite);
  EXPECT_EQ("password=1", oxtest::ReadFile(path));
}

TEST_F(DurableFileTest, EachFailingCallLeavesOldFileWholeAndNoTemporary) {
  const struct {
    Step step;
    const char* named;
  } cases[] = {{Step::kWrite, "write"}, {Step::kFsync, "fsync"}, {Step::kRename, "rename"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    std::string path = folder_ + "/config.txt";
    ASSERT_TRUE(oxtest::WriteFile(path, "old contents", 0644));
    g_step = c.step;
    oxfile::testing::SetCalls(&kInjected);
    std::string why;
    // Cleared so that a nonzero value afterwards must have been set during the call.
    errno = 0;
    EXPECT_FALSE(oxfile::ReplaceFileAtomically(path, std::string(100000, 'n'), 0644, &why));
    EXPECT_NE(0, errno);
    oxfile::testing::SetCalls(nullptr);
    // Position 0 means the reason begins with the name of the failing step; a mention further on
    // is not enough.
    EXPECT_EQ(0u, why.find(c.named)) << why;
    EXPECT_EQ("old contents", oxtest::ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"config.txt"}, Entries(folder_));
  }
}

TEST_F(DurableFileTest, MissingFolderFailsWithReason) {
  std::string why;
  EXPECT_FALSE(oxfile::ReplaceFileAtomically(folder_ + "/absent/file", "x", 0600, &why));
  // With the parent folder absent nothing can be created beside the target, and the reason has to
  // say so.
  EXPECT_NE(std::string::npos, why.find("create")) << why;
}

TEST_F(DurableFileTest, LeftoverCleanupRemovesOnlyOwnTemporaries) {
  ASSERT_TRUE(oxtest::WriteFile(folder_ + "/" + oxfile::kTemporaryPrefix + "a.txt.1234", "x"));
  ASSERT_TRUE(oxtest::WriteFile(folder_ + "/a.txt", "keep"));
  ASSERT_TRUE(oxtest::WriteFile(folder_ + "/oxtmp-look-alike", "keep"));
  // The result counts removed files: one of the three carries the prefix, and the other two must
  // survive.
  EXPECT_EQ(1, oxfile::RemoveLeftoverTemporaries(folder_));
  EXPECT_EQ(2u, Entries(folder_).size());
}

// Upper-cases a text: the change the rewrite cases make.
std::string Upper(const std::string& text) {
  std::string out = text;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

TEST_F(DurableFileTest, RewriteFileReplacesOnlyAChangedFileThatItCouldRead) {
  const std::string path = folder_ + "/names.txt";
  const struct {
    const char* what;
    bool file;     // a file is there (else path is a folder, or nothing)
    bool folder;   // path is a folder
    bool upper;    // the change upper-cases, else gives the text back
    // Has an effect only in rows where inject is true; the others use the real calls.
    Step failing;  // the step that fails when injected
    bool inject;
    oxfile::RewriteResult result;
    const char* after;  // the file's contents afterwards
  } cases[] = {
      {"changed", true, false, true, Step::kWrite, false, oxfile::RewriteResult::kReplaced,
       "ALPHA BETA"},
      // Every write fails: an unchanged text must not be written at all.
      {"unchanged", true, false, false, Step::kWrite, true, oxfile::RewriteResult::kUnchanged,
       "alpha beta"},
      {"missing", false, false, true, Step::kWrite, false, oxfile::RewriteResult::kMissing,
       nullptr},
      {"a folder", false, true, true, Step::kWrite, false, oxfile::RewriteResult::kNotRead,
       nullptr},
      {"rename fails", true, false, true, Step::kRename, true, oxfile::RewriteResult::kNotReplaced,
       "alpha beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One of the two calls clears whatever the previous row left, a folder or a file; the other
    // fails harmlessly and its result is ignored.
    rmdir(path.c_str());
    unlink(path.c_str());
    if (c.file) {
      ASSERT_TRUE(oxtest::WriteFile(path, "alpha beta", 0640));
    }
    if (c.folder) {
      ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    }
    g_step = c.failing;
    if (c.inject) oxfile::testing::SetCalls(&kInjected);
    int calls = 0;
    std::string why;
    const oxfile::RewriteResult result = oxfile::RewriteFile(
        path,
        [&](const std::string& text) {
          ++calls;
          // The change runs under the folder's lock.
          EXPECT_FALSE(TryLock(folder_));
          return c.upper ? Upper(text) : text;
        },
        &why);
    oxfile::testing::SetCalls(nullptr);
    EXPECT_EQ(c.result, result) << why;
    // The change runs once for a readable file and not at all for a missing path or a folder.
    EXPECT_EQ(c.file ? 1 : 0, calls);
    if (c.after != nullptr) {
      EXPECT_EQ(c.after, oxtest::ReadFile(path));
      EXPECT_EQ(0640u, ModeOf(path));
    }
    if (result == oxfile::RewriteResult::kNotRead ||
        result == oxfile::RewriteResult::kNotReplaced) {
      EXPECT_FALSE(why.empty());
    }
    // In the folder row the path is itself an entry, so the listing check does not apply.
    if (!c.folder) {
      EXPECT_EQ(c.file ? std::vector<std::string>{"names.txt"} : std::vector<std::string>{},
                Entries(folder_));
    }
  }
  EXPECT_TRUE(TryLock(folder_)) << "the lock is released after the rewrite";
}

TEST_F(DurableFileTest, WriteFullyRetriesShortWrites) {
  g_step = Step::kShortWrites;
  oxfile::testing::SetCalls(&kInjected);
  std::string path = folder_ + "/short.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::string data = "0123456789abcdefghij";
  // Twenty bytes at three per call take seven writes, the last of two bytes; stopping after the
  // first would leave "012".
  EXPECT_TRUE(oxfile::WriteFully(fd, data.data(), data.size()));
  close(fd);
  EXPECT_EQ(data, oxtest::ReadFile(path));
}

}  // namespace

namespace {

TEST(FolderLockTest, HeldWhileTheObjectLivesAndReleasedAfter) {
  std::string folder = oxtest::MakeTempDir("folderlock");
  {
    oxfile::FolderLock lock(folder);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(TryLock(folder)) << "a second writer must wait";
  }
  EXPECT_TRUE(TryLock(folder));
  // A folder that cannot be opened is reported through held(), so users of the lock have to ask
  // before relying on it.
  oxfile::FolderLock missing(folder + "/absent");
  EXPECT_FALSE(missing.held());
}

}  // namespace
