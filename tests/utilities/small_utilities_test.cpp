#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "tests/support/TestEnvironment.h"
#include "utilities/DirectoryUtils.h"
#include "utilities/OxCriticalSection.h"
#include "utilities/SetValueIfNotSet.h"
#include "utilities/SystemUtils.h"
#include "utilities/TextSplitters.h"

namespace {

bool IsDirectory(const std::string& path, mode_t* mode = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (mode != nullptr) *mode = st.st_mode & 07777;
  return true;
}

TEST(CreateDirectoryRecursiveTest, CreatesParentsWithTheConfiguredMode) {
  std::string base = oxtest::MakeTempDir("oxdir");
  mode_t oldMask = umask(0);
  int oldFlag = permFlag;
  permFlag = 0750;
  EXPECT_EQ(CreateDirectoryRecursive((base + "/a/b/c").c_str()), 0);
  permFlag = oldFlag;
  umask(oldMask);
  mode_t mode = 0;
  ASSERT_TRUE(IsDirectory(base + "/a/b/c", &mode));
  EXPECT_EQ(mode, 0750u);
  ASSERT_TRUE(IsDirectory(base + "/a", &mode));
  EXPECT_EQ(mode, 0750u);

  EXPECT_EQ(CreateDirectoryRecursive((base + "/a/b").c_str()), 0);   // exists
  EXPECT_EQ(CreateDirectoryRecursive((base + "/x/y/").c_str()), 0);  // trailing slash
  EXPECT_TRUE(IsDirectory(base + "/x/y"));
  EXPECT_EQ(permFlag, 0755);
}

TEST(CreateDirectoryRecursiveTest, Failures) {
  std::string base = oxtest::MakeTempDir("oxdir");
  ASSERT_TRUE(oxtest::WriteFile(base + "/file", "x"));

  std::string tooLong = base + "/" + std::string(1025 - base.size() - 1, 'n');
  ASSERT_EQ(tooLong.size(), 1025u);
  errno = 0;
  EXPECT_EQ(CreateDirectoryRecursive(tooLong.c_str()), -1);
  EXPECT_EQ(errno, -777);
  EXPECT_EQ(GetLastError(), 4294966519ul);  // -777 as an unsigned 32-bit value

  errno = 0;
  EXPECT_EQ(CreateDirectoryRecursive((base + "/file").c_str()), -1);  // a file is no directory
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(CreateDirectoryRecursive((base + "/file/sub").c_str()), -1);
  EXPECT_EQ(errno, ENOTDIR);

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Inside a removed working directory a relative mkdir fails with ENOENT.
  std::string gone = oxtest::MakeTempDir("oxgone");
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  errno = 0;
  EXPECT_EQ(CreateDirectoryRecursive("plainname"), -1);  // ENOENT and no "/"
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(TextSplittersTest, DirectoryAndFile) {
  struct Case {
    const char* path;
    bool ok;
    const char* dir;
    const char* file;
  } cases[] = {
      {"/opt/ox/file.txt", true, "/opt/ox", "file.txt"},
      {"C:\\ox\\dir/file", true, "C:\\ox", "dir/file"},  // the backslash wins
      {"/opt/ox/", false, "d", "f"},
      {"nofile", false, "d", "f"},
      {"/x", true, "", "x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    std::string dir = "d", file = "f";
    EXPECT_EQ(UtilSplitDirAndFile(k.path, dir, file), k.ok);
    EXPECT_EQ(dir, k.dir);
    EXPECT_EQ(file, k.file);
  }
}

TEST(TextSplittersTest, OperatingSystemText) {
  struct Case {
    const char* text;
    bool ok;
    const char *o1, *o2, *o3, *o4;
  } cases[] = {
      {"Linux:-x86_64:-Debian:-12 (bookworm)", true, "x86_64", "Debian", "Linux", "12 (bookworm)"},
      {"a:-b:-c:-d:-e", true, "b", "c", "a", "d:-e"},
      {"a:-b:-c:-", true, "b", "c", "a", ""},
      {"a:-b:-c", false, "b", "2", "a", "4"},
      {"a-b", false, "1", "2", "3", "4"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::string o1 = "1", o2 = "2", o3 = "3", o4 = "4";
    EXPECT_EQ(UtilSplitOsInformation(k.text, o1, o2, o3, o4), k.ok);
    EXPECT_EQ(o1, k.o1);
    EXPECT_EQ(o2, k.o2);
    EXPECT_EQ(o3, k.o3);
    EXPECT_EQ(o4, k.o4);
  }
}

TEST(TextSplittersTest, ReleaseAndBuild) {
  struct Case {
    const char* text;
    bool ok;
    const char *build, *release;
  } cases[] = {
      {"11.0.0(B)", true, "B", "11.0"}, {"11.0.0(BUILD80)x", true, "BUILD80", "11.0"},
      {"11(B", true, "B", "11"},        {"11.0.0", true, "", "11.0"},
      {"11.0(", false, "1", "2"},       {"", false, "1", "2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::string build = "1", release = "2";
    EXPECT_EQ(UtilSplitRelAndBuild(k.text, build, release), k.ok);
    EXPECT_EQ(build, k.build);
    EXPECT_EQ(release, k.release);
  }
}

TEST(SetValueIfNotSetTest, AssignsOnlyUnsetTargets) {
  std::string s;
  SetValueIfNotSet(s, "first");
  SetValueIfNotSet(s, "second");
  EXPECT_EQ(s, "first");
  int i = 0;
  SetValueIfNotSet(i, 4);
  SetValueIfNotSet(i, 5);
  EXPECT_EQ(i, 4);
  unsigned long ul = 0;
  SetValueIfNotSet(ul, -1);
  EXPECT_EQ(ul, static_cast<unsigned long>(-1L));
  unsigned char uc = 0;
  SetValueIfNotSet(uc, static_cast<unsigned char>(7));
  SetValueIfNotSet(uc, static_cast<unsigned char>(8));
  EXPECT_EQ(uc, 7);
  bool b = false;
  SetValueIfNotSet(b, true);
  SetValueIfNotSet(b, false);
  EXPECT_TRUE(b);
}

TEST(SystemUtilsTest, TimeThreadAndConstants) {
  setenv("TZ", "UTC", 1);
  tzset();
  int seconds = -1;
  // 2021-03-04 14:35:50 UTC
  EXPECT_EQ(getAtTimeForScheds(1614868550ul, seconds), 0);
  EXPECT_EQ(seconds, 52500);

  long stored = 0;
  long now = mdTime(&stored);
  EXPECT_EQ(now, stored);
  EXPECT_LE(std::labs(now - static_cast<long>(time(nullptr))), 1);
  EXPECT_GT(mdTime(nullptr), 0);

  EXPECT_EQ(GetCurrentThreadID(), static_cast<unsigned long>(pthread_self()));
  errno = ENOENT;
  EXPECT_EQ(GetLastError(), static_cast<unsigned long>(ENOENT));
  EXPECT_TRUE(IsFocusExist("Instance001"));
  EXPECT_FALSE(IsTuvolenLessInstall("Instance001"));
  EXPECT_FALSE(isDebugLogLevelSet(9));
}

TEST(OxCriticalSectionTest, SerialisesHoldersAndIsRecursive) {
  OxCriticalSection section;
  {
    OxCriticalSectionLock lock(&section);
    EXPECT_EQ(section.enter(false), 1);  // same thread may enter again
    section.leave();
    std::atomic<int> tried{-1};
    std::thread other([&] { tried = section.enter(false); });
    other.join();
    EXPECT_EQ(tried, 0);  // held by this thread
  }
  std::atomic<int> counter{0};
  int unguarded = 0;
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      OxCriticalSectionLock lock(&section);
      int seen = unguarded;
      ++counter;
      unguarded = seen + 1;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(unguarded, 4000);
  OxCriticalSectionLock none(nullptr);  // a null section is ignored
}

}  // namespace
