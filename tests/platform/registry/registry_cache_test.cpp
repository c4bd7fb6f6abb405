// A process keeps the values files it parsed: every change of the file by
// any process, and any replacement under the reader, is still seen by the
// next read; the file format is unchanged.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/RegistryReadCache.h"
#include "platform/registry/RegistryValueFile.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using CacheTest = RegistryTest;

std::string Read(OXPlatformInfo& reg, const char* key, const char* name) {
  std::string text;
  return reg.getString(key, name, &text) == 1 ? text : "<missing>";
}

// Writes contents to a new file and renames it over path, as another program
// replacing the file would.
bool ReplaceByRename(const std::string& path, const std::string& contents) {
  const std::string temp = path + ".replacement";
  return WriteFile(temp, contents, 0600) && ::rename(temp.c_str(), path.c_str()) == 0;
}

// The numbers of the open descriptors, the listing's own included.
std::vector<int> DescriptorNumbers() {
  std::vector<int> numbers;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return numbers;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') numbers.push_back(std::atoi(e->d_name));
  }
  ::closedir(dir);
  return numbers;
}

int OpenDescriptors() { return static_cast<int>(DescriptorNumbers().size()); }

bool WriteAll(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

// Two processes take turns: each reads what the other wrote last (through
// its kept parse of the same file), then writes the next round. Texts of one
// length, so only the file's identity and times tell the versions apart.
TEST_F(CacheTest, EveryWriteOfAnotherProcessIsSeenAtOnce) {
  constexpr int kRounds = 300;
  OXPlatformInfo setup;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "sFiller" + std::to_string(i);
    ASSERT_EQ(1, setup.setRegString("Shared", name.c_str(), "filler text"));
  }
  ASSERT_EQ(1, setup.setRegString("Shared", "sRound", "round 0000"));
  int toChild[2];
  int toParent[2];
  ASSERT_EQ(0, ::pipe(toChild));
  ASSERT_EQ(0, ::pipe(toParent));
  char text[32];
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    OXPlatformInfo reg;
    bool ok = true;
    for (int round = 1; round < kRounds && ok; round += 2) {
      if (ReadLine(toChild[0]) != "go") ::_exit(3);
      std::snprintf(text, sizeof text, "round %04d", round - 1);
      ok = Read(reg, "Shared", "sRound") == text;
      std::snprintf(text, sizeof text, "round %04d", round);
      ok = ok && reg.setRegString("Shared", "sRound", text) == 1;
      ok = ok && reg.setRegString("Shared", ("sChild" + std::to_string(round)).c_str(), "c") == 1;
      ok = ok && WriteAll(toParent[1], "go\n");
    }
    ::_exit(ok ? 0 : 1);
  }
  // Each side holds only its own ends, so a side that stops ends the other's
  // wait.
  ::close(toChild[0]);
  ::close(toParent[1]);
  OXPlatformInfo reg;
  bool ok = true;
  for (int round = 2; round <= kRounds && ok; round += 2) {
    if (!WriteAll(toChild[1], "go\n") || ReadLine(toParent[0]) != "go") {
      ADD_FAILURE() << "the writer process stopped before round " << round;
      break;
    }
    std::snprintf(text, sizeof text, "round %04d", round - 1);
    ok = Read(reg, "Shared", "sRound") == text;
    EXPECT_TRUE(ok) << "round " << round << " read " << Read(reg, "Shared", "sRound");
    std::snprintf(text, sizeof text, "round %04d", round);
    ASSERT_EQ(1, reg.setRegString("Shared", "sRound", text));
    ASSERT_EQ(1, reg.setRegString("Shared", ("sParent" + std::to_string(round)).c_str(), "p"));
  }
  ::close(toChild[1]);
  ::close(toParent[0]);
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // No write of either process was lost by a writer working from a stale parse.
  for (int round = 1; round < kRounds; ++round) {
    const std::string name = (round % 2 ? "sChild" : "sParent") + std::to_string(round);
    EXPECT_EQ(round % 2 ? "c" : "p", Read(reg, "Shared", name.c_str())) << name;
  }
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ("filler text", Read(reg, "Shared", ("sFiller" + std::to_string(i)).c_str()));
  }
}

TEST_F(CacheTest, AFileReplacedOrRemovedUnderAReaderIsSeen) {
  OXPlatformInfo reg;
  ASSERT_EQ(1, reg.setRegString("Key", "sName", "first"));
  ASSERT_EQ("first", Read(reg, "Key", "sName"));
  const std::string path = ValuesFile("Key");
  const std::string header = std::string(oxregistry::kValuesHeader) + "\n";

  // Many replacements in quick succession, all of one size.
  for (int i = 0; i < 200; ++i) {
    char text[24];
    std::snprintf(text, sizeof text, "v%04d", i);
    ASSERT_TRUE(ReplaceByRename(path, header + "string\tsName\t" + text + "\n"));
    ASSERT_EQ(text, Read(reg, "Key", "sName")) << i;
  }
  // Damaged: the readable values are still read.
  ASSERT_TRUE(ReplaceByRename(path, header + "garbage line\nstring\tsOther\tkept\n"));
  EXPECT_EQ("<missing>", Read(reg, "Key", "sName"));
  EXPECT_EQ("kept", Read(reg, "Key", "sOther"));
  // Replaced by a link to another file: not followed.
  const std::string elsewhere = root + "/elsewhere";
  ASSERT_TRUE(WriteFile(elsewhere, header + "string\tsOther\tfrom the link\n"));
  ASSERT_EQ(0, ::unlink(path.c_str()));
  ASSERT_EQ(0, ::symlink(elsewhere.c_str(), path.c_str()));
  EXPECT_EQ("<missing>", Read(reg, "Key", "sOther"));
  // Removed.
  ASSERT_EQ(0, ::unlink(path.c_str()));
  EXPECT_EQ("<missing>", Read(reg, "Key", "sOther"));
  // Written again.
  ASSERT_EQ(1, reg.setRegString("Key", "sOther", "again"));
  EXPECT_EQ("again", Read(reg, "Key", "sOther"));
}

TEST_F(CacheTest, AnotherObjectsWriteInTheSameProcessIsSeen) {
  OXPlatformInfo reader;
  OXPlatformInfo writer;
  ASSERT_EQ(1, writer.setNumber("Key", "nCount", 0));
  for (unsigned long i = 1; i <= 50; ++i) {
    unsigned long seen = 0;
    ASSERT_EQ(1, reader.getNumber("Key", "nCount", &seen));
    ASSERT_EQ(i - 1, seen);
    ASSERT_EQ(1, writer.setNumber("Key", "nCount", i));
  }
  ASSERT_EQ(1, writer.delRegField("Key", "nCount"));
  unsigned long seen = 0;
  EXPECT_EQ(0, reader.getNumber("Key", "nCount", &seen));
}

TEST_F(CacheTest, KeptFilesAreBounded) {
  OXPlatformInfo reg;
  constexpr int kKeys = 3 * static_cast<int>(oxregistry::kReadCacheFiles);
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ(1, reg.setRegString(("Many/Key" + std::to_string(i)).c_str(), "sName", "x"));
  }
  oxregistry::ClearReadCache();
  const int before = OpenDescriptors();
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ("x", Read(reg, ("Many/Key" + std::to_string(i)).c_str(), "sName"));
  }
  EXPECT_LE(OpenDescriptors() - before, static_cast<int>(oxregistry::kReadCacheFiles));
  oxregistry::ClearReadCache();
  EXPECT_EQ(before, OpenDescriptors());
}

// A child of fork owns the descriptors it inherited: the parse its parent
// kept never closes one the child has reused, and the child still reads the
// files as they are now.
TEST_F(CacheTest, AForkedChildKeepsItsOwnDescriptors) {
  OXPlatformInfo reg;
  constexpr int kKeys = static_cast<int>(oxregistry::kReadCacheFiles) + 8;
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ(1, reg.setRegString(("Many/Key" + std::to_string(i)).c_str(), "sName", "x"));
  }
  oxregistry::ClearReadCache();
  // Whatever the process was handed: here a regular file above free numbers,
  // as a lock that the script running the tests holds on descriptor 9.
  const std::string lockFile = root + ".lock";
  const int low = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(low, 0);
  const int handedDown = ::fcntl(low, F_DUPFD_CLOEXEC, low + 8);
  ::close(low);
  ASSERT_GT(handedDown, low);
  const int before = OpenDescriptors();
  ASSERT_EQ("x", Read(reg, "Many/Key0", "sName"));  // kept, with a descriptor
  ASSERT_EQ(before + 1, OpenDescriptors());
  const int status = RunInChild([&] {
    // Every descriptor the parse may hold is closed and its number reused:
    // each regular file open here becomes the child's own /dev/null, in
    // place (dup2), whatever numbers around it are free or taken.
    std::vector<int> mine;
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0) return false;
    for (int fd : DescriptorNumbers()) {
      struct stat st;
      if (fd > 2 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::dup2(devNull, fd) != fd) return false;
        mine.push_back(fd);
      }
    }
    ::close(devNull);
    OXPlatformInfo child;
    // More keys than are kept: anything kept before the fork would be dropped.
    for (int i = 0; i < kKeys; ++i) {
      if (Read(child, ("Many/Key" + std::to_string(i)).c_str(), "sName") != "x") return false;
    }
    for (int fd : mine) {
      // Still the child's own file, not closed behind its back (and the
      // number perhaps taken by another open).
      struct stat st;
      if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    }
    return !mine.empty();
  });
  ::close(handedDown);
  EXPECT_EQ(0, status);
}

TEST_F(CacheTest, LargeKeysFindEveryValueIgnoringCase) {
  OXPlatformInfo reg;
  std::string contents = std::string(oxregistry::kValuesHeader) + "\n";
  for (int i = 0; i < 5000; ++i) {
    contents += "number\tnValue" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
  }
  ASSERT_EQ(1, reg.setNumber("Big", "nValue0", 0));  // makes the key
  ASSERT_TRUE(ReplaceByRename(ValuesFile("Big"), contents));
  for (int i = 0; i < 5000; i += 7) {
    unsigned long value = 0;
    const std::string upper = "NVALUE" + std::to_string(i);
    ASSERT_EQ(1, reg.getNumber("Big", upper.c_str(), &value)) << upper;
    EXPECT_EQ(static_cast<unsigned long>(i), value);
  }
  unsigned long value = 0;
  EXPECT_EQ(0, reg.getNumber("Big", "nValue5000", &value));
  // A write into the large key keeps every other value.
  ASSERT_EQ(1, reg.setNumber("Big", "NVALUE42", 4242));
  ASSERT_EQ(1, reg.getNumber("Big", "nValue42", &value));
  EXPECT_EQ(4242UL, value);
  ASSERT_EQ(1, reg.getNumber("Big", "nValue4999", &value));
  EXPECT_EQ(4999UL, value);
}

// The text of the file is as it always was, and files of that layout read
// as they always did.
TEST(ValuesFormatTest, LayoutIsUnchanged) {
  std::vector<oxregistry::RegValue> values(3);
  values[0].name = "sPlain";
  values[0].text = "plain text";
  values[1].name = "sOdd\tName";
  values[1].type = oxregistry::ValueType::kDirectory;
  values[1].text = std::string("a\\b\tc\nd\re\x01\x1f\x7f\xc3\xa9", 14);
  values[2].name = "nEmpty";
  values[2].type = oxregistry::ValueType::kNumber;
  const std::string text = oxregistry::SerialiseValues(values);
  EXPECT_EQ(
      "# OxRegistry values 1\n"
      "string\tsPlain\tplain text\n"
      "directory\tsOdd\\tName\ta\\\\b\\tc\\nd\\re\\x01\\x1F\\x7F\xc3\xa9\n"
      "number\tnEmpty\t\n",
      text);

  struct Case {
    const char* contents;
    int damaged;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  const Case cases[] = {
      {"# OxRegistry values 1\nstring\ta\t1\n# note\n\nint\tb\t2", 0, {{"a", "1"}, {"b", "2"}}},
      // A name twice: its last text, at its first place.
      {"# OxRegistry values 1\nstring\tA\t1\nstring\tb\t2\nstring\ta\t3\n",
       0,
       {{"a", "3"}, {"b", "2"}}},
      {"string\ta\t1\n", 1, {{"a", "1"}}},
      {"# OxRegistry values 1\nstring\ta\t1\r\nbogus\tb\t2\nstring\tc\n", 3, {}},
      {"# OxRegistry values 1\nstring\ta\\q\tx\nstring\tb\tx\\x4\n", 2, {}},
      {"", 1, {}},
  };
  for (const Case& c : cases) {
    int damaged = -1;
    const std::vector<oxregistry::RegValue> parsed = oxregistry::ParseValues(c.contents, &damaged);
    EXPECT_EQ(c.damaged, damaged) << c.contents;
    ASSERT_EQ(c.expected.size(), parsed.size()) << c.contents;
    for (size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(c.expected[i].first, parsed[i].name) << c.contents;
      EXPECT_EQ(c.expected[i].second, parsed[i].text) << c.contents;
    }
  }
}

}  // namespace
// Escaping looks at eight bytes at a time while they are plain: every byte
// value, at every place of texts shorter and longer than those eight-byte
// steps, is escaped exactly as one byte at a time would.
TEST(ValuesFormatTest, EveryByteIsEscapedWhereverItStands) {
  auto expected = [](const std::string& raw) {
    std::string out;
    for (unsigned char c : raw) {
      char escape[5];
      if (c == '\\') {
        out += "\\\\";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7F) {
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        out += escape;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  };
  for (int c = 0; c < 256; ++c) {
    for (size_t size = 1; size <= 19; ++size) {
      for (size_t at = 0; at < size; ++at) {
        std::vector<oxregistry::RegValue> values(1);
        values[0].name = "sName";
        values[0].text = std::string(size, 'a');
        values[0].text[at] = static_cast<char>(c);
        const std::string text = oxregistry::SerialiseValues(values);
        ASSERT_EQ("# OxRegistry values 1\nstring\tsName\t" + expected(values[0].text) + "\n", text)
            << "byte " << c << " at " << at << " of " << size;
      }
    }
  }
}

}  // namespace oxtest
