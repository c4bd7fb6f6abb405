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

}  // namespace
}  // namespace oxtest
