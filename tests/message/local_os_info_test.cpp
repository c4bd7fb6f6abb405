#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "message/LocalOSInfo.h"
#include "message/TrimNewline.h"
#include "message/messages/FieldAccess.h"
#include "tests/support/TestEnvironment.h"

namespace {

const char kSeven[] = "Linux\nDebian\nUnix\n12.5\n6.1.0-build\nDebian GNU/Linux 12\nx86_64\n";

class LocalOsInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = oxtest::MakeTempDir("oxosinfo");
    setenv("OX_LOG_DIR", dir_.c_str(), 1);
    setenv("OX_DETECT_SCRIPT_PRIMARY", Script("primary").c_str(), 1);
    setenv("OX_DETECT_SCRIPT_LOCAL", (dir_ + "/no-local-detect").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OX_LOG_DIR");
    unsetenv("OX_DETECT_SCRIPT_PRIMARY");
    unsetenv("OX_DETECT_SCRIPT_LOCAL");
  }
  // A detect script that prints the file <name>.out, and only for -osinfo.
  std::string Script(const std::string& name) {
    std::string path = dir_ + "/" + name;
    oxtest::WriteFile(path, "[ \"$1\" = -osinfo ] || exit 1\ncat '" + path + ".out'\n", 0644);
    return path;
  }
  void Prints(const std::string& output, const std::string& name = "primary") {
    ASSERT_TRUE(oxtest::WriteFile(dir_ + "/" + name + ".out", output));
  }
  static LocalOsInfoRecord Filled(char c) {
    LocalOsInfoRecord record;
    std::memset(&record, c, sizeof record);
    return record;
  }

  std::string dir_;
};

TEST_F(LocalOsInfoTest, FillsTheRecordFromDetectAndUname) {
  Prints(std::string("\n\n") + kSeven + "\n\n");
  LocalOsInfoRecord record = Filled('?');
  std::strcpy(record.idNumber, "caller's");
  ASSERT_EQ(GetLocalOSInfo(&record), 1);
  EXPECT_STREQ(record.systemName, "Debian");
  EXPECT_STREQ(record.release, "6.1.0-build");
  EXPECT_STREQ(record.osVersion, "12.5");
  EXPECT_STREQ(record.machine, "x86_64");
  struct utsname uts;
  ASSERT_EQ(uname(&uts), 0);
  EXPECT_STREQ(record.nodeName, uts.nodename);
  EXPECT_STREQ(record.idNumber, "caller's");
}

TEST_F(LocalOsInfoTest, UnparsableOutputFailsAndWritesNothing) {
  const std::string longLine(300, 'L');
  struct Case {
    const char* name;
    std::string output;
  } cases[] = {
      {"six lines", "a\nb\nc\nd\ne\nf\n"},
      {"seven with an empty one", "a\nb\nc\n\ne\nf\ng\n"},
      {"nothing", ""},
      {"only newlines", "\n\n\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Prints(k.output);
    LocalOsInfoRecord record = Filled('#');
    const LocalOsInfoRecord before = record;
    EXPECT_EQ(GetLocalOSInfo(&record), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    App::OperatingSystem os;
    EXPECT_FALSE(GetLocalOperatingSysInfo(&os));
    EXPECT_FALSE(os.hasContent());
  }
  EXPECT_EQ(GetLocalOSInfo(nullptr), 0);
  EXPECT_FALSE(GetLocalOperatingSysInfo(nullptr));

  setenv("OX_DETECT_SCRIPT_PRIMARY", (dir_ + "/missing").c_str(), 1);
  LocalOsInfoRecord record = Filled('#');
  EXPECT_EQ(GetLocalOSInfo(&record), 0);
}

TEST_F(LocalOsInfoTest, LongLinesAreCutAndAFinalNewlineIsOptional) {
  const std::string longLine(300, 'L');
  Prints("P\n" + longLine + "\nT\nV\nB\nN\nproc");
  LocalOsInfoRecord record = Filled('#');
  ASSERT_EQ(GetLocalOSInfo(&record), 1);
  EXPECT_EQ(std::string(record.systemName), std::string(255, 'L'));
  EXPECT_STREQ(record.osVersion, "V");  // the cut rest is not taken for a line
  EXPECT_STREQ(record.machine, "proc");
}

TEST_F(LocalOsInfoTest, TheLocalScriptIsPreferredWhenPresent) {
  Prints(kSeven);
  std::string local = Script("local");
  Prints("p\nLocalSub\nt\nv\nb\nn\nm\n", "local");
  setenv("OX_DETECT_SCRIPT_LOCAL", local.c_str(), 1);
  LocalOsInfoRecord record = Filled('#');
  ASSERT_EQ(GetLocalOSInfo(&record), 1);
  EXPECT_STREQ(record.systemName, "LocalSub");
}

TEST_F(LocalOsInfoTest, FillsTheOperatingSystemMessage) {
  Prints(kSeven);
  App::OperatingSystem os;
  ASSERT_TRUE(GetLocalOperatingSysInfo(&os));
  using App::OperatingSystem;
  EXPECT_EQ(oxmsg::GetText(os, OperatingSystem::PlatformType), "Linux");
  EXPECT_EQ(oxmsg::GetText(os, OperatingSystem::SubType), "Debian");
  EXPECT_EQ(oxmsg::GetText(os, OperatingSystem::Type), "Unix");
  EXPECT_EQ(oxmsg::GetText(os, OperatingSystem::Version), "12.5");
  auto& display = oxmsg::Object<App::OSDisplayInfo>(os, OperatingSystem::OsDisplayInfo, false);
  EXPECT_EQ(oxmsg::GetText(display, App::OSDisplayInfo::OSBuild), "6.1.0-build");
  EXPECT_EQ(oxmsg::GetText(display, App::OSDisplayInfo::OSName), "Debian GNU/Linux 12");
  EXPECT_EQ(oxmsg::GetText(display, App::OSDisplayInfo::ProcessorType), "x86_64");
}

TEST_F(LocalOsInfoTest, LogsTheOutputTheFieldsAndParseFailures) {
  Prints(kSeven);
  LocalOsInfoRecord record = Filled('#');
  std::strcpy(record.idNumber, "caller's");
  ASSERT_EQ(GetLocalOSInfo(&record), 1);
  Prints("only\ntwo\n");
  App::OperatingSystem os;
  EXPECT_FALSE(GetLocalOperatingSysInfo(&os));

  const std::string log = oxtest::ReadFile(dir_ + "/OxInstallClient.log");
  for (const char* line : {
           "[OxInstallClient] [GetLocalOSInfo()] 0 Retrieving client OS Information\n",
           "[OxInstallClient] [GetLocalOSInfo()] 2  [osinfo = Linux\n\tDebian\n",  // lines indented
           "[GetLocalOSInfo()] 2 platformtype = Linux subtype = Debian type = Unix version = 12.5 "
           "osbuild = 6.1.0-build osname = Debian GNU/Linux 12 processortype = x86_64\n",
           "[GetLocalOSInfo()] 2 osInfo->systemName = [Debian]\n",
           "[GetLocalOSInfo()] 2 osInfo->release = [6.1.0-build]\n",
           "[GetLocalOSInfo()] 2 osInfo->osVersion = [12.5]\n",
           "[GetLocalOSInfo()] 2 osInfo->machine = [x86_64]\n",
           "[GetLocalOSInfo()] 2 osInfo->idNumber = [caller's]\n",
           "[] [GetLocalOperatingSysInfo()] 2  [osinfo = only\n\ttwo]\n",
           "[] [GetLocalOperatingSysInfo()] 2  Failed to parse the output of detect -osinfo\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
}

TEST(TrimNewlineTest, RemovesOnlyOuterNewlines) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"\n\n\n", ""},
               {"", ""},
               {"\na\nb\n\n", "a\nb"},
               {"\r\n x \n", "\r\n x "},
               {"plain", "plain"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.in);
    std::string text = k.in;
    TrimNewline(text);
    EXPECT_EQ(text, k.out);
  }
}

}  // namespace

namespace {

TEST_F(LocalOsInfoTest, AHugeOutputIsLoggedOnlyInPart) {
  // Megabytes on the first line: the record is still filled, and the log
  // line that quotes the output stays small.
  Prints(std::string(3 * 1024 * 1024, 'M') + "\n" + std::string(kSeven).substr(6));
  LocalOsInfoRecord record = Filled('#');
  ASSERT_EQ(GetLocalOSInfo(&record), 1);
  EXPECT_EQ(std::string(record.systemName), "Debian");
  const std::string log = oxtest::ReadFile(dir_ + "/OxInstallClient.log");
  EXPECT_LT(log.size(), 16u * 1024) << "the install log holds the script's whole output";
  EXPECT_NE(log.find("(first 2048 of 3145784 bytes)"), std::string::npos) << log.substr(0, 300);
}

}  // namespace
