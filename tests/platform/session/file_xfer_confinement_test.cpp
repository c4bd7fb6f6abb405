#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/session/FileXferConfinement.h"
#include "platform/session/SessionErrors.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace oxnet;

class FileXferConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = oxtest::MakeTempDir("oxxfer");
    dir = base + "/xfer";
    outside = base + "/outside";
    ::mkdir(dir.c_str(), 0755);
    ::mkdir(outside.c_str(), 0755);
    ::mkdir((dir + "/sub").c_str(), 0755);
    oxtest::WriteFile(dir + "/a.txt", "inside");
    oxtest::WriteFile(dir + "/sub/b.txt", "nested");
    oxtest::WriteFile(outside + "/secret.txt", "secret");
    ASSERT_EQ(0, ::symlink((outside + "/secret.txt").c_str(), (dir + "/link-out").c_str()));
    ASSERT_EQ(0, ::symlink(outside.c_str(), (dir + "/dir-out").c_str()));
  }

  std::string base, dir, outside;
};

TEST_F(FileXferConfinementTest, ReadsOnlyFilesInsideTheDirectory) {
  struct Case {
    std::string name;
    uint32_t expected;
    std::string content;
  } cases[] = {
      {"a.txt", kSessionOk, "inside"},
      {"sub/b.txt", kSessionOk, "nested"},
      {dir + "/sub/b.txt", kSessionOk, "nested"},  // absolute, inside
      {"../outside/secret.txt", kSessionErrPathRefused, ""},
      {"sub/../../outside/secret.txt", kSessionErrPathRefused, ""},
      {"sub/../a.txt", kSessionErrPathRefused, ""},  // ".." is refused outright
      {outside + "/secret.txt", kSessionErrPathRefused, ""},
      {dir + "/../outside/secret.txt", kSessionErrPathRefused, ""},
      {"link-out", kSessionErrPathRefused, ""},
      {"dir-out/secret.txt", kSessionErrPathRefused, ""},
      {"sub", kSessionErrPathRefused, ""},  // not a regular file
      {"", kSessionErrPathRefused, ""},
      {"missing.txt", kSessionErrFileIo, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = -1;
    std::string relative;
    ASSERT_EQ(c.expected, OpenTransferFileForRead(dir, c.name, &fd, &relative));
    if (c.expected != kSessionOk) {
      EXPECT_EQ(-1, fd);
      continue;
    }
    char buffer[64] = {};
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    EXPECT_EQ(c.content, std::string(buffer, n > 0 ? n : 0));
  }
}

TEST_F(FileXferConfinementTest, AbsolutePathThroughALinkedDirectoryIsTakenRelative) {
  std::string linked = base + "/linked-xfer";
  ASSERT_EQ(0, ::symlink(dir.c_str(), linked.c_str()));
  std::string relative;
  // The directory as configured is a link; names under its real path count.
  ASSERT_EQ(kSessionOk, ConfineTransferName(linked, dir + "/a.txt", &relative));
  EXPECT_EQ("a.txt", relative);
}

TEST_F(FileXferConfinementTest, WriterCommitsAtomicallyAndStaysInside) {
  {
    TransferFileWriter writer;
    ASSERT_EQ(kSessionOk, writer.Open(dir, "sub/new.txt", 0640));
    ASSERT_EQ(kSessionOk, writer.Write("abc", 3));
    EXPECT_EQ("", oxtest::ReadFile(dir + "/sub/new.txt"));  // nothing visible yet
    ASSERT_EQ(kSessionOk, writer.Commit());
  }
  EXPECT_EQ("abc", oxtest::ReadFile(dir + "/sub/new.txt"));
  struct stat st;
  ASSERT_EQ(0, ::stat((dir + "/sub/new.txt").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);

  {
    // Abandoned writes leave nothing behind.
    TransferFileWriter writer;
    ASSERT_EQ(kSessionOk, writer.Open(dir, "dropped.txt", 0));
    ASSERT_EQ(kSessionOk, writer.Write("x", 1));
  }
  EXPECT_NE(0, ::access((dir + "/dropped.txt").c_str(), F_OK));

  TransferFileWriter writer;
  EXPECT_EQ(kSessionErrPathRefused, writer.Open(dir, "../outside/evil.txt", 0));
  EXPECT_EQ(kSessionErrPathRefused, writer.Open(dir, "dir-out/evil.txt", 0));
  // A link at the target is not replaced (nor written through).
  EXPECT_EQ(kSessionErrPathRefused, writer.Open(dir, "link-out", 0));
  EXPECT_EQ(kSessionErrPathRefused, writer.Open(dir, "/tmp/evil.txt", 0));
  EXPECT_EQ("secret", oxtest::ReadFile(outside + "/secret.txt"));
  EXPECT_NE(0, ::access((outside + "/evil.txt").c_str(), F_OK));
}

TEST_F(FileXferConfinementTest, LeftoversOfDeadTransfersAreSweptAtTheNextTransfer) {
  // What a killed receiver leaves: its temporary names, nobody holding them.
  const std::string dead1 = dir + "/sub/.big.iso.part.999999.3";
  const std::string dead2 = dir + "/sub/.x.part.part.12.0";
  ASSERT_TRUE(oxtest::WriteFile(dead1, "half"));
  ASSERT_TRUE(oxtest::WriteFile(dead2, "half"));
  // Names that only look alike, and a transfer still running.
  const std::vector<std::string> kept = {dir + "/sub/.keep", dir + "/sub/.a.part.12",
                                         dir + "/sub/.a.part.x.1", dir + "/sub/b.part.1.2"};
  for (const std::string& path : kept) ASSERT_TRUE(oxtest::WriteFile(path, "mine"));
  TransferFileWriter running;
  ASSERT_EQ(kSessionOk, running.Open(dir, "sub/running.bin", 0600));
  ASSERT_EQ(kSessionOk, running.Write("r", 1));

  TransferFileWriter next;
  ASSERT_EQ(kSessionOk, next.Open(dir, "sub/next.bin", 0600));
  EXPECT_NE(0, ::access(dead1.c_str(), F_OK));
  EXPECT_NE(0, ::access(dead2.c_str(), F_OK));
  for (const std::string& path : kept) EXPECT_EQ("mine", oxtest::ReadFile(path)) << path;
  ASSERT_EQ(kSessionOk, next.Write("n", 1));
  EXPECT_EQ(kSessionOk, next.Commit());
  EXPECT_EQ(kSessionOk, running.Commit()) << "the running transfer was swept away";
  EXPECT_EQ("r", oxtest::ReadFile(dir + "/sub/running.bin"));
  EXPECT_EQ("n", oxtest::ReadFile(dir + "/sub/next.bin"));
}

}  // namespace
