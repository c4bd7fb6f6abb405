// Deleting files through the utility library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/sys/CRyFile.h"
#include "tests/support/TestEnvironment.h"

namespace {

// lstat looks at the link itself, so a symbolic link counts as present even when its target is
// gone.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(CRyFileDelete, RemovesFilesAndLinksButNeverFolders) {
  const std::string dir = oxtest::MakeTempDir("oxryfile");
  const std::string file = dir + "/out.xml";
  ASSERT_TRUE(oxtest::WriteFile(file, "answer"));
  // The second argument demands that the file exists; it makes no difference here but decides the
  // missing-file cases below.
  EXPECT_FALSE(CRyFile::Delete(file.c_str(), true).IsError());
  EXPECT_FALSE(Exists(file));

  // A missing file: deleted already, unless it had to exist.
  EXPECT_FALSE(CRyFile::Delete(file.c_str(), false).IsError());
  const CRyError missing = CRyFile::Delete(file.c_str(), true);
  EXPECT_TRUE(missing.IsError());
  EXPECT_NE(std::string(missing.AsString()).find(file), std::string::npos) << missing.AsString();

  // A link goes, its target stays.
  const std::string target = dir + "/target";
  ASSERT_TRUE(oxtest::WriteFile(target, "keep"));
  ASSERT_EQ(0, ::symlink(target.c_str(), file.c_str()));
  EXPECT_FALSE(CRyFile::Delete(file.c_str(), false).IsError());
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ("keep", oxtest::ReadFile(target));

  const std::string folder = dir + "/folder";
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  // Passing false excuses only a missing file; a folder is still refused, even an empty one.
  EXPECT_TRUE(CRyFile::Delete(folder.c_str(), false).IsError());
  EXPECT_TRUE(Exists(folder));

  // A null or empty path is an error of its own and is not treated as a file that is already gone.
  EXPECT_TRUE(CRyFile::Delete(nullptr, false).IsError());
  EXPECT_TRUE(CRyFile::Delete("", false).IsError());
}

}  // namespace
