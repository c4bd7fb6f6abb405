/*
 * Checks that ReadFileForRewrite returns a file's exact bytes and mode, and that a failure sets
 * errno and a reason but leaves the outputs alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/sys/TextFileRead.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(ReadFileForRewrite, GivesContentsAndModeOrLeavesOutputsAlone) {
  const std::string dir = oxtest::MakeTempDir("oxreadrewrite");
  // The explicit length keeps the zero byte, where a plain literal would end after "a". The
  // unusual mode 0604 cannot be mistaken for a default.
  ASSERT_TRUE(oxtest::WriteFile(dir + "/f", std::string("a\0b\n", 4), 0604));
  std::string contents = "untouched";
  mode_t mode = 0;
  ASSERT_TRUE(oxfile::ReadFileForRewrite(dir + "/f", &contents, &mode));
  EXPECT_EQ(std::string("a\0b\n", 4), contents);
  EXPECT_EQ(0604u, mode);

  struct Case {
    std::string path;
    size_t limit;
    int error;
  };
  // The last row reads the four-byte file with a limit of three, so it is refused rather than cut
  // short.
  const Case cases[] = {{dir + "/missing", oxfile::kMaxRewriteBytes, ENOENT},
                        {dir, oxfile::kMaxRewriteBytes, EINVAL},
                        {dir + "/f", 3, EFBIG}};
  for (const Case& c : cases) {
    std::string out = "untouched";
    mode_t outMode = 1;
    std::string why;
    EXPECT_FALSE(oxfile::ReadFileForRewrite(c.path, &out, &outMode, &why, c.limit)) << c.path;
    EXPECT_EQ(c.error, errno) << c.path;
    EXPECT_EQ("untouched", out);
    EXPECT_EQ(1u, outMode);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
