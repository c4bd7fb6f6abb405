// Damaged files, a registry that cannot be written and a full disk: readable
// values stay readable and failures are reported, never hidden.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using DamageTest = RegistryTest;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

TEST_F(DamageTest, DamagedOrEmptyFilesReadAsMissingAndAreReported) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Base", "sGood", "ok", 2));
  const std::string file = ValuesFile("Base");
  struct Case {
    const char* label;
    std::string contents;
    bool goodSurvives;
  } cases[] = {
      {"empty file", "", false},
      {"binary junk", std::string("\x00\xff\x01garbage", 10), false},
      {"no header", "string\tsGood\tok\n", true},
      {"bad line among good", "# OxRegistry values 1\nstring\tsGood\tok\nnonsense\nint\tnX\n",
       true},
      {"bad escape", "# OxRegistry values 1\nstring\tsGood\tok\nstring\tsBad\t\\q\n", true},
      {"unknown type", "# OxRegistry values 1\nweird\tsBad\tx\nstring\tsGood\tok\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(WriteFile(file, c.contents, 0600));
    std::string text = "preset";
    EXPECT_EQ(0, reg.getString("Base", "sBad", &text));
    EXPECT_EQ("preset", text);
    EXPECT_EQ(EBADMSG, static_cast<int>(reg.getLastError()));
    EXPECT_NE(nullptr, std::strstr(reg.getLastErrorMsg(), "damaged")) << reg.getLastErrorMsg();
    EXPECT_EQ(c.goodSurvives ? 1 : 0, reg.getString("Base", "sGood", &text));
    // A write repairs the file and keeps what could still be read.
    ASSERT_EQ(1, reg.setNumber("Base", "nNew", 3));
    EXPECT_EQ(c.goodSurvives ? 1 : 0, reg.getString("Base", "sGood", &text));
    unsigned long n = 0;
    EXPECT_EQ(1, reg.getNumber("Base", "nNew", &n));
    EXPECT_EQ(0, reg.getString("Base", "sBad", &text));
    EXPECT_EQ(ENOENT, static_cast<int>(reg.getLastError())) << "file is sound again";
  }
}

TEST_F(DamageTest, StaleTemporaryFilesOfDeadWritersAreSwept) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setNumber("Oxd", "nA", 1));
  const std::string folder = root + "/Instance001/Oxd";
  ASSERT_TRUE(WriteFile(folder + "/.values.tmp.99999.0.1", "half a file", 0600));
  ASSERT_EQ(0, ::mkdir((folder + "/.deleted.99999.1.2").c_str(), 0755));
  ASSERT_EQ(1, reg.setNumber("Oxd", "nB", 2));
  EXPECT_EQ(std::vector<std::string>{".values"}, Entries(folder));
}

// Makes the instance unwritable for the code run by body: as an ordinary user
// folders are made read-only; as root (which ignores modes) the child also
// drops to an unprivileged user who owns the files.
bool RunWithoutWriteAccess(const std::string& instanceFolder, const std::function<bool()>& body) {
  const bool root = ::geteuid() == 0;
  int status = RunInChild([&] {
    if (root) {
      // Give the tree to "nobody" so it can read (files are 0600), then drop.
      std::vector<std::string> stack{instanceFolder};
      while (!stack.empty()) {
        std::string p = stack.back();
        stack.pop_back();
        if (::chown(p.c_str(), 65534, 65534) != 0) return false;
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          for (const std::string& e : Entries(p)) stack.push_back(p + "/" + e);
        }
      }
    }
    std::vector<std::string> stack{instanceFolder};
    while (!stack.empty()) {
      std::string p = stack.back();
      stack.pop_back();
      struct stat st;
      if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        for (const std::string& e : Entries(p)) stack.push_back(p + "/" + e);
        ::chmod(p.c_str(), 0555);
      }
    }
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    return body();
  });
  return status == 0;
}

TEST_F(DamageTest, ReadOnlyRegistryFailsWritesAndKeepsOldValues) {
  {
    OXPlatformInfo reg;
    ASSERT_EQ(1, reg.setString("Base", "sVERSION", "old", 3));
    ASSERT_EQ(1, reg.setNumber("Session", "nAutoRegister", 1));
  }
  const std::string instance = root + "/Instance001";
  ASSERT_EQ(0, ::chmod(root.c_str(), 0755));  // let an unprivileged child reach it
  EXPECT_TRUE(RunWithoutWriteAccess(instance, [] {
    OXPlatformInfo reg;
    auto check = [](bool ok, const char* what) {
      if (!ok) std::fprintf(stderr, "read-only child: %s\n", what);
      return ok;
    };
    std::string text;
    unsigned long n = 0;
    return check(reg.setString("Base", "sVERSION", "new", 3) == 0, "write refused") &&
           check(reg.getLastError() == EACCES || reg.getLastError() == EROFS, "errno") &&
           check(std::strlen(reg.getLastErrorMsg()) > 0, "message") &&
           check(reg.setNumber("NewKey", "nX", 1) == 0, "new key refused") &&
           check(!reg.delRegKey("Session"), "key removal refused") &&
           check(reg.deletePlatformInfo() == 0, "wipe refused") &&
           check(reg.getString("Base", "sVERSION", &text) == 1 && text == "old", "old text") &&
           check(reg.getNumber("Session", "nAutoRegister", &n) == 1 && n == 1, "old number");
  }));
  // Restore write access for the clean-up, then check from outside.
  if (::geteuid() != 0) {
    ::chmod(instance.c_str(), 0755);
    ::chmod((instance + "/Base").c_str(), 0755);
    ::chmod((instance + "/Session").c_str(), 0755);
  }
  OXPlatformInfo reg;
  std::string text;
  ASSERT_EQ(1, reg.getString("Base", "sVERSION", &text));
  EXPECT_EQ("old", text);
  EXPECT_EQ(std::vector<std::string>{".values"}, Entries(instance + "/Base"));
}

TEST_F(DamageTest, FullDiskFailsTheWriteAndKeepsTheOldFile) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Base", "sVERSION", "old", 3));
  const std::string before = ReadFile(ValuesFile("Base"));
  // A file-size limit makes the write fail as a full disk would.
  EXPECT_EQ(0, RunInChild([] {
              std::signal(SIGXFSZ, SIG_IGN);
              struct rlimit limit = {64, 64};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
              OXPlatformInfo child;
              std::string big(4096, 'x');
              return child.setString("Base", "sVERSION", big.data(), big.size()) == 0 &&
                     (child.getLastError() == EFBIG || child.getLastError() == ENOSPC);
            }));
  EXPECT_EQ(before, ReadFile(ValuesFile("Base")));
  EXPECT_EQ(std::vector<std::string>{".values"}, Entries(root + "/Instance001/Base"));
}

TEST_F(DamageTest, AWriteThatWouldPassTheReadLimitIsRefusedAndLosesNothing) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Big", "sA", "first", 5));
  ASSERT_EQ(1, reg.setString("Big", "sB", "second", 6));
  const size_t used = ReadFile(ValuesFile("Big")).size();
  const size_t limit = 64u * 1024 * 1024;
  // A value that brings the file to a few bytes under the limit is taken.
  const std::string big(limit - used - std::strlen("string\tsBig\t\n") - 4, 'b');
  ASSERT_EQ(1, reg.setString("Big", "sBig", big.data(), big.size()));
  struct stat before;
  ASSERT_EQ(0, ::stat(ValuesFile("Big").c_str(), &before));
  ASSERT_LE(static_cast<size_t>(before.st_size), limit);
  // One more small value would pass it: refused, the key as it was.
  EXPECT_EQ(0, reg.setString("Big", "sC", "third", 5));
  EXPECT_EQ(EFBIG, static_cast<int>(reg.getLastError()));
  EXPECT_NE(nullptr, std::strstr(reg.getLastErrorMsg(), "limit")) << reg.getLastErrorMsg();
  struct stat after;
  ASSERT_EQ(0, ::stat(ValuesFile("Big").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  EXPECT_EQ(before.st_size, after.st_size);
  std::string text;
  EXPECT_EQ(1, reg.getString("Big", "sA", &text));
  EXPECT_EQ("first", text);
}

TEST_F(DamageTest, AFileTooLargeToReadIsNeverReplaced) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Big", "sA", "first", 5));
  // Written by something else, past the limit: it cannot be read, so no
  // write may replace it with a file built from nothing.
  const std::string file = ValuesFile("Big");
  const std::string head = "# OxRegistry values 1\nstring\tsA\tfirst\nstring\tsPad\t";
  ASSERT_TRUE(WriteFile(file, head, 0600));
  ASSERT_EQ(0, ::truncate(file.c_str(), 64 * 1024 * 1024 + 1));
  std::string text;
  EXPECT_EQ(0, reg.getString("Big", "sA", &text));
  EXPECT_EQ(EFBIG, static_cast<int>(reg.getLastError()));
  EXPECT_EQ(0, reg.setNumber("Big", "nNew", 1));
  EXPECT_EQ(EFBIG, static_cast<int>(reg.getLastError()));
  struct stat st;
  ASSERT_EQ(0, ::stat(file.c_str(), &st));
  EXPECT_EQ(64 * 1024 * 1024 + 1, st.st_size);
  EXPECT_EQ(head, ReadFile(file).substr(0, head.size()));
}

TEST_F(DamageTest, AFailedWriteOfANewKeyLeavesNoKeyBehind) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setString("Base", "sVERSION", "old", 3));
  EXPECT_EQ(0, RunInChild([] {
              std::signal(SIGXFSZ, SIG_IGN);
              struct rlimit limit = {64, 64};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
              OXPlatformInfo child;
              std::string big(4096, 'x');
              return child.setString("Machines/c1/Deep", "sX", big.data(), big.size()) == 0 &&
                     child.setString("Base/New", "sX", big.data(), big.size()) == 0;
            }));
  EXPECT_FALSE(PathExists(root + "/Instance001/Machines"));
  EXPECT_EQ(std::vector<std::string>{".values"}, Entries(root + "/Instance001/Base"));
}

TEST_F(DamageTest, AKeyDeletionKilledHalfWayIsSweptByTheNextWriter) {
  // A key with many values files, so that removing it takes a while.
  const std::string instance = root + "/Instance001";
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setNumber("Machines/c1", "nX", 1));
  const std::string key = instance + "/Machines/c1";
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(WriteFile(key + "/f" + std::to_string(i), "x", 0600));
  }
  // Finds a half-removed tree anywhere in the instance.
  auto leftovers = [&instance] {
    std::vector<std::string> found;
    std::vector<std::string> stack{instance};
    while (!stack.empty()) {
      std::string folder = stack.back();
      stack.pop_back();
      for (const std::string& e : Entries(folder)) {
        if (e.compare(0, 9, ".deleted.") == 0) found.push_back(folder + "/" + e);
        struct stat st;
        if (e.compare(0, 9, ".deleted.") != 0 && ::lstat((folder + "/" + e).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode)) {
          stack.push_back(folder + "/" + e);
        }
      }
    }
    return found;
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OXPlatformInfo deleter;
    ::_exit(deleter.delRegKey("Machines/c1") ? 0 : 1);
  }
  // Killed as soon as the key has been moved away.
  int status = 0;
  pid_t ended = 0;
  while (PathExists(key) && (ended = ::waitpid(child, &status, WNOHANG)) == 0) {
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
  }
  if (!WIFSIGNALED(status) || leftovers().empty()) GTEST_SKIP() << "the deletion finished first";
  // The next write of the instance, to another key, sweeps it.
  ASSERT_EQ(1, reg.setNumber("Session", "nY", 2));
  EXPECT_EQ(std::vector<std::string>{}, leftovers());
  EXPECT_EQ(std::vector<std::string>{}, Entries(instance + "/Machines"));
}

// A root that names a file: the write fails with the system's code, and the
// text names the file in the way and the setting to change.
TEST_F(DamageTest, RootThatIsAFileIsNamedWithWhatToDo) {
  const std::string file = root + "/regf";
  ASSERT_TRUE(oxtest::WriteFile(file, "not a folder\n", 0600));
  ::setenv("OX_REGISTRY_ROOT", file.c_str(), 1);
  OXPlatformInfo reg;
  const int written = reg.setString("Base", "sVERSION", "11", 2);
  const int error = static_cast<int>(reg.getLastError());
  const std::string said = reg.getLastErrorMsg();
  ::setenv("OX_REGISTRY_ROOT", root.c_str(), 1);
  EXPECT_EQ(0, written);
  EXPECT_EQ(EEXIST, error);
  EXPECT_NE(std::string::npos,
            said.find("create folder " + file + ": File exists (" + file +
                      " is a file, not a folder); remove it or set OX_REGISTRY_ROOT to a folder"))
      << said;
}

}  // namespace
}  // namespace oxtest
